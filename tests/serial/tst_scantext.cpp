// The text of a scan: the line's bytes decoded as UTF-8 when they are valid UTF-8, else as
// CP949.

#include "serial/ScanText.h"

#include <QtTest>

class TestScanText : public QObject
{
    Q_OBJECT

private slots:
    void decodesTheScannersBytes_data();
    void decodesTheScannersBytes();
};

void TestScanText::decodesTheScannersBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("serial with line end")
        << QByteArray("KM450M2612000123\r\n") << QString("KM450M2612000123\r\n");
    QTest::newRow("UTF-8") << QByteArray("\xeb\xaa\xa8\xeb\x93\x88-7\r\n") << u"모듈-7\r\n"_qs;
    QTest::newRow("CP949") << QByteArray("\xb8\xf0\xb5\xe2-7\r\n") << u"모듈-7\r\n"_qs;
    // 0xFF occurs in no valid UTF-8, so this line falls to CP949, which gives U+FFFD for the byte
    // and still keeps the line end.
    QTest::newRow("byte that starts no character") << QByteArray("A\xff\r\n") << u"A\uFFFD\r\n"_qs;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestScanText::decodesTheScannersBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Latin-1 maps each byte to the character of the same number, so 0xB8 goes in as U+00B8 and
    // scanText gets the bytes one per character, none lost before it picks an encoding.
    QCOMPARE(kvl::serial::scanText(QString::fromLatin1(bytes)), text);
}

QTEST_GUILESS_MAIN(TestScanText)
#include "tst_scantext.moc"
