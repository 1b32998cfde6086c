// The station window as an operator meets it: scans from a pseudo-terminal print labels to a
// PNG preview and fill the list, repeated serials ask first, a line without its journal says so.
#include "tools/host/HostWindow.h"
#include "tools/host/LineJournal.h"
#include "tools/host/ShiftClock.h"

#include "control/Korvel.h"
#include "control/Preview.h"
#include "tests/support/BarcodeReader.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/Pty.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WarningLog.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace kvl;
using namespace kvl::test;

namespace
{

const QString kModel = QStringLiteral("KM-450M-144H");
const QString kSerial = QStringLiteral("KM450M2612000123");
const QString kOther = QStringLiteral("KM450M2612000124");

// The example line with its scanner on the pseudo-terminal; replace turns parts of its
// info.ini into others (its journal off, say).
void makeLine(const TestFolder& folder, const QString& scanner,
              const QList<std::pair<QByteArray, QByteArray>>& replace = {})
{
    makeExampleLine(folder);
    QByteArray ini = readAll(folder.file(QStringLiteral("info.ini")));
    ini.replace("COM3=/dev/ttyUSB0", "COM3=" + scanner.toUtf8());
    for (const auto& [from, to] : replace)
        ini.replace(from, to);
    folder.write(QStringLiteral("info.ini"), ini);
}

// A station on the folder printing to preview, with the example request's model and data.
struct Station {
    tools::HostWindow window;
    QString preview;

    Station(const TestFolder& folder)
        : window(folder.path()), preview(folder.file(QStringLiteral("label.png")))
    {
        window.control()->setPrintingSurface(previewSurface(preview, PreviewFormat::Png));
        const ExampleRequest request;
        window.findChild<QComboBox*>(QStringLiteral("model"))->setCurrentText(request.model);
        window.findChild<QLineEdit*>(QStringLiteral("weight"))->setText(request.weight);
        window.show();
    }
    QTableWidget* labels() const
    {
        return window.findChild<QTableWidget*>(QStringLiteral("labels"));
    }
    QString cell(int row, int column) const { return labels()->item(row, column)->text(); }
};

// The picture of the last label the station shows.
QImage picture(const Station& station)
{
    return station.window.findChild<QLabel*>(QStringLiteral("lastLabel"))->pixmap().toImage();
}

// Answers the repeat question, when it comes, with a key or a click.
struct Answerer {
    QTimer timer;
    int asked = 0;
    Answerer(const QString& answer)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, answer] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (!box || !box->isVisible() ||
                    box->objectName() != QLatin1String("repeatQuestion"))
                    continue;
                ++asked;
                if (answer == QLatin1String("Yes"))
                    box->button(QMessageBox::Yes)->click();
                else
                    QTest::keyClick(box, answer == QLatin1String("Escape") ? Qt::Key_Escape
                                                                           : Qt::Key_Return);
            }
        });
        timer.start(50);
    }
};

// A scanner behind a symbolic link, as udev names a USB adapter: pulled out (device and link
// gone) and plugged in again at the same link.
struct LinkedScanner {
    QString link;
    std::unique_ptr<Pty> pty;

    explicit LinkedScanner(const QString& at) : link(at) { plugIn(); }
    void plugIn()
    {
        pty = std::make_unique<Pty>();
        QFile::remove(link);
        if (!QFile::link(pty->slavePath(), link))
            qFatal("cannot link the scanner");
    }
    void pullOut()
    {
        pty->closeMaster();
        QFile::remove(link);
    }
};

QString stateText(const Station& station, const char* name)
{
    return station.window.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class TestStation : public QObject
{
    Q_OBJECT
private slots:
    // An empty scan before a real one: the real one makes the label and the only row, with no
    // click.
    void scanPrintsAndLists()
    {
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        Station station(folder);
        QCOMPARE(station.labels()->rowCount(), 0);

        scanner.write("\r\n \t\r\n");
        scanner.write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);
        QCOMPARE(station.cell(0, 1), kSerial);
        QCOMPARE(station.cell(0, 2), kModel);
        QCOMPARE(station.cell(0, 3), QStringLiteral("정상"));
        QCOMPARE(decodeBarcodes(station.preview), kSerial);
        QVERIFY(station.window.control()->wasPrinted(kSerial));
        QVERIFY(station.window.findChild<QLabel*>(QStringLiteral("counts"))
                    ->text()
                    .contains(QStringLiteral("정상 1 / 실패 0")));
        // The label as printed beside the list.
        const QImage first = picture(station);
        QVERIFY(!first.isNull());
        QCOMPARE(first.width(),
                 station.window.findChild<QLabel*>("lastLabel")->contentsRect().width());

        // The chosen row again, by the journal's record of it.
        QVERIFY(QFile::remove(station.preview));
        station.labels()->selectRow(0);
        QTest::mouseClick(station.window.findChild<QPushButton*>(QStringLiteral("reprint")),
                          Qt::LeftButton);
        QCOMPARE(station.labels()->rowCount(), 2);
        QCOMPARE(station.cell(0, 1), kSerial);
        QCOMPARE(station.cell(0, 3), QStringLiteral("정상 (재인쇄)"));
        QCOMPARE(decodeBarcodes(station.preview), kSerial);
        QVERIFY(!picture(station).isNull());

        // Another serial, another picture; a label that failed leaves the last one printed.
        scanner.write(kOther.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 3, 10000);
        const QImage other = picture(station);
        QVERIFY(other != first);
        station.window.findChild<QComboBox*>(QStringLiteral("model"))
            ->setCurrentText(QStringLiteral("NO-SUCH-MODEL"));
        scanner.write("KM450M2612000125\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 4, 10000);
        QCOMPARE(station.cell(0, 3), QStringLiteral("실패"));
        QCOMPARE(picture(station), other);
        station.window.findChild<QComboBox*>(QStringLiteral("model"))->setCurrentText(kModel);
        // The model field offers the line's models.
        QVERIFY(station.window.findChild<QComboBox*>(QStringLiteral("model"))->findText(kModel) >=
                0);
    }

    void repeatedSerialAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("printedAgain");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("Enter takes No") << "Enter" << false;
        QTest::newRow("Escape") << "Escape" << false;
    }
    void repeatedSerialAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, printedAgain);
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        Station station(folder);
        scanner.write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);

        Answerer answerer(answer);
        QVERIFY(QFile::remove(station.preview));
        scanner.write(kSerial.toUtf8() + "\r\n");
        // A new serial after it: once its row is there, the repeated one was dealt with.
        scanner.write(kOther.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.cell(0, 1), kOther, 10000);
        QCOMPARE(answerer.asked, 1);
        QCOMPARE(station.labels()->rowCount(), printedAgain ? 3 : 2);
        if (printedAgain)
            QCOMPARE(station.cell(1, 1), kSerial);
        QCOMPARE(decodeBarcodes(station.preview), kOther);
    }

    // A line without its journal says so; the switch turns it on in info.ini, keeping the rest
    // of the file, and the next label is in the journal.
    void journalOffNotice()
    {
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath(), {{"[Journal]", "[JournalOld]"}});
        const QByteArray before = readAll(folder.file(QStringLiteral("info.ini")));
        Station station(folder);
        auto* notice = station.window.findChild<QLabel*>(QStringLiteral("journalNotice"));
        auto* switchOn = station.window.findChild<QPushButton*>(QStringLiteral("journalOn"));
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(QStringLiteral("꺼져")));
        QVERIFY(switchOn->isVisible());

        QTest::mouseClick(switchOn, Qt::LeftButton);
        QVERIFY(!notice->isVisible());
        QVERIFY(!switchOn->isVisible());
        const QByteArray after = readAll(folder.file(QStringLiteral("info.ini")));
        QVERIFY(after.startsWith(before));
        QCOMPARE(after.mid(before.size()), QByteArray("[Journal]\nValue=True\n"));
        QVERIFY(tools::lineJournalOn(folder.path()));

        scanner.write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);
        QVERIFY(station.window.control()->wasPrinted(kSerial));
    }

    // The printer's condition in words: at a glance from the window's own status check, and as
    // the reason of the label it stopped.
    void printerPaperOutInWords_data()
    {
        // The switch as the label's own check reads it.
        QTest::addColumn<QByteArray>("statusCheck");
        QTest::newRow("True") << QByteArray("True");
        QTest::newRow("1") << QByteArray("1");
    }
    void printerPaperOutInWords()
    {
        QFETCH(QByteArray, statusCheck);
        PrinterSim printer({QStringLiteral("--paper-out")});
        QVERIFY2(!printer.device().isEmpty(), "the printer simulator did not start");
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath(),
                 {{"COM1=/dev/ttyS0", "COM1=" + printer.device().toUtf8()},
                  {"STATUS_CHK=False", "STATUS_CHK=" + statusCheck}});
        Station station(folder);
        QTRY_COMPARE_WITH_TIMEOUT(stateText(station, "printerState"), QStringLiteral("용지 없음"),
                                  10000);
        scanner.write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);
        QCOMPARE(station.cell(0, 3), QStringLiteral("실패"));
        QVERIFY2(station.cell(0, 4).startsWith(QStringLiteral("용지 없음")),
                 qPrintable(station.cell(0, 4)));
        QVERIFY(!QFile::exists(station.preview));
        QVERIFY(!station.window.control()->wasPrinted(kSerial));
    }

    // The scanner pulled out and plugged in again: shown lost, then back, and its scans print.
    void scannerLostAndBack()
    {
        TestFolder folder;
        LinkedScanner scanner(folder.file(QStringLiteral("scanner")));
        makeLine(folder, scanner.link);
        Station station(folder);
        QCOMPARE(stateText(station, "scannerState"), QStringLiteral("연결됨"));
        scanner.pullOut();
        QTRY_VERIFY_WITH_TIMEOUT(
            stateText(station, "scannerState").startsWith(QStringLiteral("연결 끊김")), 10000);
        scanner.plugIn();
        QTRY_VERIFY_WITH_TIMEOUT(
            stateText(station, "scannerState").startsWith(QStringLiteral("다시 연결됨")), 15000);
        scanner.pty->write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);
        QCOMPARE(station.cell(0, 3), QStringLiteral("정상"));
    }

    // The switch sets the Value of a [Journal] section that has one, and gives one to a
    // section without it, before the next section.
    void switchKeepsTheSection_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Value=False")
            << QByteArray("[A]\r\nk=1\r\n[journal]\r\n value = False\r\n[B]\r\n")
            << QByteArray("[A]\r\nk=1\r\n[journal]\r\nValue=True\r\n[B]\r\n");
        QTest::newRow("no Value") << QByteArray("[Journal]\n;x\n[B]\nValue=False\n")
                                  << QByteArray("[Journal]\n;x\nValue=True\n[B]\nValue=False\n");
        QTest::newRow("no end of line")
            << QByteArray("[A]\nk=1") << QByteArray("[A]\nk=1\n[Journal]\nValue=True\n");
    }
    void switchKeepsTheSection()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, expected);
        TestFolder folder;
        folder.write(QStringLiteral("info.ini"), ini);
        QVERIFY(!tools::lineJournalOn(folder.path()));
        QCOMPARE(tools::switchLineJournalOn(folder.path()), QString());
        QCOMPARE(readAll(folder.file(QStringLiteral("info.ini"))), expected);
        QVERIFY(tools::lineJournalOn(folder.path()));
    }

    // The settings file found as the control finds it; one the switch cannot edit safely is
    // left as it is, with the reason.
    void switchOnFilesOfOtherLines()
    {
        TestFolder upper;
        upper.write(QStringLiteral("INFO.INI"), "[Journal]\r\nValue=False\r\n");
        QVERIFY(!tools::lineJournalOn(upper.path()));
        QCOMPARE(tools::switchLineJournalOn(upper.path()), QString());
        QVERIFY(tools::lineJournalOn(upper.path()));
        QCOMPARE(readAll(upper.file(QStringLiteral("INFO.INI"))),
                 QByteArray("[Journal]\r\nValue=True\r\n"));

        TestFolder wide;
        const QString text = QStringLiteral("[A]\r\nk=1\r\n");
        const QByteArray utf16 =
            QByteArray("\xff\xfe", 2) +
            QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        wide.write(QStringLiteral("info.ini"), utf16);
        const QString problem = tools::switchLineJournalOn(wide.path());
        QVERIFY2(problem.contains(QStringLiteral("UTF-16")), qPrintable(problem));
        QCOMPARE(readAll(wide.file(QStringLiteral("info.ini"))), utf16);
    }

    // Today's and the shift's counts come from the line's journal: a station started again
    // A scan before any model is chosen prints nothing and says what is missing.
    void scanWithoutModel()
    {
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        Station station(folder);
        station.window.setChosenModel(QString());
        Korvel::setLogging(true);
        const auto logOff = qScopeGuard([] { Korvel::setLogging(false); });
        const WarningLog log;
        scanner.write(kSerial.toUtf8() + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 1, 10000);
        QVERIFY2(log.lines().contains(
                     QStringLiteral("scan %1 not printed: no model is chosen").arg(kSerial)),
                 qPrintable(log.lines().join('\n')));
        QCOMPARE(station.cell(0, 3), QStringLiteral("인쇄 안 함"));
        QCOMPARE(station.cell(0, 4), QStringLiteral("모델을 먼저 고르십시오"));
        QVERIFY(!QFile::exists(station.preview));
        QVERIFY(!station.window.control()->wasPrinted(kSerial));
        QVERIFY(stateText(station, "counts").startsWith(QStringLiteral("오늘: 정상 0 / 실패 0")));
    }

    // goes on counting where the last one stopped.
    void countsFromTheJournal()
    {
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        {
            Station station(folder);
            scanner.write(kSerial.toUtf8() + "\r\n");
            scanner.write(kOther.toUtf8() + "\r\n");
            QTRY_COMPARE_WITH_TIMEOUT(station.labels()->rowCount(), 2, 10000);
        }
        Station again(folder);
        const QString counts = stateText(again, "counts");
        QVERIFY2(counts.contains(QStringLiteral("오늘: 정상 2 / 실패 0")), qPrintable(counts));
        QVERIFY2(counts.contains(QStringLiteral("정상 2 / 실패 0")), qPrintable(counts));
        const QString start =
            tools::shiftStart(QDateTime::currentDateTime(), tools::lineShiftStarts(folder.path()))
                .toString(QStringLiteral("HH:mm"));
        QVERIFY2(counts.contains(QStringLiteral("근무조 (%1부터)").arg(start)), qPrintable(counts));
    }

    void shiftStart_data()
    {
        QTest::addColumn<QString>("starts");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("start");
        const QString three = QStringLiteral("06:00,14:00,22:00");
        QTest::newRow("morning") << three << "2026-12-25T09:30"
                                 << "2026-12-25T06:00";
        QTest::newRow("at the start") << three << "2026-12-25T14:00"
                                      << "2026-12-25T14:00";
        QTest::newRow("late") << three << "2026-12-25T23:59"
                              << "2026-12-25T22:00";
        QTest::newRow("night, from yesterday") << three << "2026-12-25T03:00"
                                               << "2026-12-24T22:00";
        QTest::newRow("two, unordered, blanks") << " 19:00 , 7:00"
                                                << "2026-12-25T12:00"
                                                << "2026-12-25T07:00";
        QTest::newRow("bad entry left out") << "25:00,08:30"
                                            << "2026-12-25T08:00"
                                            << "2026-12-24T08:30";
        QTest::newRow("none valid: three from six") << "day"
                                                    << "2026-12-25T13:00"
                                                    << "2026-12-25T06:00";
        QTest::newRow("no key: three from six") << QString() << "2026-12-25T22:01"
                                                << "2026-12-25T22:00";
    }
    void shiftStart()
    {
        QFETCH(QString, starts);
        QFETCH(QString, now);
        QFETCH(QString, start);
        TestFolder folder;
        folder.write(QStringLiteral("info.ini"), starts.isNull()
                                                     ? QByteArray("[A]\nk=1\n")
                                                     : "[Shift]\nSTART=" + starts.toUtf8() + "\n");
        const QDateTime at = QDateTime::fromString(now, Qt::ISODate);
        QCOMPARE(tools::shiftStart(at, tools::lineShiftStarts(folder.path())),
                 QDateTime::fromString(start, Qt::ISODate));
    }

    // The model store is asked from a worker: it answers, is missing, or is a server that
    // refuses; the window is not held meanwhile.
    void modelStoreReachable()
    {
        Pty scanner;
        TestFolder folder;
        makeLine(folder, scanner.slavePath());
        {
            Station station(folder);
            QTRY_VERIFY_WITH_TIMEOUT(
                stateText(station, "storeState").endsWith(QStringLiteral(": 응답함")), 10000);
        }
        QVERIFY(QFile::rename(folder.file(QStringLiteral("Korvel_DB.mdb")),
                              folder.file(QStringLiteral("models.away"))));
        {
            Korvel::setLogging(true);
            const auto logOff = qScopeGuard([] { Korvel::setLogging(false); });
            const WarningLog log;
            Station station(folder);
            QTRY_VERIFY_WITH_TIMEOUT(
                stateText(station, "storeState").contains(QStringLiteral(": 응답 없음: ")), 10000);
            // The log names the store's folder and why.
            const QString told = QStringLiteral("model store of %1 does not answer: ")
                                     .arg(station.window.control()->SetPath());
            const QStringList lines = log.lines();
            QVERIFY2(std::any_of(lines.cbegin(), lines.cend(),
                                 [&told](const QString& line) {
                                     return line.startsWith(told) &&
                                            line.contains(QLatin1String("Korvel_DB.mdb"));
                                 }),
                     qPrintable(lines.join('\n')));
        }

        // A server nobody listens on.
        folder.write(QStringLiteral("pg_service.conf"),
                     "[nobody]\nhost=127.0.0.1\nport=1\ndbname=models\n");
        const QByteArray before = qgetenv("PGSERVICEFILE");
        qputenv("PGSERVICEFILE", folder.file(QStringLiteral("pg_service.conf")).toUtf8());
        const auto restore = qScopeGuard([&before] {
            if (before.isNull())
                qunsetenv("PGSERVICEFILE");
            else
                qputenv("PGSERVICEFILE", before);
        });
        QByteArray ini = readAll(folder.file(QStringLiteral("info.ini")));
        ini += "\n[Database]\nDriver=PostgreSQL\nService=nobody\n";
        folder.write(QStringLiteral("info.ini"), ini);
        Station station(folder);
        QTRY_VERIFY_WITH_TIMEOUT(
            stateText(station, "storeState")
                .startsWith(QStringLiteral("서버 nobody (PostgreSQL): 응답 없음")),
            10000);
    }
};

QTEST_MAIN(TestStation)
#include "tst_station.moc"
