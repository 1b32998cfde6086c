#pragma once

#include "serial/ReadPacer.h"
#include "serial/ScannerInput.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace kvl::serial
{

class SerialPort;

// Turns what the scanner line gives into scans and hands each over on its own, in arrival
// order: every text up to and including the point where both line-end characters have been
// seen is one scan; what follows stays for the next one. A rest without a line end is
// collected as one scan for at most wait.reads reads (each after a yield to the host's event
// processing) and then handed over as far as it got; inside a handler it waits, without that
// limit, for more data or for the handler's return.
//
// A scan that is waiting while the host's handler of the previous one yields is handed over
// nested in that handler, so a handler that waits for a second scan gets it. While the
// delivery is held (a label request is running), scans are only kept; they follow, in order,
// from the event loop once the last hold is released.
class ScanDelivery : public QObject
{
    Q_OBJECT
public:
    // Receives the collected text of one scan, one character per byte of the line.
    using Deliver = std::function<void(const QString& collected)>;

    ScanDelivery(SerialPort& line, Deliver deliver, QObject* parent = nullptr);

    // The line notified something: takes what is waiting and hands over what is complete.
    void notified();

    void hold();
    void release();

    // The line's device went away: a scan it had not finished is dropped; whole scans already
    // taken are still handed over.
    void dropUnfinished();

    // Text taken from the line and not yet handed over.
    QString waiting() const { return m_waiting; }

    void setWait(const ReadWait& wait) { m_wait = wait; }

private:
    void run();
    void takeInput();
    // Collects the unfinished rest; false when the line failed meanwhile.
    bool collect();

    SerialPort& m_line;
    Deliver m_deliver;
    ReadWait m_wait = kScanWait;
    QString m_waiting;
    int m_holds = 0;
    bool m_collecting = false;
    int m_delivering = 0; // handlers running, nested ones included
    // Hands over the next waiting scan at the next turn of the event loop: inside a handler
    // that yields, or after a hold is released.
    QTimer m_next;
};

} // namespace kvl::serial
