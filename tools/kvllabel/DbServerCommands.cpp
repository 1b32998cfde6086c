#include "DbServerCommands.h"

#include "CommandLine.h"
#include "JetCommands.h"
#include "common/ErrorCode.h"
#include "database/ModelStore.h"
#include "database/ServerWatch.h"
#include "modeltools/ModelFile.h"

namespace kvl::tools
{

namespace
{

int usage()
{
    return usageError(QStringLiteral("db"), QStringLiteral("not a form of a db command on a model "
                                                           "server"));
}

// A server that stopped answering is told as the control tells it: code 16 and the reason.
int stalled(const QString& reason)
{
    err() << "kvllabel: " << codeText(ErrorCode::Database) << ": " << reason << "\n";
    err().flush();
    return 1;
}

int runOnServer(const QString& service, const QString& verb, const QStringList& rest);

} // namespace

const char* serverUsage()
{
    return "  kvllabel db init --service NAME\n"
           "  kvllabel db copy FOLDER --service NAME\n"
           "  kvllabel db import FILE.csv --service NAME [--strict]\n"
           "  kvllabel db import OLD.mdb|OLD.accdb --service NAME [--table Master] [--columns "
           "C1,...,C9] [--strict]\n"
           "  kvllabel db list --service NAME\n";
}

bool namesService(const QStringList& args)
{
    return args.contains(QStringLiteral("--service"));
}

int runServerDatabase(const QStringList& args)
{
    QStringList positional = args;
    const qsizetype option = positional.indexOf(QStringLiteral("--service"));
    if (option < 1 || option + 1 >= positional.size())
        return usage();
    const QString service = positional.at(option + 1);
    positional.remove(option, 2);
    database::forgetServerStall();
    int status = 0;
    try {
        status = runOnServer(service, positional.value(1), positional.mid(2));
    } catch (const std::exception& e) {
        const QString stall = database::lastServerStall();
        return stall.isEmpty() ? failed(e) : stalled(stall);
    }
    // The Access import reports its own failures; the reason of a stall is added.
    const QString stall = database::lastServerStall();
    return status != 0 && !stall.isEmpty() ? stalled(stall) : status;
}

namespace
{

int runOnServer(const QString& service, const QString& verb, const QStringList& rest)
{
    const database::ModelStore server = database::ModelStore::service(service);
    if (verb == QLatin1String("init") && rest.isEmpty()) {
        modeltools::createModelTable(server);
        out() << "created the table Master in " << server.describe() << "\n";
        return 0;
    }
    if (verb == QLatin1String("copy") && rest.size() == 1) {
        noteJetDatabase(rest.first());
        const int copied = modeltools::copyModels(rest.first(), server);
        out() << "copied " << copied << " models to " << server.describe() << "\n";
        return 0;
    }
    if (verb == QLatin1String("import") && !rest.isEmpty() && looksLikeAccessFile(rest.first()))
        return runJetImportInto(server, rest);
    QStringList csv = rest;
    const bool strict = takeFlag(csv, 1, QStringLiteral("--strict"));
    if (verb == QLatin1String("import") && csv.size() == 1) {
        return importedModels(modeltools::importModels(server, csv.first(), repeatRule(strict)),
                              csv.first());
    }
    if (verb == QLatin1String("list") && rest.isEmpty()) {
        return listRows(modeltools::listModels(server));
    }
    return usage();
}

} // namespace

} // namespace kvl::tools
