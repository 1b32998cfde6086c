// The control under a host whose handlers let events run, print, call back into the control
// or drop its database objects.

#include "StatusReply.h"
#include "control/KorvelWaits.h"
#include "database/Connection.h"
#include "database/Recordset.h"
#include "serial/SerialPort.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/Pty.h"
#include "tests/support/RecordingSurface.h"
#include "tests/support/SqliteFile.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

const QStringList models = {
    QStringLiteral("KM-450M-144H,450,41.2,10.92,49.5,11.58,1500,IEC 61215,24.5"),
};

// The scanned serial as barcode: each label shows which scan it was printed for.
const QByteArray barcodeLayout = "[Barcode_Print]\nValue=True\n"
                                 "[Barcode_0]\nPrint=True\nFontName=Arial\nBarcode_Height=10\n"
                                 "XXXX=400\nYYYY=500\n"
                                 "[BarcodeTxt_0]\nFONTBOLD=0\nFontItalic=0\nFONTSTRIKE=0\n"
                                 "FillColor=0\nFontUnderline=0\nFontName=Arial\nFontSize=8\n"
                                 "XXXX=400\nYYYY=900\n";

// Scanner on COM3 and printer on COM1; an empty device leaves that line on a missing path.
QByteArray lineIni(const QString& scanner, const QString& printer, const QByteArray& statusCheck)
{
    const QByteArray none = "/nonexistent/tty";
    return "[PortMap]\nCOM3=" + (scanner.isEmpty() ? none : scanner.toUtf8()) +
           "\nCOM1=" + (printer.isEmpty() ? none : printer.toUtf8()) +
           "\n[Scanner]\nPORT=COM3\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n"
           "[PRINTER]\nSTATUS_CHK=" +
           statusCheck + "\nPORT=COM1\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n";
}

QByteArray fitReply()
{
    return serial::buildStatusReply(serial::PrinterStatus{}).toLatin1();
}

QStringList printedBarcodes(const label::RecordingSurface& paper)
{
    QStringList barcodes;
    for (const auto& document : paper.endedDocuments())
        for (const auto& drawing : document.drawings)
            if (drawing.call.startsWith(QLatin1String("PrintText=B{")))
                barcodes << drawing.call.mid(10);
    return barcodes;
}

// Korvel_DB.mdb that is a database but has no table Master.
void writeDatabaseWithoutMaster(const TestFolder& folder)
{
    withSqliteFile(folder.file(QStringLiteral("Korvel_DB.mdb")), [](QSqlDatabase& db) {
        if (!QSqlQuery(db).exec(QStringLiteral("create table Other (x TEXT)")))
            qFatal("cannot make the fixture database");
    });
}

} // namespace

class TestHostHandlers : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    }

    void scansDuringAYieldingHandlerComeNested_data()
    {
        QTest::addColumn<QByteArrayList>("during"); // written while the first event runs
        QTest::addColumn<QByteArray>("after");      // written just after it has returned
        QTest::addColumn<QStringList>("scans");
        QTest::addColumn<int>("deepest");
        const QStringList three = {"MOD1\r\n", "MOD2\r\n", "MOD3\r\n"};
        QTest::newRow("two scans, two writes")
            << QByteArrayList{"MOD2\r\n", "MOD3\r\n"} << QByteArray() << three << 2;
        QTest::newRow("two scans in one write")
            << QByteArrayList{"MOD2\r\nMOD3\r\n"} << QByteArray() << three << 2;
        QTest::newRow("line feed first") << QByteArrayList{"MOD2\n\rMOD3\n\r"} << QByteArray()
                                         << QStringList{"MOD1\r\n", "MOD2\n\r", "MOD3\n\r"} << 2;
        // The rest of the third waits, neither cut nor merged, for the handler's return.
        QTest::newRow("third scan completes after the handler")
            << QByteArrayList{"MOD2\r\nMO"} << QByteArray("D3\r\n") << three << 2;
    }

    // The handler of the first scan runs an event loop of its own (it waits for the glass ID,
    // say): what the scanner sends meanwhile reaches it nested, each scan as its own event.
    void scansDuringAYieldingHandlerComeNested()
    {
        QFETCH(QByteArrayList, during);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, scans);
        QFETCH(int, deepest);
        Pty scanner;
        LineFolder line;
        line.writeIni(lineIni(scanner.slavePath(), QString(), "False"));
        Korvel control;
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());
        QVERIFY(recorder.codes.isEmpty());

        QStringList seen;
        QStringList seenInsideTheFirst;
        QString firstAfterItsWait;
        int depth = 0;
        int deepestSeen = 0;
        connect(&control, &Korvel::OnScanData, &control, [&](QString& scan) {
            seen << scan;
            deepestSeen = std::max(deepestSeen, ++depth);
            if (seen.size() == 1) {
                QEventLoop loop;
                int at = 50;
                for (const QByteArray& piece : during) {
                    QTimer::singleShot(at, &loop, [&scanner, piece] { scanner.write(piece); });
                    at += 50;
                }
                QTimer::singleShot(at + 200, &loop, &QEventLoop::quit);
                loop.exec();
                seenInsideTheFirst = seen.mid(1);
                // The nested events left this event's text alone.
                firstAfterItsWait = scan;
                if (!after.isEmpty())
                    QTimer::singleShot(50, &control, [&scanner, after] { scanner.write(after); });
            }
            --depth;
        });
        scanner.write("MOD1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen, scans, 10000);
        QCOMPARE(deepestSeen, deepest);
        QCOMPARE(seenInsideTheFirst, after.isEmpty() ? scans.mid(1) : scans.mid(1, 1));
        QCOMPARE(firstAfterItsWait, scans.first());
        QTest::qWait(100);
        QCOMPARE(seen, scans);
    }

    // A scan that arrives while a label request waits for a slow printer is handed over once
    // the request has returned, never inside it, whoever made the request.
    void scanDuringALabelRequestFollowsIt_data()
    {
        QTest::addColumn<bool>("fromScanHandler");
        QTest::newRow("request from a button") << false;
        QTest::newRow("request from the scan handler") << true;
    }

    void scanDuringALabelRequestFollowsIt()
    {
        QFETCH(bool, fromScanHandler);
        PrinterSim printer({"--delay", "400"});
        QVERIFY2(!printer.device().isEmpty(), "the printer simulator did not start");
        Pty scanner;
        LineFolder line;
        line.writeDatabase(models);
        line.writeIni(lineIni(scanner.slavePath(), printer.device(), "True") + barcodeLayout);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());

        QStringList log;
        bool inRequest = false;
        const auto request = [&](const QString& serialText) {
            QString model = QStringLiteral("KM-450M-144H"), serial = serialText, glass, weight;
            qint16 qty = 1;
            log << "request " + serialText.trimmed();
            inRequest = true;
            // The scanner sends while the request waits for the printer's reply.
            if (serialText.startsWith(QLatin1String("MOD1")))
                QTimer::singleShot(100, &control, [&scanner] { scanner.write("MOD2\r\n"); });
            const QString answer = control.GetLabel(model, serial, qty, glass, weight);
            inRequest = false;
            log << "answer " + answer;
        };
        connect(&control, &Korvel::OnScanData, &control, [&](QString& scan) {
            log << QStringLiteral("scan %1%2")
                       .arg(scan.trimmed(), inRequest ? QStringLiteral(" inside") : QString());
            if (fromScanHandler)
                request(scan);
        });
        if (fromScanHandler)
            scanner.write("MOD1\r\n");
        else
            request(QStringLiteral("MOD1"));
        const QStringList expected = fromScanHandler
                                         ? QStringList{"scan MOD1", "request MOD1", "answer OK",
                                                       "scan MOD2", "request MOD2", "answer OK"}
                                         : QStringList{"request MOD1", "answer OK", "scan MOD2"};
        QTRY_COMPARE_WITH_TIMEOUT(log, expected, 20000);
        QCOMPARE(recorder.codes, QStringList());
        QCOMPARE(printedBarcodes(paper).size(), fromScanHandler ? 2 : 1);
    }

    // "Scan, then print": the handler prints each scan against a printer that answers the
    // status query one character after the other. A scan that arrives during the first label
    // gets its own label after it.
    void scanThenPrintGivesEveryScanItsLabelInOrder()
    {
        PrinterSim printer({"--pace", "9600", "--delay", "100"});
        QVERIFY2(!printer.device().isEmpty(), "the printer simulator did not start");
        Pty scanner;
        LineFolder line;
        line.writeDatabase(models);
        line.writeIni(lineIni(scanner.slavePath(), printer.device(), "True") + barcodeLayout);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());

        QStringList answers;
        connect(&control, &Korvel::OnScanData, &control, [&](QString& scan) {
            if (answers.isEmpty())
                QTimer::singleShot(20, &control, [&scanner] { scanner.write("MOD2\r\n"); });
            QString model = QStringLiteral("KM-450M-144H"), serial = scan, glass, weight;
            qint16 qty = 1;
            answers << control.GetLabel(model, serial, qty, glass, weight);
        });
        scanner.write("MOD1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 20000);
        QCOMPARE(answers, (QStringList{"OK", "OK"}));
        QCOMPARE(recorder.codes, QStringList());
        // The scan's line end stays out of the barcode.
        QCOMPARE(printedBarcodes(paper), (QStringList{"B{MOD1}B", "B{MOD2}B"}));
    }

    void nestedGetLabelIsRefused_data()
    {
        QTest::addColumn<bool>("answers"); // false: a silent printer
        QTest::newRow("silent printer") << false;
        QTest::newRow("paced printer") << true;
    }

    // A host button clicked while GetLabel waits for the printer: the second call on the same
    // control leaves the line and the running call alone.
    void nestedGetLabelIsRefused()
    {
        QFETCH(bool, answers);
        Pty printer;
        if (answers)
            printer.startResponder("~HS", fitReply(), Pty::Pacing{9600, 300});
        LineFolder line;
        line.writeDatabase(models);
        line.writeIni(lineIni(QString(), printer.slavePath(), "True") + barcodeLayout);
        Korvel control;
        // The silent printer's check ends in the wait: half a second holds the nested call.
        if (!answers)
            control::KorvelWaits::setReplyWait(control, {10000, std::chrono::microseconds{50}});
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);

        QString nestedAnswer;
        int nestedPrints = -1;
        QTimer::singleShot(50, &control, [&] {
            QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("NESTED");
            QString glass, weight;
            qint16 qty = 1;
            nestedAnswer = control.GetLabel(model, serial, qty, glass, weight);
            nestedPrints = int(paper.endedDocuments().size());
        });
        QString model = QStringLiteral("KM-450M-144H"), serial = QStringLiteral("OUTER");
        QString glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));

        QCOMPARE(nestedAnswer, QStringLiteral("NG"));
        QCOMPARE(nestedPrints, 0);
        QCOMPARE(recorder.codes, QStringList{"100"});
        QCOMPARE(control.lastFailure(), QStringLiteral("a label request is already running"));
        QCOMPARE(printedBarcodes(paper), QStringList{"B{OUTER}B"});
        // One query went out on the line, from the running call.
        if (answers) {
            QCOMPARE(printer.queriesSeen(), 1);
        } else {
            QCOMPARE(printer.read(200), QByteArray("~HS"));
        }
    }

    // A handler of the control's own codes that asks for a label is refused the same way; the
    // running call keeps its code.
    void getLabelFromTheErrorHandlerIsRefused()
    {
        LineFolder line;
        line.writeDatabase(models);
        line.writeIni(lineIni(QString(), QString(), "False") + barcodeLayout);
        Korvel control;
        label::RecordingSurface& paper = printOnRecording(control);
        control.setSetPath(line.folder.path());
        QStringList codes;
        QStringList nestedAnswers;
        connect(&control, &Korvel::OnErrNumber, &control, [&](QString& code) {
            codes << code;
            if (code != QLatin1String("16"))
                return;
            QString model = QStringLiteral("KM-450M-144H"), serial, glass, weight;
            qint16 qty = 1;
            nestedAnswers << control.GetLabel(model, serial, qty, glass, weight);
        });
        QString model = QStringLiteral("KM-NONE"), serial, glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("NG"));
        QCOMPARE(nestedAnswers, QStringList{"NG"});
        QCOMPARE(codes, (QStringList{"16", "100"}));
        QCOMPARE(paper.endedDocuments().size(), 0);

        // Once the call has returned, the next one is served.
        model = QStringLiteral("KM-450M-144H");
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), QStringLiteral("OK"));
    }

    void handlerDropsTheDatabaseObjects_data()
    {
        QTest::addColumn<QString>("database"); // none, models, garbage, no-master
        QTest::addColumn<QString>("printer");  // none, fit, paper-out
        QTest::addColumn<QByteArray>("ini");   // empty: no info.ini
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("action"); // what the handler does at every code

        struct Path {
            const char* name;
            QString database;
            QString printer;
            QByteArray ini;
            QString model;
            QString answer;
            QStringList codes;
        };
        const QByteArray quiet = lineIni(QString(), QString(), "False") + barcodeLayout;
        const QByteArray checked = lineIni(QString(), QStringLiteral("@PRINTER@"), "True");
        const QList<Path> paths = {
            {"database file missing", "none", "none", quiet, "KM-450M-144H", "NG", {"11"}},
            {"database is not a database", "garbage", "none", quiet, "KM-450M-144H", "", {"16"}},
            {"query rejected", "no-master", "none", quiet, "KM-450M-144H", "", {"16"}},
            {"no record", "models", "none", quiet, "KM-NONE", "NG", {"16"}},
            {"info.ini missing",
             "models",
             "none",
             QByteArray(),
             "KM-450M-144H",
             "NG",
             {"12", "12"}},
            {"failure while printing",
             "models",
             "none",
             quiet + failingFixedText(),
             "KM-450M-144H",
             "NG",
             {"100", "100"}},
            {"status check fails",
             "models",
             "none",
             lineIni(QString(), QString(), "maybe") + barcodeLayout,
             "KM-450M-144H",
             "NG",
             {"10", "10"}},
            {"printer port missing",
             "models",
             "none",
             lineIni(QString(), QString(), "True") + barcodeLayout,
             "KM-450M-144H",
             "NG",
             {"10", "14", "14"}},
            {"printer condition",
             "models",
             "paper-out",
             checked + barcodeLayout,
             "KM-450M-144H",
             "NG",
             {"5"}},
        };
        for (const char* action : {"drop both", "drop recordset", "replace both"})
            for (const Path& p : paths)
                QTest::addRow("%s, %s", p.name, action)
                    << p.database << p.printer << p.ini << p.model << p.answer << p.codes
                    << QString::fromLatin1(action);
    }

    // Whatever the host's handler does to adoDs and adoRS while a code is raised, the request
    // ends with its answer and codes, and the control serves the next one.
    void handlerDropsTheDatabaseObjects()
    {
        QFETCH(QString, database);
        QFETCH(QString, printer);
        QFETCH(QByteArray, ini);
        QFETCH(QString, model);
        QFETCH(QString, answer);
        QFETCH(QStringList, codes);
        QFETCH(QString, action);

        LineFolder line;
        if (database == QLatin1String("models"))
            line.writeDatabase(models);
        else if (database == QLatin1String("garbage"))
            line.folder.write(QStringLiteral("Korvel_DB.mdb"), QByteArray(4096, '\x5a'));
        else if (database == QLatin1String("no-master"))
            writeDatabaseWithoutMaster(line.folder);
        Pty printerLine;
        if (printer == QLatin1String("paper-out")) {
            serial::PrinterStatus status;
            status.paperOut = true;
            printerLine.startResponder("~HS", serial::buildStatusReply(status).toLatin1(), {});
        }
        if (!ini.isEmpty())
            line.writeIni(ini.replace("@PRINTER@", printerLine.slavePath().toUtf8()));

        Korvel control;
        printOnRecording(control);
        control.setSetPath(line.folder.path());
        QStringList seen;
        connect(&control, &Korvel::OnErrNumber, &control, [&](QString& code) {
            seen << code;
            if (action == QLatin1String("replace both")) {
                control.setAdoDs(std::make_shared<database::Connection>());
                control.setAdoRS(std::make_shared<database::Recordset>());
            } else {
                control.setAdoRS(nullptr);
                if (action == QLatin1String("drop both"))
                    control.setAdoDs(nullptr);
            }
        });
        QString serial = QStringLiteral("S1"), glass, weight;
        qint16 qty = 1;
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), answer);
        QCOMPARE(seen, codes);
        QVERIFY(!control.adoDs() || control.adoDs()->State() == 0);
        QVERIFY(!control.adoRS() || control.adoRS()->State() == 0);

        // Absent objects are made afresh at the next use.
        seen.clear();
        QCOMPARE(control.GetLabel(model, serial, qty, glass, weight), answer);
        QCOMPARE(seen, codes);
    }
};

QTEST_MAIN(TestHostHandlers)
#include "tst_hosthandlers.moc"
