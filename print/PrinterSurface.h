#pragma once

#include "render/QtSurface.h"

#include <chrono>
#include <functional>
#include <memory>

namespace kvl::print
{

struct PrinterJob;
struct PrinterPage;

// The QtSurface of the system's default printer: the default print queue must exist, have a
// driver, accept jobs and not be stopped. The page is the queue's default page and resolution,
// the origin the top-left corner of its printable area, and the label is printed at 1:1,
// never scaled to fit. A queue whose driver takes 1-bit raster gets the label as its own dots,
// with the copy count for the printer; any other queue gets a PDF of its page. A refused job
// throws SurfaceError, and so does a job that the print system does not complete within the
// job timeout (the job is then cancelled: a label that comes out late is stuck on the wrong
// module).
class PrinterSurface : public render::QtSurface
{
public:
    PrinterSurface();
    static std::unique_ptr<PrinterSurface> forDefaultPrinter();

    // The form of the document for the default printer: the fastest one its driver takes, or
    // a PDF of its page whatever the driver.
    enum class PrinterForm { Fastest, Pdf };
    void setPrinterForm(PrinterForm form) { m_printerForm = form; }
    // Who hands a finished job to the queue (queue name, job, title); by default
    // submitPrinterJob. It throws SurfaceError when the job is refused.
    using HandOver = std::function<void(const QString&, const PrinterJob&, const QString&)>;
    void setHandOver(HandOver handOver) { m_handOver = std::move(handOver); }
    // How long a label may take from its hand-over to the queue until the print system reports
    // its job completed; 0: the label counts as printed once the queue has taken it. A job
    // handed over by setHandOver is not followed.
    void setJobTimeout(std::chrono::milliseconds bound);
    // The same from the text of info.ini's JOB_TIMEOUT (whole seconds, "" for the default); any
    // other text fails the next label before anything is sent.
    void setJobTimeoutSetting(const QString& value);

    // Asks the print system for the default queue's page, as a job does; without a queue that
    // would take a job there is nothing to rehearse.
    std::unique_ptr<render::PrintingSurface> rehearsal() const override;

    // The queue and scheduler job of the last label handed over ("" and 0 when that label
    // did not get so far), for the log.
    QString lastQueue() const { return m_lastQueue; }
    int lastJobId() const { return m_lastJobId; }

protected:
    void printOnDefaultPrinter() override;

private:
    // The form in which the default printer's page takes the document: the printer's own dots
    // for a driver that takes them (and the fastest form), else a PDF of the page.
    DeviceForm printerDeviceForm(const PrinterPage& page) const;

    PrinterForm m_printerForm = PrinterForm::Fastest;
    HandOver m_handOver;
    std::chrono::milliseconds m_jobTimeout;
    QString m_jobTimeoutProblem;
    QString m_lastQueue;
    int m_lastJobId = 0;
};

} // namespace kvl::print
