/*
 * Turns a printer's raw status reply into the conditions it shows. The reply is flattened into 26
 * positional fields; the first is expanded into binary digits and compared with the configured
 * line settings, and five others are read as flags. Nothing is kept between calls.
 */
#include "serial/StatusDecoder.h"

#include "serial/BaudCodes.h"
#include "serial/ToBinary.h"
#include "serial/ValueError.h"

#include "common/PrinterCondition.h"

namespace kvl::serial
{

namespace
{

constexpr int kFieldCount = 26;

// A digit compared with the number 1; a digit that is no number fails the comparison as a
// type mismatch would.
bool digitIsOne(const QString& digit)
{
    bool ok = false;
    const int value = digit.toInt(&ok);
    if (!ok)
        throw ValueError(
            QStringLiteral("communication settings digit \"%1\" is no number").arg(digit));
    return value == 1;
}

} // namespace

QStringList normaliseStatusReply(const QString& reply)
{
    QString text = reply;
    // ETX becomes a comma rather than vanishing, so fields on either side of a string boundary
    // stay apart: "0", ETX, CR LF, STX, "1" ends as "0,1".
    text.replace(QChar(3), QLatin1Char(','));
    text.remove(QChar(2));
    text.remove(QStringLiteral("\r\n"));
    QStringList pieces = text.split(QLatin1Char(','));
    // Checked before the resize, which would pad a short list with empty fields and hide a
    // truncated reply.
    if (pieces.size() < kFieldCount)
        throw ValueError(QStringLiteral("status reply has %1 fields").arg(pieces.size()));
    pieces.resize(kFieldCount);
    return pieces;
}

QString communicationDigits(const QString& field)
{
    const QString binary = ToBinary(field);
    if (binary.isEmpty())
        return QString();
    if (binary.startsWith(QLatin1Char('-')))
        return QLatin1Char('-') + binary.mid(1).rightJustified(9, QLatin1Char('0'));
    return binary.rightJustified(9, QLatin1Char('0'));
}

QString evaluateStatus(const QStringList& fields, const KeyReader& printerKey)
{
    if (fields.size() < kFieldCount)
        throw ValueError(QStringLiteral("status reply has %1 fields").arg(fields.size()));

    QList<PrinterCondition> conditions;
    const auto add = [&conditions](PrinterCondition condition) { conditions << condition; };

    const QString digits = communicationDigits(fields[0]);
    // Counts from 1 at the left: field "034" gives "000100010", so the rate code is "0010" and
    // digit 6 is "0", meaning 7 data bits.
    const auto digit = [&digits](int k) { return digits.mid(k - 1, 1); };
    const QString rate = baudRateForCode(digit(1) + digit(7) + digit(8) + digit(9));
    // An empty rate adds no condition, and BAUD is then not read.
    if (!rate.isEmpty() && printerKey(QStringLiteral("BAUD")) != rate)
        add(PrinterCondition::BaudRate);
    // Empty digits make digit 3 empty too, so such a field throws ValueError here.
    if (digitIsOne(digit(3))) {
        if (printerKey(QStringLiteral("PARITY")) != QLatin1String("E"))
            add(PrinterCondition::Parity);
    } else {
        const QString parity = printerKey(QStringLiteral("PARITY"));
        if (parity != QLatin1String("O") && parity != QLatin1String("N"))
            add(PrinterCondition::Parity);
    }
    const QString dataBits = digitIsOne(digit(6)) ? QStringLiteral("8") : QStringLiteral("7");
    if (printerKey(QStringLiteral("DATABITS")) != dataBits)
        add(PrinterCondition::DataBits);

    // Positions count from 1, and only a field that is exactly "1" sets its condition.
    const struct {
        int position;
        PrinterCondition condition;
    } flags[] = {{2, PrinterCondition::PaperOut},
                 {3, PrinterCondition::Paused},
                 {6, PrinterCondition::BufferFull},
                 {15, PrinterCondition::HeadOpen},
                 {16, PrinterCondition::RibbonOut}};
    for (const auto& f : flags) {
        if (fields[f.position - 1] == QLatin1String("1"))
            add(f.condition);
    }
    return conditionListText(conditions);
}

} // namespace kvl::serial
