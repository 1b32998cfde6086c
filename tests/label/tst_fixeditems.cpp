#include "label/FixedItems.h"
#include "tests/label/LabelJobFixture.h"

#include <QImage>
#include <QtTest>

using namespace kvl::test;

namespace
{

QMap<QString, QString> fixedText(const QString& value, const QString& print = "True",
                                 const QString& y = "200")
{
    auto keys = textKeys(QStringLiteral("100"), y);
    keys["Value"] = value;
    keys["Print"] = print;
    return keys;
}

QMap<QString, QString> image(const QString& file, const QString& print = "True")
{
    return {{"Print", print}, {"Value", file},  {"XXXX", "250"},
            {"YYYY", "300"},  {"WWWW", "1440"}, {"HHHH", "1440"}};
}

void writePng(const TestFolder& folder, const QString& name, int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(picture.save(&buffer, "PNG"));
    folder.write(name, bytes);
}

} // namespace

class TestFixedItems : public QObject
{
    Q_OBJECT
private slots:
    void fixedTextReadSequence();
    void fixedTextSkips_data();
    void fixedTextSkips();
    void fixedTextGapsAndRange();
    void groupSwitchOff();

    void imageStretchedToRectangle();
    void imageReadSequence();
    void imageSkips_data();
    void imageSkips();
    void imageFailures_data();
    void imageFailures();
    void picturePath_data();
    void picturePath();
    void pictureInOtherLetterCase_data();
    void pictureInOtherLetterCase();

    void changeableTextsTryEveryField();
    void changeableTextSkips();
    void changeableTextsEmptyRecord();
};

void TestFixedItems::fixedTextReadSequence()
{
    LabelJob job;
    job.host.layout["FixdTxt_Print"]["Value"] = "True";
    job.host.layout["Fixed_txt0"] = fixedText("Model");
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), textItemLog("Model"));
    QStringList keys{"Value", "Print"};
    for (const QString& read : textItemReads("Fixed_txt0"))
        keys.append(read.section('/', 1));
    keys.append("Value");
    QCOMPARE(job.readsOf("Fixed_txt0"), keys);
}

void TestFixedItems::fixedTextSkips_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("print");
    QTest::addColumn<QStringList>("reads");
    QTest::newRow("empty value, print on") << ""
                                           << "True" << QStringList{"Value"};
    QTest::newRow("print off") << "Text"
                               << "False" << QStringList{"Value", "Print"};
    QTest::newRow("print 1") << "Text"
                             << "1" << QStringList{"Value", "Print"};
    QTest::newRow("print missing") << "Text" << QString() << QStringList{"Value", "Print"};
}

void TestFixedItems::fixedTextSkips()
{
    QFETCH(QString, value);
    QFETCH(QString, print);
    QFETCH(QStringList, reads);
    LabelJob job;
    job.host.layout["FixdTxt_Print"]["Value"] = "True";
    job.host.layout["Fixed_txt0"] = fixedText(value, print);
    if (print.isNull())
        job.host.layout["Fixed_txt0"].remove("Print");
    // Keys that would fail the job if they were read.
    job.host.layout["Fixed_txt0"]["FONTBOLD"] = "yes";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), QStringList());
    QCOMPARE(job.readsOf("Fixed_txt0"), reads);
}

void TestFixedItems::fixedTextGapsAndRange()
{
    LabelJob job;
    job.host.layout["FixdTxt_Print"]["Value"] = "True";
    job.host.layout["Fixed_txt7"] = fixedText("Seven", "True", "700");
    job.host.layout["Fixed_txt100"] = fixedText("Hundred", "True", "1000");
    job.host.layout["Fixed_txt101"] = fixedText("Beyond", "True", "1010");
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.logLines("PrintText"), (QStringList{"PrintText=Seven", "PrintText=Hundred"}));
    QCOMPARE(job.readsOf("Fixed_txt0"), QStringList{"Value"});
    QCOMPARE(job.readsOf("Fixed_txt99"), QStringList{"Value"});
    QVERIFY(job.readsOf("Fixed_txt101").isEmpty());
}

void TestFixedItems::groupSwitchOff()
{
    LabelJob job;
    job.host.layout["FixdTxt_Print"]["Value"] = "1";
    job.host.layout["Fixed_txt0"] = fixedText("Model");
    job.host.layout["Fixed_Image_Print"]["Value"] = "";
    job.host.layout["Fixed_Img0"] = image("missing.png");
    job.host.layout["ChangeTxt_Print"]["Value"] = "yes";
    job.host.layout["Chg_txt0"] = fixedText("x");
    job.modelFields = QStringList{"M1"};
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), QStringList());
    QVERIFY(job.readsOf("Fixed_txt0").isEmpty());
    QVERIFY(job.readsOf("Fixed_Img0").isEmpty());
    QVERIFY(job.readsOf("Chg_txt0").isEmpty());
}

void TestFixedItems::imageStretchedToRectangle()
{
    LabelJob job;
    writePng(job.host.testFolder(), "logo.png", 100, 50);
    job.host.layout["Fixed_Image_Print"]["Value"] = "True";
    job.host.layout["Fixed_Img3"] = image("logo.png");
    job.run();
    QCOMPARE(job.host.errCode, QString());
    const QString path = job.host.folder() + "/logo.png";
    QCOMPARE(job.drawnLog(),
             (QStringList{"LoadImageFile=" + path, "DrawPicture=" + path + ",250,300,1440,1440"}));
    // A picture of 100 by 50 pixels fills one square inch.
    const auto& drawing = job.surface.drawings().at(0);
    QCOMPARE(drawing.area, QRectF(250, 300, 1440, 1440));
}

void TestFixedItems::imageReadSequence()
{
    LabelJob job;
    writePng(job.host.testFolder(), "logo.png", 4, 4);
    job.host.layout["Fixed_Image_Print"]["Value"] = "True";
    job.host.layout["Fixed_Img0"] = image("logo.png");
    job.run();
    QCOMPARE(job.readsOf("Fixed_Img0"),
             (QStringList{"Print", "Value", "Value", "XXXX", "YYYY", "WWWW", "HHHH"}));
}

void TestFixedItems::imageSkips_data()
{
    QTest::addColumn<QString>("print");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("reads");
    QTest::newRow("print off, file missing") << "False"
                                             << "missing.png" << QStringList{"Print"};
    QTest::newRow("print 1") << "1"
                             << "missing.png" << QStringList{"Print"};
    QTest::newRow("empty value") << "True"
                                 << "" << QStringList{"Print", "Value"};
}

void TestFixedItems::imageSkips()
{
    QFETCH(QString, print);
    QFETCH(QString, value);
    QFETCH(QStringList, reads);
    LabelJob job;
    job.host.layout["Fixed_Image_Print"]["Value"] = "True";
    job.host.layout["Fixed_Img0"] = image(value, print);
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.drawnLog(), QStringList());
    QCOMPARE(job.readsOf("Fixed_Img0"), reads);
}

void TestFixedItems::imageFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("lastRead");
    QTest::newRow("missing file") << "missing.png"
                                  << "XXXX"
                                  << ""
                                  << "Value";
    QTest::newRow("not a picture") << "notes.png"
                                   << ""
                                   << ""
                                   << "Value";
    QTest::newRow("XXXX missing") << "logo.png"
                                  << "XXXX"
                                  << ""
                                  << "XXXX";
    QTest::newRow("YYYY bad") << "logo.png"
                              << "YYYY"
                              << "1,5"
                              << "YYYY";
    QTest::newRow("WWWW missing") << "logo.png"
                                  << "WWWW"
                                  << ""
                                  << "HHHH";
    QTest::newRow("HHHH bad") << "logo.png"
                              << "HHHH"
                              << "tall"
                              << "HHHH";
}

void TestFixedItems::imageFailures()
{
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, lastRead);
    LabelJob job;
    writePng(job.host.testFolder(), "logo.png", 4, 4);
    job.host.testFolder().write("notes.png", "not a picture");
    job.host.layout["Fixed_Image_Print"]["Value"] = "True";
    job.host.layout["Fixed_Img0"] = image(file);
    if (!key.isEmpty())
        job.host.layout["Fixed_Img0"][key] = value;
    job.run();
    QCOMPARE(job.host.raised, QStringList{"100"});
    QVERIFY(job.logLines("DrawPicture").isEmpty());
    QVERIFY(job.logLines("EndDocument").isEmpty());
    // A missing file is found before the rectangle is read.
    QCOMPARE(job.readsOf("Fixed_Img0").last(), lastRead);
}

void TestFixedItems::picturePath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("file name") << "logo.png"
                               << "/line/logo.png";
    QTest::newRow("backslashes") << "pics\\maker\\logo.png"
                                 << "/line/pics/maker/logo.png";
    QTest::newRow("slashes") << "pics/logo.png"
                             << "/line/pics/logo.png";
}

void TestFixedItems::picturePath()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(kvl::label::picturePath("/line", name), path);
}

void TestFixedItems::pictureInOtherLetterCase_data()
{
    QTest::addColumn<QStringList>("files"); // the pictures in the folder, paths with "/"
    QTest::addColumn<QString>("value");     // the item's Value
    QTest::addColumn<QString>("loaded");    // the file drawn; empty: the job fails
    QTest::newRow("name in the layout in other case") << QStringList{"logo.png"} << "Logo.PNG"
                                                      << "logo.png";
    QTest::newRow("file in other case, copied from Windows")
        << QStringList{"LOGO.PNG"} << "logo.png"
        << "LOGO.PNG";
    QTest::newRow("folders and file in other case")
        << QStringList{"Pics/Maker/logo.PNG"} << "pics\\MAKER\\Logo.png"
        << "Pics/Maker/logo.PNG";
    QTest::newRow("the exact name wins") << QStringList{"LOGO.PNG", "logo.png"} << "logo.png"
                                         << "logo.png";
    QTest::newRow("two in other case: neither chosen")
        << QStringList{"LOGO.PNG", "Logo.png"} << "logo.png"
        << "";
    QTest::newRow("other letters keep their name") << QStringList{"logo-x.png"} << "logo_x.png"
                                                   << "";
}

void TestFixedItems::pictureInOtherLetterCase()
{
    QFETCH(QStringList, files);
    QFETCH(QString, value);
    QFETCH(QString, loaded);
    LabelJob job;
    for (const QString& file : files) {
        QVERIFY(QDir(job.host.folder()).mkpath(QFileInfo(file).path()));
        writePng(job.host.testFolder(), file, 4, 4);
    }
    job.host.layout["Fixed_Image_Print"]["Value"] = "True";
    job.host.layout["Fixed_Img0"] = image(value);
    job.run();
    if (loaded.isEmpty()) {
        QCOMPARE(job.host.raised, QStringList{"100"});
        QVERIFY(job.logLines("DrawPicture").isEmpty());
        return;
    }
    QCOMPARE(job.host.raised, QStringList());
    const QString path = job.host.folder() + QLatin1Char('/') + loaded;
    QCOMPARE(job.logLines("DrawPicture"),
             QStringList{"DrawPicture=" + path + ",250,300,1440,1440"});
}

void TestFixedItems::changeableTextsTryEveryField()
{
    LabelJob job;
    job.host.layout["ChangeTxt_Print"]["Value"] = "True";
    job.modelFields =
        QStringList{"KS-400M", "400", "41.2", "9.71", "49.6", "10.25", "1500", "Mono", "22.5"};
    for (int n = 0; n <= 9; ++n) {
        job.host.layout[QString("Chg_txt%1").arg(n)] = textKeys("100", QString::number(n * 300));
        job.host.layout[QString("Chg_txt%1").arg(n)]["Print"] = "True";
    }
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QStringList printed;
    for (const QString& field : job.modelFields)
        printed.append("PrintText=" + field);
    QCOMPARE(job.logLines("PrintText"), printed);
    QStringList keys{"Print"};
    for (const QString& read : textItemReads("Chg_txt8"))
        keys.append(read.section('/', 1));
    QCOMPARE(job.readsOf("Chg_txt8"), keys);
    QVERIFY(job.readsOf("Chg_txt9").isEmpty());
}

void TestFixedItems::changeableTextSkips()
{
    LabelJob job;
    job.host.layout["ChangeTxt_Print"]["Value"] = "True";
    job.modelFields = QStringList{"", "400", "41.2"};
    job.host.layout["Chg_txt0"] = textKeys();
    job.host.layout["Chg_txt0"]["Print"] = "True";
    job.host.layout["Chg_txt1"] = textKeys();
    job.host.layout["Chg_txt1"]["Print"] = "False";
    job.host.layout["Chg_txt2"] = textKeys();
    job.host.layout["Chg_txt2"]["Print"] = "TRUE";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QCOMPARE(job.logLines("PrintText"), QStringList{"PrintText=41.2"});
    // An empty field is not even looked up; a switched-off item reads only its switch.
    QVERIFY(job.readsOf("Chg_txt0").isEmpty());
    QCOMPARE(job.readsOf("Chg_txt1"), QStringList{"Print"});
}

void TestFixedItems::changeableTextsEmptyRecord()
{
    LabelJob job;
    job.host.layout["ChangeTxt_Print"]["Value"] = "True";
    job.host.layout["Chg_txt0"] = textKeys();
    job.host.layout["Chg_txt0"]["Print"] = "True";
    job.run();
    QCOMPARE(job.host.errCode, QString());
    QVERIFY(job.readsOf("Chg_txt0").isEmpty());
    QCOMPARE(job.drawnLog(), QStringList());
}

QTEST_GUILESS_MAIN(TestFixedItems)
#include "tst_fixeditems.moc"
