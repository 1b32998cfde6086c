#include "tests/label/LabelJobFixture.h"

#include <QtTest>

#include <memory>

using namespace kvl::test;

// The text item, seen through the fixed text Fixed_txt0, the simplest item that runs it.
class TestTextItem : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void callSequence();
    void bold_data();
    void bold();
    void fractionalFontSize();
    void failingStepKeepsEarlierSettings_data();
    void failingStepKeepsEarlierSettings();
    void missingFontNameIsEmpty();
    void settingsCarryOverToNextItem();

private:
    std::unique_ptr<LabelJob> m_job;
    void setUpItem(const QMap<QString, QString>& keys);
};

void TestTextItem::init()
{
    m_job = std::make_unique<LabelJob>();
}

void TestTextItem::setUpItem(const QMap<QString, QString>& keys)
{
    m_job->host.layout[QStringLiteral("FixdTxt_Print")][QStringLiteral("Value")] = "True";
    auto& item = m_job->host.layout[QStringLiteral("Fixed_txt0")];
    item = keys;
    item[QStringLiteral("Value")] = "Hello";
    item[QStringLiteral("Print")] = "True";
}

void TestTextItem::callSequence()
{
    auto keys = textKeys(QStringLiteral("400"), QStringLiteral("2500"));
    keys["FONTBOLD"] = "True";
    keys["FontItalic"] = "1";
    keys["FONTSTRIKE"] = "0";
    keys["FillColor"] = "&H00FF00";
    keys["FontUnderline"] = "-1";
    keys["FontName"] = QString::fromUtf8("굴림");
    keys["FontSize"] = "12";
    setUpItem(keys);
    m_job->run();

    QCOMPARE(m_job->host.errCode, QString());
    const QStringList expected{
        "FontBold=true",   "FontItalic=true",    "FontStrikethru=false",
        "FillColor=65280", "FontUnderline=true", QString::fromUtf8("FontName=굴림"),
        "FontSize=12",     "CurrentX=400",       "CurrentY=2500",
        "PrintText=Hello",
    };
    QCOMPARE(m_job->drawnLog(), expected);
    // Each key read once, just before it is applied, between the item's own tests and the
    // text read again for printing.
    QStringList reads{"Fixed_txt0/Value", "Fixed_txt0/Print"};
    reads += textItemReads(QStringLiteral("Fixed_txt0"));
    reads += "Fixed_txt0/Value";
    QStringList itemReads;
    for (const QString& read : m_job->host.reads) {
        if (read.startsWith(QLatin1String("Fixed_txt0/")))
            itemReads.append(read);
    }
    QCOMPARE(itemReads, reads);
}

void TestTextItem::bold_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("bold");
    QTest::newRow("1") << "1"
                       << "" << true;
    QTest::newRow("-1") << "-1"
                        << "" << true;
    QTest::newRow("true") << "true"
                          << "" << true;
    QTest::newRow("True") << "True"
                          << "" << true;
    QTest::newRow("TRUE") << "TRUE"
                          << "" << true;
    QTest::newRow("0") << "0"
                       << "" << false;
    QTest::newRow("False") << "False"
                           << "" << false;
    // White space around the value, as for every Boolean conversion.
    QTest::newRow("ideographic space")
        << QString(QStringLiteral("True") + QChar(0x3000)) << "" << true;
    QTest::newRow("carriage return") << "True\r"
                                     << "" << true;
    QTest::newRow("huge") << "1e400"
                          << "100" << false;
    QTest::newRow("yes") << "yes"
                         << "100" << false;
    QTest::newRow("empty") << ""
                           << "100" << false;
}

void TestTextItem::bold()
{
    QFETCH(QString, value);
    QFETCH(QString, error);
    QFETCH(bool, bold);
    auto keys = textKeys();
    keys["FONTBOLD"] = value;
    setUpItem(keys);
    m_job->run();

    QCOMPARE(m_job->host.errCode, error);
    if (!error.isEmpty()) {
        QCOMPARE(m_job->host.raised, QStringList{error});
        QVERIFY(m_job->logLines("PrintText").isEmpty());
        QVERIFY(m_job->logLines("EndDocument").isEmpty());
        return;
    }
    QCOMPARE(m_job->surface.drawings().size(), 1);
    QCOMPARE(m_job->surface.drawings().at(0).state.fontBold, bold);
}

void TestTextItem::fractionalFontSize()
{
    auto keys = textKeys();
    keys["FontSize"] = "10.5";
    setUpItem(keys);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->logLines("FontSize="), QStringList{"FontSize=10.5"});
    QCOMPARE(m_job->surface.drawings().at(0).state.fontSize, 10.5f);
}

void TestTextItem::failingStepKeepsEarlierSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("applied");
    QTest::newRow("FONTBOLD missing") << "FONTBOLD" << QString() << 0;
    QTest::newRow("FontItalic bad") << "FontItalic"
                                    << "maybe" << 1;
    QTest::newRow("FONTSTRIKE missing") << "FONTSTRIKE" << QString() << 2;
    QTest::newRow("FillColor bad") << "FillColor"
                                   << "red" << 3;
    QTest::newRow("FontUnderline missing") << "FontUnderline" << QString() << 4;
    QTest::newRow("FontSize comma") << "FontSize"
                                    << "10,5" << 6;
    QTest::newRow("XXXX missing") << "XXXX" << QString() << 7;
    QTest::newRow("YYYY bad") << "YYYY"
                              << "top" << 8;
}

void TestTextItem::failingStepKeepsEarlierSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, applied);
    auto keys = textKeys();
    if (value.isNull())
        keys.remove(key);
    else
        keys[key] = value;
    setUpItem(keys);
    m_job->run();

    QCOMPARE(m_job->host.raised, QStringList{"100"});
    QCOMPARE(m_job->host.errCode, QString("100"));
    // The settings before the failing step were applied; nothing after it, and no end.
    QCOMPARE(m_job->drawnLog(), textItemLog(QStringLiteral("Hello")).mid(0, applied));
    QVERIFY(m_job->surface.documentOpen());
    // The job stops at the failing key.
    QCOMPARE(m_job->host.reads.last(), QStringLiteral("Fixed_txt0/") + key);
}

void TestTextItem::missingFontNameIsEmpty()
{
    auto keys = textKeys();
    keys.remove("FontName");
    setUpItem(keys);
    m_job->run();
    QCOMPARE(m_job->host.errCode, QString());
    QCOMPARE(m_job->logLines("FontName"), QStringList{"FontName="});
    QCOMPARE(m_job->logLines("PrintText"), QStringList{"PrintText=Hello"});
}

void TestTextItem::settingsCarryOverToNextItem()
{
    // The surface keeps what an item set; a following item only sets its own keys.
    auto keys = textKeys();
    keys["FONTBOLD"] = "True";
    keys["FontSize"] = "14";
    setUpItem(keys);
    m_job->host.layout["Fixed_txt1"] = textKeys(QStringLiteral("100"), QStringLiteral("600"));
    m_job->host.layout["Fixed_txt1"]["Value"] = "Second";
    m_job->host.layout["Fixed_txt1"]["Print"] = "True";
    m_job->run();
    const auto& drawings = m_job->surface.drawings();
    QCOMPARE(drawings.size(), 2);
    QVERIFY(drawings.at(0).state.fontBold);
    QCOMPARE(drawings.at(0).state.fontSize, 14.0f);
    QVERIFY(!drawings.at(1).state.fontBold);
    QCOMPARE(drawings.at(1).state.fontSize, 10.0f);
}

QTEST_GUILESS_MAIN(TestTextItem)
#include "tst_textitem.moc"
