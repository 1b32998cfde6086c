// The control's journal of label requests: written at every request of a line that keeps one,
// asked by hosts whether a serial was printed, and printed again from.
#include "control/Korvel.h"

#include "control/Journal.h"

#include "common/ErrorCode.h"
#include "common/Log.h"
#include "common/ValueText.h"
#include "database/ModelStore.h"

#include <QScopeGuard>

namespace kvl
{

bool Korvel::journalKept() const
{
    return isSwitchOn(iniValue(QStringLiteral("Journal"), QStringLiteral("Value")));
}

control::Journal& Korvel::journal()
{
    control::RequestJournal& state = requestJournal();
    const database::ModelStore store = modelStore();
    if (!state.journal || !state.journal->serves(SetPath(), store))
        state.journal = std::make_unique<control::Journal>(SetPath(), store);
    return *state.journal;
}

void Korvel::journalRequest(control::JournalRow row, bool pending)
{
    // The journal never stops a label: a fault is logged and the request goes on.
    control::RequestJournal& state = requestJournal();
    try {
        control::Journal& kept = journal();
        if (pending)
            state.row = kept.begin(row);
        else if (state.row != 0)
            kept.complete(state.row, row);
        else
            kept.add(row);
    } catch (const std::exception& e) {
        qCWarning(labelLog).noquote() << "journal:" << QString::fromUtf8(e.what());
    }
    if (!pending)
        state.row = 0;
}

bool Korvel::wasPrinted(const QString& serial)
{
    if (!journalKept())
        return false;
    try {
        return journal().printed(serial);
    } catch (const std::exception& e) {
        qCWarning(labelLog).noquote() << "journal:" << QString::fromUtf8(e.what());
        return false;
    }
}

LabelCounts Korvel::journalCounts(const QDateTime& since)
{
    LabelCounts counts;
    if (!journalKept())
        return counts;
    try {
        control::JournalFilter filter;
        filter.since = control::journalTime(since);
        for (const control::JournalRow& row : journal().rows(filter)) {
            if (row.outcome == QLatin1String("OK"))
                ++counts.printed;
            else if (row.outcome == QLatin1String("NG"))
                ++counts.failed;
        }
    } catch (const std::exception& e) {
        qCWarning(labelLog).noquote() << "journal:" << QString::fromUtf8(e.what());
    }
    return counts;
}

QString Korvel::reprint(const QString& serial, qint16 copies)
{
    std::optional<control::JournalRow> row;
    QString why =
        QStringLiteral("the journal holds no label request for serial \"%1\"").arg(serial);
    if (!journalKept())
        why = QStringLiteral("the line keeps no journal ([Journal] Value=True in info.ini)");
    try {
        if (journalKept())
            row = journal().last(serial);
    } catch (const std::exception& e) {
        why = QStringLiteral("the journal cannot be read: %1").arg(QString::fromUtf8(e.what()));
    }
    if (!row) {
        QString code = codeText(ErrorCode::PrintFailed);
        reportFailure(code, why);
        return QStringLiteral("NG");
    }
    QString model = row->model;
    QString scan = row->serial;
    QString glass = row->glassIds;
    QString weight = row->totalWeight;
    qint16 qty = copies > 0 ? copies : static_cast<qint16>(row->copies);
    requestJournal().reprintOf = row->id;
    const auto done = qScopeGuard([this] { requestJournal().reprintOf = 0; });
    return GetLabel(model, scan, qty, glass, weight);
}

} // namespace kvl
