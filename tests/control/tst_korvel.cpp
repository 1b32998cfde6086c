// The control object: folder, scanner line, scans, selected model, messages and termination.

#include "common/OperatorMessage.h"
#include "control/ProgramFolder.h"
#include "database/Connection.h"
#include "maintenance/Model_Manage.h"
#include "serial/QtSerialPort.h"
#include "serial/SerialPort.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/Pty.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

// COM3 and COM5 both lead to the same device, so a test can name either port and still reach its
// pseudo terminal. The default settings are read back from the port as "9600,N,8,1".
QByteArray scannerIni(const QString& device, const QByteArray& port = "COM3",
                      const QByteArray& settings = "BAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n")
{
    return "[PortMap]\nCOM3=" + device.toUtf8() + "\nCOM5=" + device.toUtf8() +
           "\n[Scanner]\nPORT=" + port + "\n" + settings;
}

// Runs f once the application shows a modal widget of type W, from the event loop; gives up
// with the context object.
template <typename W, typename F> void whenModal(QObject* context, F f)
{
    // A modal window blocks the call that opens it, so the reaction has to be set up beforehand
    // and run from that window's own event loop. As a child of the context the timer is deleted
    // with it, even if no such window ever came.
    auto* timer = new QTimer(context);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, f]() {
        // The cast gives null when no modal widget is shown or it is of another type. The timer
        // then simply tries again 20 ms later.
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            // Stopped before f runs, because f may let events through and must not be entered a
            // second time. deleteLater() is used since the timer is still inside its own signal.
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

} // namespace

// Tests of the control from the host's side. Pseudo terminals play the scanner, a CodeRecorder
// collects the codes raised, and timers play the operator while SetModel() waits. Each test makes
// a control of its own, so no state passes between them.
class TestKorvel : public QObject
{
    Q_OBJECT

private slots:
    void emptyFolderMeansTheProgramsFolder()
    {
        Korvel control;
        control.setSetPath(QString());
        QCOMPARE(control.SetPath(), control::programFolder());
        QCOMPARE(control.SetPath(), QCoreApplication::applicationDirPath());
    }

    void firstPutOpensTheScannerLineLaterPutsOnlyChangeTheFolder()
    {
        Pty scanner;
        LineFolder first, second;
        first.writeIni(scannerIni(scanner.slavePath()));
        Korvel control;
        // Connected before the folder is put, because the codes of a failed opening are raised
        // within that call.
        CodeRecorder recorder(control);
        control.setSetPath(first.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        // The text is put together from the four keys of the Scanner section: 9600, N, 8 and 1,
        // with parity in second place.
        QCOMPARE(control.Scanner_Comm().Settings(), QStringLiteral("9600,N,8,1"));

        // The second folder has no info.ini at all: nothing is read, nothing reported.
        control.setSetPath(second.folder.path());
        QCOMPARE(control.SetPath(), second.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        // The same empty folder given to a control without an open line raises 13, see
        // scannerLineFailures(). Here the open line is what keeps the put from reading anything.
        QVERIFY(recorder.codes.isEmpty());
    }

    void scannerLineFailures_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("opens");
        // The device's path is known only once the test has opened its Pty, so the rows carry this
        // mark and scannerLineFailures() puts the path in its place.
        const QByteArray device = "@PTY@";
        QTest::newRow("no info.ini") << QByteArray() << false;
        QTest::newRow("no section Scanner") << QByteArray("[PRINTER]\nPORT=COM1\n") << false;
        QTest::newRow("COM without a number")
            << scannerIni(QString::fromUtf8(device), "COM") << false;
        // Only the number at the end decides: ABC5 gives 5, and the port map leads COM5 to the
        // device. "COM" above has no number and fails.
        QTest::newRow("prefix not examined: ABC5 is port 5")
            << scannerIni(QString::fromUtf8(device), "ABC5") << true;
        // The port itself is valid here, but without the four keys there are no line settings to
        // open it with.
        QTest::newRow("empty line settings")
            << scannerIni(QString::fromUtf8(device), "COM3", "") << false;
        QTest::newRow("device missing") << scannerIni(QStringLiteral("/nonexistent/tty")) << false;
    }

    void scannerLineFailures()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, opens);
        Pty scanner;
        LineFolder line;
        if (!ini.isEmpty())
            line.writeIni(ini.replace("@PTY@", scanner.slavePath().toUtf8()));
        Korvel control;
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());
        QCOMPARE(control.Scanner_Comm().PortOpen(), opens);
        // A failure raises 13 exactly once, whatever its cause, and a line that opens raises
        // nothing.
        QCOMPARE(recorder.codes, opens ? QStringList() : QStringList{"13"});
        // The folder stays stored after a failure.
        QCOMPARE(control.SetPath(), line.folder.path());
    }

    // A put that fails does not use up the first one. The same folder, put again after its
    // info.ini has appeared, opens the line.
    void failedPutIsTriedAgainByTheNext()
    {
        Pty scanner;
        LineFolder line;
        Korvel control;
        CodeRecorder recorder(control);
        control.setSetPath(line.folder.path());
        QCOMPARE(recorder.codes, QStringList{"13"});
        line.writeIni(scannerIni(scanner.slavePath()));
        control.setSetPath(line.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        // Still the one code of the first put: the second raised none.
        QCOMPARE(recorder.codes, QStringList{"13"});
    }

    void scansReachTheHost_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("later"); // sent 100 ms after, within the same collection
        QTest::addColumn<QStringList>("scans");
        // The host gets the scan together with its line end, in the order in which the scanner
        // sent the two characters.
        QTest::newRow("one scan, line end included")
            << QByteArray("ABC123\r\n") << QByteArray() << QStringList{"ABC123\r\n"};
        QTest::newRow("line feed before carriage return")
            << QByteArray("KM450\n\r") << QByteArray() << QStringList{"KM450\n\r"};
        // Scans that come in one read are events of their own, in arrival order.
        QTest::newRow("two scans in one read")
            << QByteArray("A1\r\nB2\r\n") << QByteArray() << (QStringList{"A1\r\n", "B2\r\n"});
        QTest::newRow("three scans in one read, line ends of both orders")
            << QByteArray("A1\r\nB2\n\rC3\r\n") << QByteArray()
            << (QStringList{"A1\r\n", "B2\n\r", "C3\r\n"});
        QTest::newRow("a rest waits for its line end")
            << QByteArray("A1\r\nB") << QByteArray("2\r\n") << (QStringList{"A1\r\n", "B2\r\n"});
        // A line end with nothing before it is an event of its own, but its text is empty, without
        // the line end that other scans keep. Three events come from these bytes.
        QTest::newRow("bare line end between scans")
            << QByteArray("A1\r\n\r\nB2\r\n") << QByteArray()
            << (QStringList{"A1\r\n", "", "B2\r\n"});
        QTest::newRow("bare line end gives the empty text")
            << QByteArray("\r\n") << QByteArray() << QStringList{""};
        // The scanner's bytes are text as the settings reader decodes files.
        const QString hangul = QString::fromUtf8("모듈-힣01\r\n");
        QTest::newRow("UTF-8") << hangul.toUtf8() << QByteArray() << QStringList{hangul};
        // The second byte of the last character is 0x52, which alone would be the letter R, so
        // bytes must be taken in pairs. The literal is broken before 01 because a hex escape would
        // take those digits in.
        QTest::newRow("CP949") << QByteArray("\xb8\xf0\xb5\xe2-\xc6\x52"
                                             "01\r\n")
                               << QByteArray() << QStringList{hangul};
        // The first read ends after two of the three bytes of a character. They have to be held
        // back until the rest arrives, not decoded as a fault.
        QTest::newRow("UTF-8 character split across reads")
            << QByteArray("\xeb\xaa")
            << QByteArray("\xa8\xeb\x93\x88-\xed\x9e\xa3"
                          "01\r\n")
            << QStringList{hangul};
        // Here the break falls after the first byte of the second character, so the decoder must
        // keep a lone CP949 lead byte too.
        QTest::newRow("CP949 character split across reads") << QByteArray("\xb8\xf0\xb5")
                                                            << QByteArray("\xe2-\xc6\x52"
                                                                          "01\r\n")
                                                            << QStringList{hangul};
        // The byte 0xFF becomes U+FFFD, and the text around it is kept. Both literals are broken
        // before the B, which would otherwise be read as a hex digit.
        QTest::newRow("a byte that starts no character")
            << QByteArray("A\xff"
                          "B\r\n")
            << QByteArray()
            << QStringList{QString::fromUtf8("A\xef\xbf\xbd"
                                             "B\r\n")};
    }

    void scansReachTheHost()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, later);
        QFETCH(QStringList, scans);
        Pty scanner;
        LineFolder line;
        line.writeIni(scannerIni(scanner.slavePath()));
        Korvel control;
        control.setSetPath(line.folder.path());
        QStringList seen;
        connect(&control, &Korvel::OnScanData, &control, [&seen](QString& scan) { seen << scan; });
        scanner.write(sent);
        // Sent from a timer, since the port reads only while the event loop runs. The wait below
        // runs it, so the first part can be taken in before the second comes.
        if (!later.isEmpty())
            QTimer::singleShot(100, &control, [&scanner, later] { scanner.write(later); });
        QTRY_COMPARE_WITH_TIMEOUT(seen, scans, 5000);
        // The comparison above ends as soon as the list matches. The extra 100 ms would let a
        // surplus event show itself before the list is compared again.
        QTest::qWait(100);
        QCOMPARE(seen, scans);
    }

    void hostsAssignmentToTheScanIsDroppedAfterTheEvent()
    {
        Pty scanner;
        LineFolder line;
        line.writeIni(scannerIni(scanner.slavePath()));
        Korvel control;
        control.setSetPath(line.folder.path());
        QStringList seen;
        connect(&control, &Korvel::OnScanData, &control, [&seen](QString& scan) {
            seen << scan;
            scan = QStringLiteral("changed by the host");
        });
        scanner.write("S1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 5000);
        // The second scan is a bare line end on purpose. It must give the empty text, so anything
        // left over from the host's assignment would show.
        scanner.write("\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen, (QStringList{"S1\r\n", ""}), 5000);
    }

    void scannerPulledOutIsReopenedByTheNextPut()
    {
        LineFolder line;
        // The control lives outside the inner block, so it outlasts the first terminal and has to
        // notice the loss of its device by itself.
        Korvel control;
        {
            Pty scanner;
            line.writeIni(scannerIni(scanner.slavePath()));
            control.setSetPath(line.folder.path());
            QVERIFY(control.Scanner_Comm().PortOpen());
            // Half a scan without its line end is under way when the device goes. The last check
            // expects NEW1 alone, so this rest must not be put in front of the first scan on the
            // new line.
            scanner.write("PART");
            scanner.closeMaster();
            QTRY_VERIFY_WITH_TIMEOUT(!control.Scanner_Comm().PortOpen(), 5000);
        }
        Pty replacement;
        // The new terminal may have another path. The put reads info.ini again because the line is
        // closed by now; with the line open it would only store the folder.
        line.writeIni(scannerIni(replacement.slavePath()));
        control.setSetPath(line.folder.path());
        QVERIFY(control.Scanner_Comm().PortOpen());
        QStringList seen;
        connect(&control, &Korvel::OnScanData, &control, [&seen](QString& scan) { seen << scan; });
        replacement.write("NEW1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList{"NEW1\r\n"}, 5000);
    }

    void terminationClosesWhatIsOpen()
    {
        Pty scanner;
        LineFolder line;
        line.writeDatabase({QStringLiteral("KM-1,1,1,1,1,1,1,t,1")});
        line.writeIni(scannerIni(scanner.slavePath()));
        // Held outside the block so that the connection's state can still be asked when the
        // control is gone: 1 while open, 0 after the control has closed it.
        std::shared_ptr<database::Connection> connection;
        {
            Korvel control;
            control.setSetPath(line.folder.path());
            QVariant path = line.folder.file(QStringLiteral("Korvel_DB.mdb"));
            QString sql = QStringLiteral("select * from Master");
            control.ADOconn(path, sql);
            connection = control.adoDs();
            QCOMPARE(connection->State(), 1);
        }
        QCOMPARE(connection->State(), 0);
        // The scanner line was let go: the device can be opened again.
        serial::QtSerialPort again([&scanner](int) { return scanner.slavePath(); });
        again.setCommPort(3);
        again.setSettings(QStringLiteral("9600,N,8,1"));
        again.setPortOpen(true);
        QVERIFY(again.PortOpen());
    }

    void terminationOfAnUnusedControlReportsNothing()
    {
        // Held by pointer so that it can be destroyed in the middle of the test, while the
        // recorder is still there to catch a code raised during termination.
        auto control = std::make_unique<Korvel>();
        CodeRecorder recorder(*control);
        QVERIFY(!control->adoDs());
        control.reset();
        QVERIFY(recorder.codes.isEmpty());
    }

    void selectModelIsStored()
    {
        Korvel control;
        QCOMPARE(control.SelectModel(), QString());
        // No folder was put and no database is there: the name is stored as given, without a
        // look-up.
        control.setSelectModel(QStringLiteral("KM-450M-144H"));
        QCOMPARE(control.SelectModel(), QStringLiteral("KM-450M-144H"));
    }

    void operatorMessages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("11") << "11"
                            << "/srv/line1 의 경로에 Korvel_DB.mdb 파일을 찾을 수 없습니다.";
        QTest::newRow("15")
            << "15"
            << "/srv/line1/Korvel_DB.mdb\r\n : 이미 다른 사용자가 'Master' 테이블을 "
               "단독 사용 모드로 열었거나\r\n사용자 인터페이스를 통하여 열려 "
               "있으므로, 프로그램적으로 조작할 수 없습니다.";
        QTest::newRow("17") << "17"
                            << "현재 추가하려는 모델이 이미 DataBase에 등록되어 있습니다. : 동일 "
                               "이름의 모델 저장 불가";
        // A code without a text gives an empty string. So does "11 " below: the code is compared
        // whole and the blank is not trimmed away.
        QTest::newRow("16 has none") << "16"
                                     << "";
        QTest::newRow("11 with a blank has none") << "11 "
                                                  << "";
    }

    void operatorMessages()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QCOMPARE(operatorMessage(code, QStringLiteral("/srv/line1")), message);
    }

    void errEventWhileTheWindowIsClosedOnlyRaises()
    {
        Korvel control;
        CodeRecorder recorder(control);
        bool boxShown = false;
        // If a box did appear, its modal loop would hold the test up for good. The watcher closes
        // it and leaves the flag for the check below.
        whenModal<QMessageBox>(&control, [&boxShown](QMessageBox* box) {
            boxShown = true;
            box->accept();
        });
        QString code = QStringLiteral("15");
        control.ErrEvent(code);
        // The watcher looks every 20 ms, so this wait gives it several turns. Code 15 does have a
        // text, so only the closed window keeps the box away.
        QTest::qWait(100);
        QCOMPARE(recorder.codes, QStringList{"15"});
        QVERIFY(!boxShown);
    }

    void setModelShowsTheWindowAndReadsTheChoiceBack()
    {
        LineFolder line;
        line.writeDatabase({QStringLiteral("KM-410M-108H,410,31.45,13.04,37.32,13.90,1500,t,21.5"),
                            QStringLiteral("KM-450M-144H,450,41.2,10.92,49.5,11.58,1500,t,24.5")});
        Korvel control;
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);

        bool openDuringWindow = false;
        // Plays the operator: picks the model shown first.
        QTimer operatorHand;
        // SetModel() returns only after the window is closed, so the operator's click has to come
        // from a timer started before the call. The window is searched among the top-level widgets
        // by its type.
        connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<maintenance::Model_Manage*>(w);
                if (window && window->isVisible()) {
                    operatorHand.stop();
                    // Read before the click, because the click ends the window and the flag with
                    // it.
                    openDuringWindow = control.ModelWindowOpen();
                    window->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
                }
            }
        });
        operatorHand.start(30);
        control.SetModel();

        QVERIFY(openDuringWindow);
        QVERIFY(!control.ModelWindowOpen());
        QVERIFY(recorder.codes.isEmpty());
        // Nothing in the test sets this name. It is the first of the two models in the database,
        // taken over from the window by the click.
        QCOMPARE(control.SelectModel(), QStringLiteral("KM-410M-108H"));
    }

    void setModelOnAMissingDatabaseReportsFifteenOnce()
    {
        LineFolder line;
        Korvel control;
        control.setSetPath(line.folder.path());
        CodeRecorder recorder(control);
        // A value to recognise: a window closed without a choice must leave the earlier selection
        // as it was.
        control.setSelectModel(QStringLiteral("before"));
        int boxes = 0;
        QString shownText;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        whenModal<QMessageBox>(&control, [&](QMessageBox* box) {
            ++boxes;
            // Text and icon are copied before the click, since the box may be gone once SetModel()
            // has returned.
            shownText = box->text();
            shownIcon = box->icon();
            box->button(QMessageBox::Ok)->click();
        });
        // Then the operator closes the window with its close box.
        auto* closer = new QTimer(&control);
        connect(closer, &QTimer::timeout, closer, [closer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<maintenance::Model_Manage*>(w) && w->isVisible()) {
                    closer->stop();
                    w->close();
                }
        });
        closer->start(50);
        control.SetModel();
        QCOMPARE(recorder.codes, QStringList{"15"});
        QCOMPARE(boxes, 1);
        QCOMPARE(shownIcon, QMessageBox::Critical);
        // The box shows the text of code 15, which opens with the path of the database that could
        // not be used, followed by a line break.
        QVERIFY(shownText.startsWith(line.folder.path() + QStringLiteral("/Korvel_DB.mdb\r\n")));
        QCOMPARE(control.SelectModel(), QStringLiteral("before"));
    }
};

// The tests show windows and message boxes, so they need the QApplication that this macro makes
// before it runs them.
QTEST_MAIN(TestKorvel)
#include "tst_korvel.moc"
