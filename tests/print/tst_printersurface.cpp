// The default printer's surface on a system without any printer.

#include "print/PrinterSurface.h"
#include "render/PrintingSurface.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kvl::print::PrinterSurface;
using kvl::render::QtSurface;
using kvl::render::SurfaceError;

class TestPrinterSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noDefaultPrinterFailsTheJob();
    void noDefaultPrinterHasNoRehearsal();

private:
    QTemporaryDir m_dir;
};

void TestPrinterSurface::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // No scheduler behind this socket: this process sees a system without any printer,
    // whatever the machine has configured.
    qputenv("CUPS_SERVER", QFile::encodeName(m_dir.filePath("no-scheduler.sock")));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
}

void TestPrinterSurface::noDefaultPrinterFailsTheJob()
{
    auto surface = PrinterSurface::forDefaultPrinter();
    QCOMPARE(surface->target(), QtSurface::Target::DefaultPrinter);
    surface->BeginDocument();
    surface->setCopies(1);
    surface->setFontName(QStringLiteral("DejaVu Sans"));
    surface->PrintText(QStringLiteral("SERIAL"));
    try {
        surface->EndDocument();
        QFAIL("a label without a printer counted as printed");
    } catch (const SurfaceError& error) {
        QVERIFY2(QString::fromUtf8(error.what()).contains(QStringLiteral("no default printer")),
                 error.what());
    }
    QVERIFY(surface->lastFailure().contains(QStringLiteral("no default printer")));
}

void TestPrinterSurface::noDefaultPrinterHasNoRehearsal()
{
    QVERIFY(!PrinterSurface::forDefaultPrinter()->rehearsal());
}

QTEST_MAIN(TestPrinterSurface)
#include "tst_printersurface.moc"
