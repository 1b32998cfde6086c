/*
 * Runs the simulator as a child process and takes the first line it prints as the device path; the
 * destructor asks it to terminate and kills it after five seconds.
 */
#include "tests/support/PrinterSim.h"

#include "tests/support/TestFolder.h"

namespace kvl::test
{

PrinterSim::PrinterSim(const QStringList& options)
{
    m_process.setProgram(binDir() + QStringLiteral("/kvllabel-printer-sim"));
    m_process.setArguments(options);
    m_process.start();
    if (m_process.waitForStarted(10000) && m_process.waitForReadyRead(10000))
        m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

PrinterSim::~PrinterSim()
{
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

} // namespace kvl::test
