#include "CommandLine.h"

#include <cstdio>

namespace kvl::tools
{

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

std::optional<QHash<QString, QString>> options(const QStringList& args, int from,
                                               const QStringList& known)
{
    QHash<QString, QString> result;
    for (int i = from; i < args.size(); i += 2) {
        const QString name = args[i];
        if (!name.startsWith(QLatin1String("--")) || !known.contains(name.mid(2)) ||
            i + 1 >= args.size()) {
            err() << "kvllabel: unknown or incomplete option " << name << "\n";
            return std::nullopt;
        }
        result.insert(name.mid(2), args[i + 1]);
    }
    return result;
}

bool takeFlag(QStringList& args, int from, const QString& flag)
{
    bool found = false;
    for (int i = from; i < args.size();) {
        if (args[i] == flag) {
            args.removeAt(i);
            found = true;
        } else {
            i += 2; // an option name and its value
        }
    }
    return found;
}

modeltools::RepeatRule repeatRule(bool strict)
{
    return strict ? modeltools::RepeatRule::Refuse : modeltools::RepeatRule::LeaveOut;
}

void listLeftOut(const QList<modeltools::LeftOutModel>& leftOut, const QString& source)
{
    for (const modeltools::LeftOutModel& model : leftOut)
        err() << "kvllabel: " << source << ": left out " << modeltools::describe(model) << "\n";
    err().flush();
}

int importedModels(const modeltools::ImportReport& report, const QString& source)
{
    listLeftOut(report.leftOut, source);
    out() << "imported " << report.added << " models";
    if (!report.leftOut.isEmpty())
        out() << "; " << report.leftOut.size() << " left out (listed on standard error)";
    out() << "\n";
    return 0;
}

int listRows(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows)
        out() << row.join(QLatin1Char('\t')) << "\n";
    return 0;
}

int failed(const std::exception& e)
{
    err() << "kvllabel: " << e.what() << "\n";
    return 1;
}

} // namespace kvl::tools
