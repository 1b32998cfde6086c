#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace kvl
{

// What the printer status check finds wrong; the number is what the host receives. The
// number 4 is never used.
enum class PrinterCondition {
    BaudRate = 1, // the printer's baud rate differs from BAUD of [PRINTER]
    Parity = 2,   // its parity does not agree with PARITY
    DataBits = 3, // its data bits differ from DATABITS
    PaperOut = 5,
    Paused = 6,
    BufferFull = 7, // receive buffer full
    HeadOpen = 8,   // print head open
    RibbonOut = 9,
};

// The condition's number as text ("5").
QString conditionText(PrinterCondition condition);

// The condition whose number is exactly the given text, or nothing.
std::optional<PrinterCondition> conditionFromText(const QString& text);

// The condition in words for line engineers ("paper out").
QString conditionWords(PrinterCondition condition);

// The condition list as the host receives it: the numbers joined by "," in the given order
// ("1,5"); "" for none.
QString conditionListText(const QList<PrinterCondition>& conditions);

// The conditions of such a list, in its order; nothing when any part is not a condition.
std::optional<QList<PrinterCondition>> conditionListFromText(const QString& text);

} // namespace kvl
