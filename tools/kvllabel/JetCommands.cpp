#include "JetCommands.h"

#include "CommandLine.h"
#include "modeltools/JetFile.h"
#include "modeltools/JetImport.h"
#include "modeltools/ModelFile.h"

#include <cstdio>
#include <optional>
#include <unistd.h>

namespace kvl::tools
{

namespace
{

// The Jet library writes its own diagnostics, hex dumps of damaged pages among them, to
// standard output. While it reads, they go to standard error, so that standard output keeps
// only the command's own answer.
class LibraryChatterToStderr
{
public:
    LibraryChatterToStderr()
    {
        out().flush();
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        if (m_saved >= 0)
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~LibraryChatterToStderr()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDOUT_FILENO);
            ::close(m_saved);
        }
    }
    LibraryChatterToStderr(const LibraryChatterToStderr&) = delete;
    LibraryChatterToStderr& operator=(const LibraryChatterToStderr&) = delete;

private:
    int m_saved = -1;
};

struct JetOptions {
    QString table = QStringLiteral("Master");
    QStringList columns;
    modeltools::RepeatRule repeats = modeltools::RepeatRule::LeaveOut;
};

// --table NAME, --columns C1,...,C9 and --strict after the positional arguments.
std::optional<JetOptions> jetOptions(QStringList args, int from)
{
    const bool strict = takeFlag(args, from, QStringLiteral("--strict"));
    const auto given = options(args, from, {QStringLiteral("table"), QStringLiteral("columns")});
    if (!given)
        return std::nullopt;
    JetOptions jet;
    if (strict)
        jet.repeats = modeltools::RepeatRule::Refuse;
    jet.table = given->value(QStringLiteral("table"), jet.table);
    if (given->contains(QStringLiteral("columns")))
        jet.columns = given->value(QStringLiteral("columns")).split(QLatin1Char(','));
    return jet;
}

int usage()
{
    return usageError(QStringLiteral("db"),
                      QStringLiteral("not a form of db import or db convert of an Access file"));
}

// The import of source with the options from args[from] on, told as the import commands tell
// it.
template <typename Import>
int importJet(const QStringList& args, int from, const QString& source, const Import& import)
{
    const auto options = jetOptions(args, from);
    if (!options)
        return usage();
    try {
        modeltools::ImportReport report;
        {
            const LibraryChatterToStderr quiet;
            report = import(*options);
        }
        return importedModels(report, source);
    } catch (const std::exception& e) {
        return failed(e);
    }
}

} // namespace

bool looksLikeAccessFile(const QString& path)
{
    return modeltools::jetFormatOf(path) != modeltools::JetFormat::NotJet ||
           path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive);
}

void noteJetDatabase(const QString& folder)
{
    if (modeltools::jetFormatOf(kvl::modelDatabasePath(folder)) == modeltools::JetFormat::NotJet)
        return;
    err() << "kvllabel: " << kvl::modelDatabasePath(folder)
          << " is an Access (Jet) file, which KvlLabel does not open; convert it once with:\n"
          << "  kvllabel db convert " << folder << "\n";
    err().flush();
}

int runJetImport(const QStringList& args)
{
    if (args.size() < 4)
        return usage();
    return importJet(args, 4, args[3], [&args](const JetOptions& options) {
        return modeltools::importJetModels(
            database::ModelStore::file(kvl::modelDatabasePath(args[2])), args[3], options.table,
            options.columns, options.repeats);
    });
}

int runJetImportInto(const database::ModelStore& store, const QStringList& fileAndOptions)
{
    if (fileAndOptions.isEmpty())
        return usage();
    return importJet(fileAndOptions, 1, fileAndOptions.first(), [&](const JetOptions& options) {
        return modeltools::importJetModels(store, fileAndOptions.first(), options.table,
                                           options.columns, options.repeats);
    });
}

int runConvert(const QStringList& args)
{
    if (args.size() < 3)
        return usage();
    const auto options = jetOptions(args, 3);
    if (!options)
        return usage();
    const QString& folder = args[2];
    try {
        modeltools::JetConversion done;
        {
            const LibraryChatterToStderr quiet;
            done = modeltools::convertJetDatabase(folder, options->table, options->columns,
                                                  options->repeats);
        }
        for (const QString& left : std::as_const(done.removed))
            out() << "removed " << left << ", left by an interrupted run\n";
        if (!done.converted) {
            out() << kvl::modelDatabasePath(folder) << " is already a model database; "
                  << (done.indexAdded ? "added the unique index on Model\n" : "nothing to do\n");
            return 0;
        }
        listLeftOut(done.leftOut, kvl::modelDatabasePath(folder));
        out() << "converted " << kvl::modelDatabasePath(folder) << ": " << done.models << " models";
        if (!done.leftOut.isEmpty())
            out() << ", " << done.leftOut.size() << " rows left out (listed on standard error)";
        out() << "; the Access file is kept as " << done.keptAs << "\n";
        return 0;
    } catch (const std::exception& e) {
        return failed(e);
    }
}

} // namespace kvl::tools
