#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace kvl::serial
{

class SerialPort;

// Brings back a line whose device went away (a USB adapter re-plugged, a bridge restarted):
// about once a second it opens the line again with the port number and settings it has, as
// long as the line's settings still name that port, until the opening succeeds or the line is
// open again by other means. The device is looked up afresh at every try, so a device that
// returns at the same path or behind the same link is found.
class LineRecovery : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    // name: the line in the log ("scanner line"). stillNamed: whether the line's settings
    // still name the port the line has; read at every try.
    LineRecovery(SerialPort& line, QString name, std::function<bool()> stillNamed,
                 QObject* parent = nullptr);

    // The line was lost: starts trying. A loss while trying changes nothing.
    void start();
    bool isTrying() const { return m_timer.isActive(); }

signals:
    void reopened();

private:
    void attempt();

    SerialPort& m_line;
    QString m_name;
    std::function<bool()> m_stillNamed;
    QTimer m_timer;
};

} // namespace kvl::serial
