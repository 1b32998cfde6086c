// A control whose host prepared the label (prepareLabel) prints the same label as one whose
// host did not. Its own program: what the preparation loads stays loaded in the process, so
// the unprepared control must come first.
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLabel.h"

#include "control/Preview.h"

#include <QImage>
#include <QProcess>
#include <QTime>
#include <QtTest>

#include <optional>

using namespace kvl;
using namespace kvl::test;

namespace
{

// The program's output; nothing when it fails.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

} // namespace

class TestWarmUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void labelOfAnUnpreparedControlEqualsAPreparedOne();

private:
    QString printPdf(bool prepared, const QString& name);
    LineFolder m_line;
};

void TestWarmUp::initTestCase()
{
    copyExampleLine(m_line);
}

QString TestWarmUp::printPdf(bool prepared, const QString& name)
{
    const QString file = m_line.folder.file(name);
    Korvel control;
    control.setSetPath(m_line.folder.path());
    CodeRecorder recorder(control);
    control.setPrintingSurface(previewSurface(file, PreviewFormat::Pdf, 300));
    if (prepared)
        control.prepareLabel();
    if (printExampleLabel(control) != QLatin1String("OK") || !recorder.codes.isEmpty())
        return QString();
    return file;
}

void TestWarmUp::labelOfAnUnpreparedControlEqualsAPreparedOne()
{
    // The label prints the time to the minute: both labels are made within one minute.
    while (QTime::currentTime().second() >= 50)
        QTest::qWait(250);
    const QString cold = printPdf(false, QStringLiteral("cold.pdf"));
    const QString warm = printPdf(true, QStringLiteral("warm.pdf"));
    QVERIFY(!cold.isEmpty());
    QVERIFY(!warm.isEmpty());

    // The same fonts, embedded: the text stays text.
    const std::optional<QByteArray> fonts = run(QStringLiteral("pdffonts"), {cold});
    QVERIFY(fonts);
    QVERIFY2(fonts->count('\n') >= 4, fonts->constData());
    QCOMPARE(run(QStringLiteral("pdffonts"), {warm}), fonts);
    QVERIFY(run(QStringLiteral("pdftotext"), {cold, "-"}).value_or("").contains("KM-450M-144H"));

    QStringList pages;
    for (const QString& pdf : {cold, warm}) {
        const QString prefix = pdf.chopped(4);
        QVERIFY(
            run(QStringLiteral("pdftoppm"), {"-r", "203", "-gray", "-singlefile", pdf, prefix}));
        pages << prefix + QStringLiteral(".pgm");
    }
    const QImage coldPage(pages[0]);
    QVERIFY(!coldPage.isNull());
    QCOMPARE(coldPage, QImage(pages[1]));
}

QTEST_MAIN(TestWarmUp)
#include "tst_warmup.moc"
