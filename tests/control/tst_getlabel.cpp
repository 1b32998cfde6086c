// The label request from the host's side: database look-up, print job, answers and codes.

#include "database/Connection.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "serial/SerialPort.h"
#include "settings/IniFile.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/MasterTable.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/RecordingSurface.h"

#include <QtTest>

#include <sys/stat.h>

using namespace kvl;
using namespace kvl::test;

namespace
{

// Nine values in the order of the CSV header. The rows go through the import as text or are split
// at the commas and inserted directly, so a value must not contain a comma itself. Both models are
// in upper case, which the look-ups in lower case depend on.
const QStringList exampleRows = {
    QStringLiteral("KM-450M-144H,450,41.2,10.92,49.5,11.58,1500,IEC 61215,24.5"),
    QStringLiteral("KM-500M-132H,500,38.2,13.09,45.6,13.93,1500,IEC 61730,26.8"),
};

// Frame border plus the model name as a changeable text.
const QByteArray layout =
    "[Fixed_Line]\nValue=True\n[Outside_LinePrint]\nValue=True\n" + modelNameTexts();

// Builds serial sections with a printer section of the caller's choice, for tests of the status
// check.
QByteArray printerSection(const QByteArray& body)
{
    // Later sections of the same name are never read, so the quiet one is replaced whole.
    QByteArray quiet = quietSerialSections();
    // Cuts from "[PRINTER]" to the end, which works because that section is the last of the quiet
    // ones; the port map and the scanner's section stay.
    quiet.truncate(quiet.indexOf("[PRINTER]"));
    return quiet + "[PRINTER]\n" + body;
}

} // namespace

// Drives the control through its public calls, as a host does. Where a label is requested, the
// folder is filled first, then the control gets its recording surface and its path, then a
// listener for codes if the test needs one, and GetLabel comes last. Results are read from the
// answer, the codes, the recorded page and the state of the database objects.
class TestGetLabel : public QObject
{
    Q_OBJECT

private slots:
    // The layouts ask for Arial; the substitution lets them draw where that font is not installed.
    void init()
    {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("database"); // none, garbage, folder, models, windows copy
        QTest::addColumn<QByteArray>("ini");   // empty: no info.ini
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("codes");
        // Documents that were ended on the surface. This is separate from the answer, since a
        // label can be printed and the request still end in NG.
        QTest::addColumn<int>("sent");

        const QByteArray good = quietSerialSections() + layout;
        QTest::newRow("database file missing") << "none" << good << "KM-450M-144H"
                                               << "NG" << QStringList{"11"} << 0;
        // A directory does not pass the existence test, so the outcome is the same as for a
        // missing file.
        QTest::newRow("a folder under the database's name") << "folder" << good << "KM-450M-144H"
                                                            << "NG" << QStringList{"11"} << 0;
        // The control looks for both files by name, so on a file system that tells letter case
        // apart it has to find them in another spelling.
        QTest::newRow("names in upper case, copied from Windows")
            << "windows copy" << good << "KM-450M-144H"
            << "OK" << QStringList{} << 1;
        // The same code as for a missing record, but with an empty answer instead of NG: a host
        // that looks at the code alone cannot tell the two apart.
        QTest::newRow("database cannot be opened") << "garbage" << good << "KM-450M-144H"
                                                   << "" << QStringList{"16"} << 0;
        QTest::newRow("no record for the model") << "models" << good << "KM-999"
                                                 << "NG" << QStringList{"16"} << 0;
        QTest::newRow("label printed") << "models" << good << "KM-450M-144H"
                                       << "OK" << QStringList{} << 1;
        QTest::newRow("model compared without letter case") << "models" << good << "km-450m-144h"
                                                            << "OK" << QStringList{} << 1;
        // The empty array stands for no file at all. The code is reported twice for the one
        // failure, as are the 100s further down.
        QTest::newRow("info.ini missing") << "models" << QByteArray() << "KM-450M-144H"
                                          << "NG" << QStringList{"12", "12"} << 0;
        // "large" is not ini text but a marker that outcomes() replaces with an oversized file.
        QTest::newRow("info.ini over the size the reader reads")
            << "models" << QByteArray("large") << "KM-450M-144H"
            << "NG" << QStringList{"12", "12"} << 0;
        // The columns of this table tell letter case apart, so the look-up itself has to ignore
        // case and cannot leave that to the database.
        QTest::newRow("model file made by another tool, model in other case")
            << "no collation" << good << "km-450m-144h"
            << "OK" << QStringList{} << 1;
        // The data is found and drawing begins, but the faulty text stops the job before the
        // document is ended, so nothing is sent.
        QTest::newRow("failure while printing")
            << "models" << good + failingFixedText() << "KM-450M-144H"
            << "NG" << QStringList{"100", "100"} << 0;
        // A check that cannot be carried out does not hold the label back: one document is sent,
        // yet the host gets NG. Compare the printer conditions below, where the check succeeds,
        // finds a fault and prints nothing.
        QTest::newRow("status check fails: STATUS_CHK missing, label still printed")
            << "models"
            << printerSection("PORT=COM1\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n") + layout
            << "KM-450M-144H"
            << "NG" << QStringList{"10", "10"} << 1;
        // Here the check is on but its port cannot be used. That adds 14 to the codes and still
        // lets the label through.
        QTest::newRow("status check fails: printer port does not exist")
            << "models"
            << printerSection("STATUS_CHK=True\nPORT=COM200\nBAUD=9600\nPARITY=N\n"
                              "DATABITS=8\nSTOPBITS=1\n") +
                   layout
            << "KM-450M-144H"
            << "NG" << QStringList{"10", "14", "14"} << 1;
        // Put into the SQL text as it stands, this model would make the condition true for every
        // record and print the first one. Code 16 and no document show that it is compared as a
        // plain value.
        QTest::newRow("quote in the model cannot widen the look-up")
            << "models" << good << "x' OR '1'='1"
            << "NG" << QStringList{"16"} << 0;
    }

    void outcomes()
    {
        QFETCH(QString, database);
        QFETCH(QByteArray, ini);
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QStringList, codes);
        QFETCH(int, sent);

        LineFolder line;
        // The Windows copy starts as a normal database and is renamed further down. "none" matches
        // no branch, so its folder stays without a database.
        if (database == QLatin1String("models") || database == QLatin1String("windows copy"))
            line.writeDatabase(exampleRows);
        else if (database == QLatin1String("garbage"))
            line.folder.write(QStringLiteral("Korvel_DB.mdb"), QByteArray(4096, '\x5a'));
        else if (database == QLatin1String("folder"))
            QVERIFY(QDir(line.folder.path()).mkdir(QStringLiteral("Korvel_DB.mdb")));
        if (database == QLatin1String("no collation")) {
            // Its columns compare with letter case; the example's rows, models in upper case.
            const QString file = line.folder.file(QStringLiteral("Korvel_DB.mdb"));
            line.folder.write(QStringLiteral("Korvel_DB.mdb"), QByteArray());
            kvl::test::createPlainMasterTable(file);
            QList<QVariantList> values;
            // A string list turned into a list of variants: the values stay text, so "450" is
            // inserted as a string and not as a number.
            for (const QString& row : exampleRows)
                values << QVariant(row.split(QLatin1Char(','))).toList();
            kvl::test::insertRows(file, values);
        }
        if (ini == "large") {
            // Sparse: the layout, then zeros up to one byte over the cap.
            line.writeIni(quietSerialSections() + layout);
            // Growing the file leaves the valid layout at its start, so its size is the one reason
            // for the refusal. MaxIniFileBytes + 1 is the smallest size over the limit.
            QVERIFY(QFile::resize(line.folder.file(QStringLiteral("info.ini")),
                                  settings::MaxIniFileBytes + 1));
        } else if (!ini.isEmpty()) {
            line.writeIni(ini);
        }
        // Done after both files are written, because the writers above use the usual spelling.
        if (database == QLatin1String("windows copy")) {
            QVERIFY(QFile::rename(line.folder.file(QStringLiteral("Korvel_DB.mdb")),
                                  line.folder.file(QStringLiteral("KORVEL_DB.MDB"))));
            QVERIFY(QFile::rename(line.folder.file(QStringLiteral("info.ini")),
                                  line.folder.file(QStringLiteral("INFO.INI"))));
        }

        Korvel control;
        // The surface now belongs to the control, so paper may be read only while the control
        // exists.
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        // Attached after the path is set, so the code for the scanner line that cannot be opened
        // is not among the codes compared below.
        CodeRecorder recorder(control);

        QString serial = QStringLiteral("KM4502612000123"), glass, weight;
        qint16 qty = 1;
        const QString result = control.GetLabel(model, serial, qty, glass, weight);

        QCOMPARE(result, answer);
        QCOMPARE(recorder.codes, codes);
        QCOMPARE(paper.endedDocuments().size(), sent);
        // Every path past the existence test leaves the database objects closed.
        if (control.adoDs()) {
            QCOMPARE(control.adoDs()->State(), 0);
            QCOMPARE(control.adoRS()->State(), 0);
        }
    }

    void printerConditionsStopTheLabel_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QByteArray>("baud");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<int>("sent");
        QTest::newRow("printer fit")
            << QStringList{} << QByteArray("9600") << "OK" << QStringList{} << 1;
        // Two conditions found by one check arrive as one code, "5,9", raised once, and not as two
        // reports.
        QTest::newRow("paper and ribbon out")
            << QStringList{"--paper-out", "--ribbon-out"} << QByteArray("9600") << "NG"
            << QStringList{"5,9"} << 0;
        // The baud rate is changed in the settings, not at the simulator, so this row also covers
        // a difference between the two. It is joined with the open head into "1,8".
        QTest::newRow("baud differs and head open")
            << QStringList{"--head-up"} << QByteArray("19200") << "NG" << QStringList{"1,8"} << 0;
    }

    // The status check against the printer simulator on its pseudo-terminal.
    void printerConditionsStopTheLabel()
    {
        QFETCH(QStringList, flags);
        QFETCH(QByteArray, baud);
        QFETCH(QString, answer);
        QFETCH(QStringList, codes);
        QFETCH(int, sent);
        // Made first, because its device name goes into the settings, and destroyed last, after
        // the control that talks to it.
        PrinterSim printer(flags);
        QVERIFY2(!printer.device().isEmpty(), "the printer simulator did not start");

        LineFolder line;
        line.writeDatabase(exampleRows);
        QByteArray ini = printerSection("STATUS_CHK=True\nPORT=COM1\nBAUD=" + baud +
                                        "\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n") +
                         layout;
        // Adds COM1 to the port map ahead of the scanner's entry, so the port named in the printer
        // section leads to the simulator's terminal.
        ini.replace("[PortMap]\n", "[PortMap]\nCOM1=" + printer.device().toUtf8() + "\n");
        line.writeIni(ini);

        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), answer);
        QCOMPARE(recorder.codes, codes);
        QCOMPARE(paper.endedDocuments().size(), sent);
        // Nothing is begun for a printer that cannot print.
        if (sent == 0)
            QVERIFY(!paper.log().contains(QStringLiteral("BeginDocument")));
        // The printer line stays open for the next label.
        QVERIFY(control.Printer_Comm().PortOpen());
    }

    void printsTheFoundRecordsValues()
    {
        LineFolder line;
        // Two records of one model, in a file made before the unique index: the first of the
        // result is printed.
        line.writeDatabase({exampleRows[0]});
        // The index has to go before the second row is inserted, since a unique index would refuse
        // a model that is already there.
        dropModelIndex(line.folder.file(QStringLiteral("Korvel_DB.mdb")));
        // Written past the import, which checks for duplicates. The 999 in place of 450 shows in
        // the log which of the two records was used.
        line.insertRow({"KM-450M-144H", "999", "1", "1", "1", "1", "1", "second", "1"});
        line.writeIni(quietSerialSections() + layout);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());

        QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
        qint16 qty = 3;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        QVERIFY(paper.log().contains(QStringLiteral("PrintText=KM-450M-144H")));
        // The second changeable text shows the value after the model, so 450 must appear and 999
        // must not.
        QVERIFY(paper.log().contains(QStringLiteral("PrintText=450")));
        QVERIFY(!paper.log().contains(QStringLiteral("PrintText=999")));
        // Three copies are one document with a copy count of 3, not three documents. With no
        // document at all, value(0) gives a default entry instead of reading past the end of the
        // list.
        QCOMPARE(paper.endedDocuments().value(0).copies, qint16(3));
    }

    // A picture path that names a FIFO fails the label at once instead of waiting for a
    // writer.
    void pictureThatIsNoRegularFileFailsTheLabel()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout +
                      "[Fixed_Image_Print]\nValue=True\n"
                      "[Fixed_Img0]\nPrint=True\nValue=logo.png\nXXXX=250\nYYYY=300\n"
                      "WWWW=1440\nHHHH=1440\n");
        // Opening a FIFO for reading waits until someone opens it for writing, and nobody does
        // here, so a control that simply opened the picture would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(line.folder.file(QStringLiteral("logo.png"))), 0600),
                 0);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("NG"));
        // The same pair of codes as for a text that fails while drawing: the host cannot tell from
        // them that a picture was the cause.
        QCOMPARE(recorder.codes, (QStringList{"100", "100"}));
        QCOMPARE(paper.endedDocuments().size(), 0);
    }

    void handlerAssignmentChangesTheCode()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout + failingFixedText());
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        QStringList seen;
        // The code arrives by reference, so the handler can overwrite it for the sender. Only
        // "100" is replaced; the "777" of the second report passes unchanged.
        connect(&control, &Korvel::OnErrNumber, &control, [&seen](QString& code) {
            seen << code;
            if (code == QLatin1String("100"))
                code = QStringLiteral("777");
        });
        QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
        qint16 qty = 1;
        // The handler changes the code, not the answer: the request still ends in NG.
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("NG"));
        // The argument is the control's own code: the second report carries the assignment.
        QCOMPARE(seen, (QStringList{"100", "777"}));
    }

    void handlerMayDropTheDatabaseObjects()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout);
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        // The handler runs in the middle of GetLabel and takes away the objects that call has been
        // working with. After the signal, GetLabel must therefore not count on the connection or
        // the recordset still being there.
        connect(&control, &Korvel::OnErrNumber, &control, [&control](QString&) {
            control.setAdoDs(nullptr);
            control.setAdoRS(nullptr);
        });
        // A model without a record raises a code after the database has been opened, which is when
        // the handler does its work.
        QString model = QStringLiteral("KM-NONE"), serial, glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("NG"));
        // Absent objects are made afresh at the next use.
        model = QStringLiteral("KM-450M-144H");
        // With the handler gone, nothing removes the new objects while the second request uses
        // them.
        disconnect(&control, &Korvel::OnErrNumber, nullptr, nullptr);
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
    }

    void nullColumnFailsTowardTheHost()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout);
        const QVariant null;
        // Nine values: the model, 400 and seven nulls. The record is found, so the failure comes
        // from reading a column and not from the look-up.
        line.insertRow({"KM-NULL", "400", null, null, null, null, null, null, null});

        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        QString model = QStringLiteral("KM-NULL"), serial, glass, weight;
        qint16 qty = 1;
        // The exception passes through GetLabel to the host and no code is raised, so a host that
        // listens for codes alone would not notice it.
        QVERIFY_THROWS_EXCEPTION(NullFieldError,
                                 control.GetLabel(model, serial, qty, glass, weight));
        QVERIFY(recorder.codes.isEmpty());
        // The exception leaves before the connection is closed, so it is still open here. The next
        // request has to cope with that, and closes it.
        QCOMPARE(control.adoDs()->State(), 1);

        // The control stays usable for the next module.
        model = QStringLiteral("KM-450M-144H");
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        QCOMPARE(control.adoDs()->State(), 0);
    }

    void consumesTheHostsGlassIds()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        // This layout has places for two glass IDs, GlassID_0 and GlassID_1, while the host passes
        // three.
        line.writeIni(quietSerialSections() +
                      "[GlassID_Print]\nValue=True\n"
                      "[GlassID_0]\nFONTBOLD=0\nFontItalic=0\nFONTSTRIKE=0\nFillColor=0\n"
                      "FontUnderline=0\nFontName=Arial\nFontSize=8\nXXXX=300\nYYYY=6200\n"
                      "[GlassID_1]\nFONTBOLD=0\nFontItalic=0\nFONTSTRIKE=0\nFillColor=0\n"
                      "FontUnderline=0\nFontName=Arial\nFontSize=8\nXXXX=300\nYYYY=6400\n");
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        QString model = QStringLiteral("KM-450M-144H"), serial;
        QString glass = QStringLiteral("GA01;GB02;GC03"), weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        // GA01 and GB02 are taken for the two places and removed from the host's own string, which
        // leaves "GC03" for the next label. The argument is thus both input and output, and a host
        // has to pass a variable it can spare.
        QCOMPARE(glass, QStringLiteral("GC03"));
    }

    void hostsOwnConnectionIsClosedByGetLabel()
    {
        LineFolder line;
        line.writeDatabase(exampleRows);
        line.writeIni(quietSerialSections() + layout);
        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());

        QVariant path = line.folder.file(QStringLiteral("Korvel_DB.mdb"));
        QString sql = QStringLiteral("select * from Master");
        control.ADOconn(path, sql);
        // Both example rows are there, so the host's connection and recordset are really in use
        // when the label is requested.
        QCOMPARE(control.adoRS()->RecordCount(), 2);
        // Kept before the request, so that the check at the end looks at this connection and not
        // at one the control may have put in its place.
        const auto hostsConnection = control.adoDs();

        QString model = QStringLiteral("KM-500M-132H"), serial, glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
        // The request closes the connection although the host opened it, so a host must open it
        // again before using it further.
        QCOMPARE(hostsConnection->State(), 0);
    }

    void adoconnFailures_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("connectionState");
        // Both failures give code 16 and differ in what stays open: without the file no connection
        // is made, while with a missing table the connection stands and only the recordset fails.
        QTest::newRow("file missing") << false << "select * from Master" << 0;
        QTest::newRow("table missing") << true << "select * from NoSuchTable" << 1;
    }

    void adoconnFailures()
    {
        QFETCH(bool, fileExists);
        QFETCH(QString, sql);
        QFETCH(int, connectionState);
        LineFolder line;
        if (fileExists)
            line.writeDatabase(exampleRows);
        Korvel control;
        // No path is set on this control: ADOconn works from the file it is given, so there are no
        // settings and no scanner code to keep apart.
        CodeRecorder recorder(control);
        QVariant path = line.folder.file(QStringLiteral("Korvel_DB.mdb"));
        control.ADOconn(path, sql);
        QCOMPARE(recorder.codes, QStringList{"16"});
        QCOMPARE(control.adoDs()->State(), connectionState);
        QCOMPARE(control.adoRS()->State(), 0);
        // A failed open must not leave a new empty database behind, or a later existence test
        // would find a file where there was none.
        QCOMPARE(QFileInfo::exists(path.toString()), fileExists);
    }
};

QTEST_MAIN(TestGetLabel)
#include "tst_getlabel.moc"
