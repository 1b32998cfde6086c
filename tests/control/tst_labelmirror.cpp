// The picture of a label drawn beside it from the same request: the same label, the glass IDs
// taken once, written only for a label that went out, and never a cause of a failed label.
#include "tests/control/KorvelFixture.h"
#include "tests/support/BarcodeReader.h"

#include "control/Preview.h"

#include <QFile>
#include <QImage>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

const QString kSerial = QStringLiteral("KM450M2612000123");

struct Request {
    QString model = QStringLiteral("KM-450M-144H");
    QString serial = kSerial;
    qint16 qty = 1;
    QString glass = QStringLiteral("GL2612A0001;GL2612B0002;");
    QString weight = QStringLiteral("24.5");

    QString run(Korvel& control) { return control.GetLabel(model, serial, qty, glass, weight); }
};

} // namespace

class TestLabelMirror : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { copyExampleLine(m_line); }
    void init();
    void sameLabelBeside();
    void mirrorFaultLeavesTheLabel();
    void failedLabelLeavesNoPicture_data();
    void failedLabelLeavesNoPicture();

private:
    LineFolder m_line;
    QString m_label;
    QString m_picture;
};

void TestLabelMirror::init()
{
    m_label = m_line.folder.file(QStringLiteral("label.png"));
    m_picture = m_line.folder.file(QStringLiteral("picture.png"));
    QFile::remove(m_label);
    QFile::remove(m_picture);
}

void TestLabelMirror::sameLabelBeside()
{
    Korvel control;
    control.setSetPath(m_line.folder.path());
    CodeRecorder recorder(control);
    control.setPrintingSurface(previewSurface(m_label, PreviewFormat::Png, 300.0));
    control.setLabelMirror(previewSurface(m_picture, PreviewFormat::Png, 150.0));
    Request request;
    request.qty = 2;
    QCOMPARE(request.run(control), QStringLiteral("OK"));
    QCOMPARE(recorder.codes, QStringList());
    // One request: the two glass IDs are taken once, both drawn on the label and its picture.
    QCOMPARE(request.glass, QString());
    QCOMPARE(decodeBarcodes(m_label), kSerial);
    QCOMPARE(decodeBarcodes(m_picture), kSerial);
    QCOMPARE(QImage(m_picture).dotsPerMeterX(), qRound(150.0 / 0.0254));

    // The next label replaces the picture.
    QFile::remove(m_picture);
    Request next;
    next.serial = QStringLiteral("KM450M2612000124");
    QCOMPARE(next.run(control), QStringLiteral("OK"));
    QCOMPARE(decodeBarcodes(m_picture), next.serial);
}

void TestLabelMirror::mirrorFaultLeavesTheLabel()
{
    Korvel control;
    control.setSetPath(m_line.folder.path());
    CodeRecorder recorder(control);
    control.setPrintingSurface(previewSurface(m_label, PreviewFormat::Png, 300.0));
    // A page far too small for the label: the picture cannot be drawn, the label can.
    control.setLabelMirror(previewSurface(m_picture, PreviewFormat::Png, 150.0, QSizeF(20, 20)));
    Request request;
    QCOMPARE(request.run(control), QStringLiteral("OK"));
    QCOMPARE(recorder.codes, QStringList());
    QCOMPARE(control.lastFailure(), QString());
    QCOMPARE(decodeBarcodes(m_label), kSerial);
    QVERIFY(!QFile::exists(m_picture));
}

void TestLabelMirror::failedLabelLeavesNoPicture_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("labelWritable");
    QTest::addColumn<QString>("code");
    QTest::newRow("unknown model")
        << QStringLiteral("NO-SUCH-MODEL") << true << QStringLiteral("16");
    QTest::newRow("label not written")
        << QStringLiteral("KM-450M-144H") << false << QStringLiteral("100");
}

void TestLabelMirror::failedLabelLeavesNoPicture()
{
    QFETCH(QString, model);
    QFETCH(bool, labelWritable);
    QFETCH(QString, code);
    Korvel control;
    control.setSetPath(m_line.folder.path());
    CodeRecorder recorder(control);
    const QString label =
        labelWritable ? m_label : m_line.folder.file(QStringLiteral("no-such-folder/label.png"));
    control.setPrintingSurface(previewSurface(label, PreviewFormat::Png, 300.0));
    control.setLabelMirror(previewSurface(m_picture, PreviewFormat::Png, 150.0));
    Request request;
    request.model = model;
    QCOMPARE(request.run(control), QStringLiteral("NG"));
    QVERIFY2(recorder.codes.contains(code), qPrintable(recorder.codes.join(' ')));
    // A label that did not go out has no picture: the operator would take it for printed.
    QVERIFY(!QFile::exists(m_picture));
}

QTEST_MAIN(TestLabelMirror)
#include "tst_labelmirror.moc"
