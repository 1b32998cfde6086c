#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvl::test
{

// The printer simulator (kvllabel-printer-sim) running on a pseudo-terminal of its own.
class PrinterSim
{
public:
    explicit PrinterSim(const QStringList& options);
    ~PrinterSim();
    // The device path the simulator serves; empty when it did not start.
    QString device() const { return m_device; }

private:
    QProcess m_process;
    QString m_device;
};

} // namespace kvl::test
