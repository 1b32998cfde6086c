#include "DbServerCommands.h"

#include "CommandLine.h"
#include "JetCommands.h"
#include "database/ModelStore.h"
#include "modeltools/ModelFile.h"

namespace kvl::tools
{

namespace
{

int usage()
{
    err() << "usage:\n" << serverUsage();
    err().flush();
    return 2;
}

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
    const QString verb = positional.value(1);
    const QStringList rest = positional.mid(2);

    try {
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
    } catch (const std::exception& e) {
        return failed(e);
    }
    return usage();
}

} // namespace kvl::tools
