#pragma once

// Fixtures of the print tests: a small label on the default printer, a cups-pdf queue of the
// test's own, and the user's saved options (lpoptions) of this process alone.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvl::test
{

// Prints a small label (a frame, a text, a barcode) on this process's default printer with
// that copy count and document title. Throws SurfaceError as the surface does.
void printSmallLabel(int copies, const QString& title);

// A unique document title for this process.
QString uniqueTitle(const QString& stem);

// A cups-pdf queue with a unique name, deleted with the object; its PDFs land in the job
// user's own PDF folder.
class PdfQueue
{
public:
    PdfQueue();
    ~PdfQueue();
    PdfQueue(const PdfQueue&) = delete;
    PdfQueue& operator=(const PdfQueue&) = delete;

    QString problem() const { return m_problem; }
    QString name() const { return m_name; }
    // The PDF printed for the document of that title, complete; "" after timeoutMs. The file is
    // removed with the object.
    QString waitForOutput(const QString& title, int timeoutMs = 20000);

private:
    QString m_name;
    QString m_problem;
    QStringList m_outputs;
};

// The user's lpoptions file of this process: HOME points at a folder of its own, so that the
// machine's and the user's real options stay untouched. Must be made before the process's
// first call of the print system, which takes HOME once.
class UserOptions
{
public:
    UserOptions();
    bool valid() const { return m_home.isValid(); }
    // Replaces the file by these lines ("Dest NAME option=value ...", "Default NAME").
    bool write(const QStringList& lines);

private:
    QTemporaryDir m_home;
};

// The pages of a PDF file and the size of its first one in points, from pdfinfo.
struct PdfPages {
    int pages = 0;
    double width = 0;
    double height = 0;
};
PdfPages pdfPages(const QString& file);

} // namespace kvl::test
