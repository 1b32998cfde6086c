/*
 * Prints a small test label and finds its PDF again, with throwaway queues and options around it.
 * A test makes a PdfQueue, makes it the default printer, prints under a title from uniqueTitle and
 * hands that same title to waitForOutput, which looks for a file whose name begins with it. The
 * queue object remembers the files it found and deletes them together with the queue. Outside
 * commands (lpadmin, pdfinfo) do the queue and PDF work.
 */
#include "tests/print/PrintFixtures.h"
#include "tests/support/CommandRun.h"

#include "print/PrinterSurface.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <atomic>

namespace kvl::test
{

namespace
{

using Run = CommandRun;

Run run(const QString& program, const QStringList& arguments)
{
    return runCommand(program, arguments);
}

// Where cups-pdf writes the jobs of this user (its home as the system knows it, whatever HOME
// says), or of users it does not know.
QStringList outputFolders()
{
    // The account entry is used because UserOptions may have moved HOME. A user without an entry
    // gives null, and just the fixed folder is searched.
    const passwd* user = ::getpwuid(::getuid());
    QStringList folders;
    if (user && user->pw_dir)
        folders << QFile::decodeName(user->pw_dir) + QStringLiteral("/PDF");
    folders << QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
    return folders;
}

} // namespace

void printSmallLabel(int copies, const QString& title)
{
    auto surface = print::PrinterSurface::forDefaultPrinter();
    surface->setDocumentName(title);
    surface->BeginDocument();
    surface->setCopies(qint16(copies));
    surface->setPrintQuality(-3);
    surface->setDrawWidth(2);
    surface->DrawLine(100, 100, 4000, 100, 0);
    surface->DrawLine(100, 2800, 4000, 2800, 0);
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->setFontSize(10.0f);
    surface->setCurrentX(300);
    surface->setCurrentY(300);
    surface->PrintText(QStringLiteral("KV-450W"));
    surface->setFontName(QStringLiteral("Code 128"));
    surface->setFontSize(20.0f);
    surface->setCurrentX(300);
    surface->setCurrentY(1000);
    surface->PrintText(QStringLiteral("B{KV2403050001}B"));
    surface->EndDocument();
}

QString uniqueTitle(const QString& stem)
{
    static std::atomic<int> counter{0};
    // The counter keeps titles made within one millisecond apart, and the "x" separates it from
    // the time: 1000 and 12 end in "1000x12".
    return QStringLiteral("kvltest%1%2x%3")
        .arg(stem)
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++counter);
}

PdfQueue::PdfQueue()
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once, the counter the queues of one
    // program.
    const QString name =
        QStringLiteral("kvltest-%1-pdf%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    const Run added = run(QStringLiteral("lpadmin"), {"-p", name, "-v", "cups-pdf:/", "-E", "-m",
                                                      "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
    if (added.exitCode != 0) {
        m_problem = QStringLiteral("cannot make the cups-pdf queue %1 (as root, with "
                                   "printer-driver-cups-pdf): %2")
                        .arg(name, added.output.trimmed());
        return;
    }
    // Set only once lpadmin has succeeded, so that the destructor does not delete a queue that was
    // never made.
    m_name = name;
}

PdfQueue::~PdfQueue()
{
    if (!m_name.isEmpty()) {
        run(QStringLiteral("lpadmin"), {"-x", m_name});
        // cups-pdf keeps a log of every queue it served, which outlives the queue.
        QFile::remove(QStringLiteral("/var/log/cups/cups-pdf-%1_log").arg(m_name));
    }
    for (const QString& output : m_outputs)
        QFile::remove(output);
}

QString PdfQueue::waitForOutput(const QString& title, int timeoutMs)
{
    // Only the pauses count towards the bound: 20000 allows 200 rounds, plus the time pdfinfo
    // takes. With a bound of 0 no folder is searched at all.
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        for (const QString& folder : outputFolders()) {
            const QStringList files =
                QDir(folder).entryList({title + QStringLiteral("*.pdf")}, QDir::Files);
            if (files.isEmpty())
                continue;
            const QString file = folder + QLatin1Char('/') + files.first();
            // cups-pdf writes the file in place: wait until it is a complete PDF.
            if (run(QStringLiteral("pdfinfo"), {file}).exitCode == 0) {
                m_outputs << file;
                return file;
            }
        }
        QTest::qWait(100);
    }
    return QString();
}

UserOptions::UserOptions()
{
    // Without a temporary folder HOME stays as it was, so valid() has to be checked before options
    // are written.
    if (m_home.isValid()) {
        QDir(m_home.path()).mkpath(QStringLiteral(".cups"));
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
}

bool UserOptions::write(const QStringList& lines)
{
    QFile file(m_home.filePath(QStringLiteral(".cups/lpoptions")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
    return file.write(bytes) == bytes.size();
}

PdfPages pdfPages(const QString& file)
{
    const QString info = run(QStringLiteral("pdfinfo"), {file}).output;
    PdfPages pages;
    const QRegularExpressionMatch count =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Output without a match captures nothing, which converts to 0, so an unreadable PDF shows as
    // 0 pages of size 0 x 0.
    pages.pages = count.captured(1).toInt();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    pages.width = size.captured(1).toDouble();
    pages.height = size.captured(2).toDouble();
    return pages;
}

} // namespace kvl::test
