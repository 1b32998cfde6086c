// A printing line while info.ini is saved in place (truncate, then write) every 50 ms: every
// label answered "OK" is the label of one of the two versions of the file, never one of a
// half-saved file or of two versions mixed. KVL_INPLACE_LABELS sets the number of labels.

#include "control/Preview.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLabel.h"
#include "tests/support/InPlaceSave.h"

#include <QImage>
#include <QtTest>

#include <chrono>

using namespace kvl;
using namespace kvl::test;

namespace
{

// What a label looks like on a surface: the recorded calls, or the pixels of the preview.
using Render = QVariant;

} // namespace

class TestIniSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void labelsWhileSavedInPlace_data();
    void labelsWhileSavedInPlace();

private:
    LineFolder m_line;
    QByteArray m_first;
    QByteArray m_second;
};

void TestIniSave::initTestCase()
{
    copyExampleLine(m_line);
    QFile ini(m_line.folder.file(QStringLiteral("info.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    m_first = ini.readAll();
    ini.close();
    // No date stamp: a label's picture then depends on the layout alone.
    const QByteArray date = "[PresentDate_0]\nPrint=True";
    QVERIFY(m_first.contains(date));
    m_first.replace(date, "[PresentDate_0]\nPrint=False");
    // The second version differs near the start (the maker's name) and near the end (the
    // barcode's place), so that a label of two versions mixed differs from both.
    m_second = m_first;
    const QByteArray maker = "Value=HANUL SOLAR CO., LTD.";
    const QByteArray barcode = "Barcode_Height=28\nXXXX=400\nYYYY=5180";
    QVERIFY(m_second.contains(maker) && m_second.contains(barcode));
    m_second.replace(maker, "Value=HANUL SOLAR (SECOND SAVE)");
    m_second.replace(barcode, "Barcode_Height=28\nXXXX=900\nYYYY=5180");
}

void TestIniSave::labelsWhileSavedInPlace_data()
{
    QTest::addColumn<bool>("png");
    QTest::addColumn<int>("labels");
    const int labels = qEnvironmentVariableIntValue("KVL_INPLACE_LABELS");
    QTest::newRow("recording surface") << false << (labels > 0 ? labels : 200);
    QTest::newRow("png preview") << true << (labels > 0 ? labels : 40);
}

void TestIniSave::labelsWhileSavedInPlace()
{
    QFETCH(bool, png);
    QFETCH(int, labels);
    const QString ini = m_line.folder.file(QStringLiteral("info.ini"));
    const QString preview = m_line.folder.file(QStringLiteral("label.png"));

    Korvel control;
    control.setSetPath(m_line.folder.path());
    label::RecordingSurface* paper = nullptr;
    if (png)
        control.setPrintingSurface(previewSurface(preview, PreviewFormat::Png, 203.0));
    else
        paper = &printOnRecording(control);
    const auto printed = [&](QString& answer) -> Render {
        if (paper)
            paper->clearLog();
        answer = printExampleLabel(control);
        if (paper)
            return paper->log();
        return QImage(preview);
    };

    // The label of each version, printed while the file rests.
    QString answer;
    m_line.writeIni(m_first);
    const Render first = printed(answer);
    QCOMPARE(answer, QStringLiteral("OK"));
    m_line.writeIni(m_second);
    const Render second = printed(answer);
    QCOMPARE(answer, QStringLiteral("OK"));
    QVERIFY(first != second);

    int ok = 0;
    int wrong = 0;
    int refused = 0;
    {
        // Every 50 ms, its halves a millisecond apart, the second version first.
        const InPlaceSaver saver(ini, m_second, m_first, std::chrono::milliseconds(50),
                                 std::chrono::milliseconds(1));
        for (int i = 0; i < labels; ++i) {
            const Render label = printed(answer);
            if (answer != QLatin1String("OK")) {
                ++refused;
                continue;
            }
            ++ok;
            if (label != first && label != second)
                ++wrong;
        }
        QVERIFY(saver.saves > labels / 20);
        qInfo("%d labels during %d in-place saves: %d OK, %d of them unlike both versions, "
              "%d not OK",
              labels, int(saver.saves), ok, wrong, refused);
    }
    QCOMPARE(wrong, 0);
    // The line keeps printing: a save costs a label a short wait, not the label.
    QVERIFY(ok > labels / 2);
}

QTEST_MAIN(TestIniSave)
#include "tst_inisave.moc"
