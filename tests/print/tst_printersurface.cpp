// The default printer's surface on a system without a print system to reach.

#include "print/PrinterSurface.h"
#include "render/PrintingSurface.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kvl::print::PrinterSurface;
using kvl::render::QtSurface;
using kvl::render::SurfaceError;

// The two tests depend on initTestCase() having pointed the print system at an address with
// nothing behind it, so neither can reach a real printer.
class TestPrinterSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noSchedulerFailsTheJob();
    void noSchedulerHasNoRehearsal();

private:
    QTemporaryDir m_dir;
};

void TestPrinterSurface::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No scheduler behind this socket: this process reaches no print system, whatever the
    // machine has configured.
    qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath("no-scheduler.sock")));
    // Both variables can name a destination, so a value from the caller's shell is removed as
    // well.
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

void TestPrinterSurface::noSchedulerFailsTheJob()
{
    auto surface = PrinterSurface::forDefaultPrinter();
    QCOMPARE(surface->target(), QtSurface::Target::DefaultPrinter);
    surface->BeginDocument();
    surface->setCopies(1);
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->PrintText(QStringLiteral("SERIAL"));
    // Drawing stays outside the try block: a SurfaceError from PrintText() must not pass for the
    // expected one, which belongs to EndDocument().
    try {
        surface->EndDocument();
        QFAIL("a label without a print system counted as printed");
    } catch (const SurfaceError& error) {
        // The folder of the socket in the message shows that the address set in initTestCase() was
        // the one tried.
        QVERIFY2(
            QString::fromUtf8(error.what())
                .startsWith(QStringLiteral("the print system does not answer (") + m_dir.path()),
            error.what());
    }
    QVERIFY(surface->lastFailure().contains(QStringLiteral("does not answer")));
}

void TestPrinterSurface::noSchedulerHasNoRehearsal()
{
    QVERIFY(!PrinterSurface::forDefaultPrinter()->rehearsal());
}

QTEST_MAIN(TestPrinterSurface)
#include "tst_printersurface.moc"
