#include "JournalCommands.h"

#include "CommandLine.h"
#include "FailureReport.h"
#include "control/Journal.h"
#include "control/Korvel.h"
#include "database/ModelStore.h"
#include "print/PrinterSurface.h"
#include "render/QtSurface.h"
#include "settings/IniFile.h"

#include "common/FolderFiles.h"

#include <QFileInfo>

namespace kvl::tools
{
namespace
{

const QStringList header = {"id",      "time",      "line",         "model", "serial",
                            "copies",  "glass_ids", "total_weight", "queue", "job",
                            "outcome", "codes",     "reason",       "ms",    "reprint_of"};

QStringList fieldsOf(const control::JournalRow& row)
{
    return {QString::number(row.id),
            row.time,
            row.line,
            row.model,
            row.serial,
            QString::number(row.copies),
            row.glassIds,
            row.totalWeight,
            row.queue,
            row.jobId > 0 ? QString::number(row.jobId) : QString(),
            row.outcome,
            row.codes,
            row.reason,
            row.ms >= 0 ? QString::number(row.ms) : QString(),
            row.reprintOf > 0 ? QString::number(row.reprintOf) : QString()};
}

// A field of RFC 4180: quoted when it holds a comma, a quote or a line end.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A tab or line end inside a value would split the row.
QString tabField(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void writeRow(const QStringList& fields, bool csv)
{
    QStringList written;
    for (const QString& field : fields)
        written << (csv ? csvField(field) : tabField(field));
    out() << written.join(csv ? QLatin1Char(',') : QLatin1Char('\t')) << "\n";
}

int usageOfJournal()
{
    err() << "usage:\n" << journalUsage();
    err().flush();
    return 2;
}

} // namespace

const char* journalUsage()
{
    return "  kvllabel journal FOLDER [--serial S] [--since DATE] [--until DATE] [--csv]\n"
           "  kvllabel reprint FOLDER SERIAL [--qty N] [--output FILE.pdf|FILE.png]\n";
}

int runJournal(const QStringList& given)
{
    if (given.size() < 2)
        return usageOfJournal();
    QStringList args = given;
    const bool csv = takeFlag(args, 2, QStringLiteral("--csv"));
    const auto opts = options(
        args, 2, {QStringLiteral("serial"), QStringLiteral("since"), QStringLiteral("until")});
    if (!opts)
        return usageOfJournal();
    control::JournalFilter filter;
    filter.serial = opts->value(QStringLiteral("serial"));
    for (const bool until : {false, true}) {
        const QString name = until ? QStringLiteral("until") : QStringLiteral("since");
        if (!opts->contains(name))
            continue;
        const std::optional<QString> bound = control::journalBound(opts->value(name), until);
        if (!bound) {
            err() << "kvllabel: --" << name
                  << " needs a date (YYYY-MM-DD) or an ISO 8601 time, not " << opts->value(name)
                  << "\n";
            return 2;
        }
        (until ? filter.until : filter.since) = *bound;
    }
    const QString& folder = args[1];
    try {
        const database::ModelStore store = lineStore(folder);
        // Listing never makes a journal where the line kept none.
        if (store.isFile() && !QFileInfo(control::journalFilePath(folder)).isFile()) {
            err() << "kvllabel: there is no journal " << control::journalFilePath(folder)
                  << "; [Journal] Value=True in info.ini switches it on\n";
            return 1;
        }
        control::Journal journal(folder, store);
        const QList<control::JournalRow> rows = journal.rows(filter);
        writeRow(header, csv);
        for (const control::JournalRow& row : rows)
            writeRow(fieldsOf(row), csv);
        return 0;
    } catch (const std::exception& e) {
        return failed(e);
    }
}

int runReprint(const QStringList& args)
{
    if (args.size() < 3)
        return usageOfJournal();
    const auto opts = options(args, 3, {QStringLiteral("qty"), QStringLiteral("output")});
    if (!opts)
        return usageOfJournal();
    bool ok = true;
    qint16 qty = 0;
    if (opts->contains(QStringLiteral("qty")))
        qty = opts->value(QStringLiteral("qty")).toShort(&ok);
    if (!ok || (opts->contains(QStringLiteral("qty")) && qty < 1)) {
        err() << "kvllabel: --qty needs a whole number from 1 to 32767\n";
        return 2;
    }
    std::unique_ptr<render::PrintingSurface> surface;
    const QString output = opts->value(QStringLiteral("output"));
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (output.isEmpty())
        surface = print::PrinterSurface::forDefaultPrinter();
    else if (suffix == QLatin1String("pdf"))
        surface = render::QtSurface::forPdf(output);
    else if (suffix == QLatin1String("png"))
        surface = render::QtSurface::forPng(output);
    else {
        err() << "kvllabel: --output must name a .pdf or .png file\n";
        return 2;
    }

    Korvel control;
    // Printing again does not need the scanner line.
    control.setSetPath(args[1]);
    Korvel::setLogging(true);
    control.setPrintingSurface(std::move(surface));
    QStringList codes;
    QObject::connect(&control, &Korvel::OnErrNumber, [&codes](QString& code) { codes << code; });
    const FailureReport failures(control);
    QString answer;
    try {
        answer = control.reprint(args[2], qty);
    } catch (const std::exception& e) {
        return failed(e);
    }
    out() << answer << "\n";
    for (const QString& code : codes)
        out() << code << "\n";
    return answer == QLatin1String("OK") ? 0 : 1;
}

} // namespace kvl::tools
