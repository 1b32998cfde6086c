// Every code the control raises comes with a reason in words: beside OnErrNumber (signal
// failed, also through a queued connection) and in lastFailure until the next request.

#include "render/QtSurface.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/SqliteFile.h"

#include <QThread>
#include <QtTest>

#include <optional>

using namespace kvl;
using namespace kvl::test;

namespace
{

// Codes and reasons as the two signals brought them.
struct FailureRecorder {
    // Both lambdas hold this, so a recorder has to stay where it was built for as long as the
    // control may raise codes.
    explicit FailureRecorder(Korvel& control)
    {
        // The code arrives by non-const reference. Control and recorder live on the same thread,
        // so the lambda runs directly inside the emission.
        QObject::connect(&control, &Korvel::OnErrNumber, &control,
                         [this](QString& code) { events << code; });
        // Code and reason are appended together, so the same index in both lists means the same
        // failure. The codes of OnErrNumber are kept apart in events, which lets a test compare
        // the two signals.
        QObject::connect(&control, &Korvel::failed, &control,
                         [this](const QString& code, const QString& reason) {
                             codes << code;
                             reasons << reason;
                         });
    }
    QStringList events;
    QStringList codes;
    QStringList reasons;
};

// Swaps a piece of info.ini in the test's own folder. Every occurrence is replaced, so the text to
// find has to be long enough to occur only where the change is meant.
void replaceInIni(const TestFolder& folder, const QByteArray& from, const QByteArray& to)
{
    const QString path = folder.file(QStringLiteral("info.ini"));
    QByteArray ini = readAll(path);
    // Without this guard, a change in the example's settings would make the replacement do nothing
    // and the test would run on an undamaged line. A failure leaves only this helper: the file
    // stays as it was and the test is marked as failed.
    QVERIFY2(ini.contains(from), from.constData());
    ini.replace(from, to);
    folder.write(QStringLiteral("info.ini"), ini);
}

// The section heading is part of the text, so that a change to FONTBOLD touches this section and
// no other.
const QByteArray fixedText0 = "[Fixed_txt0]\nValue=HANUL SOLAR CO., LTD.\nPrint=True\n"
                              "FONTBOLD=True\n";
// The text has to match the file byte for byte, its comment line included, or replaceInIni reports
// it as not found.
const QByteArray printerKeys = "[PRINTER]\n; Set to True when the label printer's status line "
                               "is wired to PORT.\nSTATUS_CHK=False\nPORT=COM1\n";

} // namespace

// Each test builds its own example line, brings about one fault in the folder, the printer or the
// request, and then compares what the two signals brought with lastFailure. Recorders are
// connected after setSetPath, so they hold the codes of the request under test and none from the
// setup.
class TestReasons : public QObject
{
    Q_OBJECT

private slots:
    void reasonOfEveryPath_data();
    void reasonOfEveryPath();
    void printerConditionsInWords();
    void successClearsTheReason();
    void reasonCrossesAQueuedConnection();
    void modelWindowTellsTheCause_data();
    void modelWindowTellsTheCause();
};

void TestReasons::reasonOfEveryPath_data()
{
    // A keyword that reasonOfEveryPath compares with its own list. An empty one leaves the line
    // intact, and the fault then lies in the request itself. A misspelt keyword would also leave
    // the line intact.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("qty");
    // The exact codes in the order raised, repeats included: "100", "100" means the request raised
    // 100 twice.
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("reason"); // a part of lastFailure and of the last failed reason

    const QString model = QStringLiteral("KM-450M-144H");
    const QString serial = QStringLiteral("KM450M2612000123");
    QTest::newRow("layout fault") << "bold Tru" << model << serial << 1 << QStringList{"100", "100"}
                                  << "[Fixed_txt0] FONTBOLD=\"Tru\" is not a boolean";
    QTest::newRow("missing picture") << "no picture" << model << serial << 1
                                     << QStringList{"100", "100"} << "cannot load picture";
    // Two Hangul characters end the serial. Only the word "encode" is looked for in the reason,
    // not its full wording.
    QTest::newRow("serial the barcode cannot encode") << "" << model << QStringLiteral("KM450M모듈")
                                                      << 1 << QStringList{"100", "100"} << "encode";
    QTest::newRow("PrnQTY 0") << "" << model << serial << 0 << QStringList{"100", "100"}
                              << "copy count 0 is below 1";
    QTest::newRow("missing info.ini")
        << "no info.ini" << model << serial << 1 << QStringList{"12", "12"} << "no settings file";
    // The four model rows from here expect a single code, while the settings and drawing faults
    // expect theirs twice.
    QTest::newRow("missing model file")
        << "no model file" << model << serial << 1 << QStringList{"11"} << "no model database";
    QTest::newRow("damaged model file") << "garbage model file" << model << serial << 1
                                        << QStringList{"16"} << "file is not a database";
    QTest::newRow("locked model file")
        << "locked model file" << model << serial << 1 << QStringList{"16"} << "locked";
    // The folder is intact here; the request asks for a model the database does not hold.
    QTest::newRow("model not found")
        << "" << QStringLiteral("KM-999") << serial << 1 << QStringList{"16"}
        << "model \"KM-999\" is not in table Master";
    QTest::newRow("status check setting not a Boolean")
        << "STATUS_CHK Maybe" << model << serial << 1 << QStringList{"10", "10"}
        << "printer status check: STATUS_CHK \"Maybe\" is not a Boolean";
    // CheckPrinter alone raises 10 and 14 for a missing device; a label request ends with 14 once
    // more. The reason is looked for in the last of the three.
    QTest::newRow("printer port that does not exist")
        << "printer COM200" << model << serial << 1 << QStringList{"10", "14", "14"}
        << "printer status check:";
    QTest::newRow("surface cannot write the label") << "unwritable output" << model << serial << 1
                                                    << QStringList{"100", "100"} << "cannot write";
}

void TestReasons::reasonOfEveryPath()
{
    QFETCH(QString, setup);
    QFETCH(QString, model);
    QFETCH(QString, serial);
    QFETCH(int, qty);
    QFETCH(QStringList, codes);
    QFETCH(QString, reason);

    ExampleLine line;
    const TestFolder& folder = line.folder;
    if (setup == QLatin1String("bold Tru")) {
        QByteArray tru = fixedText0;
        // Replaced in a copy of the section first, so the rest of the file keeps its own FONTBOLD
        // values.
        tru.replace("FONTBOLD=True", "FONTBOLD=Tru");
        replaceInIni(folder, fixedText0, tru);
    } else if (setup == QLatin1String("no picture")) {
        QVERIFY(QFile::remove(folder.file(QStringLiteral("logo.png"))));
    } else if (setup == QLatin1String("no info.ini")) {
        QVERIFY(QFile::remove(folder.file(QStringLiteral("info.ini"))));
    } else if (setup == QLatin1String("no model file")) {
        QVERIFY(QFile::remove(folder.file(QStringLiteral("Korvel_DB.mdb"))));
    } else if (setup == QLatin1String("garbage model file")) {
        // The file exists but is no database, which leads to code 16; removing it, as in the
        // branch above, leads to 11.
        folder.write(QStringLiteral("Korvel_DB.mdb"), QByteArray(4096, '\x5a'));
    } else if (setup == QLatin1String("STATUS_CHK Maybe")) {
        QByteArray maybe = printerKeys;
        maybe.replace("STATUS_CHK=False", "STATUS_CHK=Maybe");
        replaceInIni(folder, printerKeys, maybe);
    } else if (setup == QLatin1String("printer COM200")) {
        QByteArray missing = printerKeys;
        // Both lines change together, because the missing port only matters with the status check
        // switched on.
        missing.replace("STATUS_CHK=False\nPORT=COM1", "STATUS_CHK=True\nPORT=COM200");
        replaceInIni(folder, printerKeys, missing);
    }
    // Another writer holds the file for the whole request.
    std::optional<ExclusiveLock> lock;
    // The lock is taken for this row alone. It is declared before the control, so it is released
    // after the control is gone.
    if (setup == QLatin1String("locked model file"))
        lock.emplace(folder.file(QStringLiteral("Korvel_DB.mdb")));

    Korvel control;
    // Building the surface for a folder that does not exist still succeeds; the fault has to show
    // up as a code from the request.
    const QString output = setup == QLatin1String("unwritable output")
                               ? folder.file(QStringLiteral("no such folder/label.png"))
                               : folder.file(QStringLiteral("label.png"));
    control.setPrintingSurface(render::QtSurface::forPng(output, 203));
    control.setSetPath(folder.path());
    // Connected last, so the lists hold what GetLabel raises and nothing from setting the path.
    FailureRecorder failures(control);

    QString glass, weight;
    // The column is an int, while the control takes a 16-bit count; the rows use only 0 and 1.
    qint16 copies = static_cast<qint16>(qty);
    control.GetLabel(model, serial, copies, glass, weight);

    QCOMPARE(failures.events, codes);
    QCOMPARE(failures.codes, codes);
    // The text is compared only for the last reason, so this loop makes sure that the earlier ones
    // are not blank either.
    for (const QString& each : failures.reasons)
        QVERIFY2(!each.isEmpty(), qPrintable(failures.codes.join(QLatin1Char(','))));
    QVERIFY2(control.lastFailure().contains(reason), qPrintable(control.lastFailure()));
    // The list cannot be empty here, since the codes matched a row that has at least one. With
    // several failures in one request, lastFailure keeps the latest.
    QCOMPARE(failures.reasons.last(), control.lastFailure());
}

// Conditions the printer reports are told in words beside their list, against the printer
// simulator on its pseudo-terminal.
void TestReasons::printerConditionsInWords()
{
    // The simulator has to be running before the settings are written, because its device path
    // goes into them.
    PrinterSim printer({QStringLiteral("--paper-out"), QStringLiteral("--ribbon-out")});
    QVERIFY2(!printer.device().isEmpty(), "the printer simulator did not start");
    ExampleLine line;
    QByteArray checked = printerKeys;
    checked.replace("STATUS_CHK=False", "STATUS_CHK=True");
    replaceInIni(line.folder, printerKeys, checked);
    // The printer keys still name COM1; only the port map changes, and it now leads to the
    // simulator's pseudo-terminal.
    replaceInIni(line.folder, "COM1=/dev/ttyS0", "COM1=" + printer.device().toUtf8());

    Korvel control;
    printOnRecording(control);
    control.setSetPath(line.folder.path());
    FailureRecorder failures(control);
    ExampleRequest request;
    control.GetLabel(request.model, request.serial, request.qty, request.glass, request.weight);

    // Two conditions found by one check come as one code string, "5,9", with one reason, not as
    // two failures.
    QCOMPARE(failures.codes, QStringList{QStringLiteral("5,9")});
    QCOMPARE(failures.reasons,
             QStringList{QStringLiteral("printer reports paper out, ribbon out")});
    QCOMPARE(control.lastFailure(), failures.reasons.last());
}

void TestReasons::successClearsTheReason()
{
    ExampleLine line;
    Korvel control;
    printOnRecording(control);
    control.setSetPath(line.folder.path());
    QString missing = QStringLiteral("KM-999"), serial = QStringLiteral("S1"), glass, weight;
    qint16 qty = 1;
    // The request has to fail first, so that there is a reason for the next one to clear.
    QCOMPARE(control.GetLabel(missing, serial, qty, glass, weight), QStringLiteral("NG"));
    QVERIFY(!control.lastFailure().isEmpty());

    // Connected after the failed request, so an empty list at the end speaks for the second
    // request alone.
    FailureRecorder failures(control);
    ExampleRequest request;
    QCOMPARE(
        control.GetLabel(request.model, request.serial, request.qty, request.glass, request.weight),
        QStringLiteral("OK"));
    QCOMPARE(control.lastFailure(), QString());
    QVERIFY(failures.codes.isEmpty());
}

// A host that takes the reasons on another thread gets code and reason intact.
void TestReasons::reasonCrossesAQueuedConnection()
{
    ExampleLine line;
    QVERIFY(QFile::remove(line.folder.file(QStringLiteral("Korvel_DB.mdb"))));
    Korvel control;
    printOnRecording(control);
    control.setSetPath(line.folder.path());

    QThread thread;
    QObject receiver;
    // The receiver is the context of the connection below, so its thread is the one that runs the
    // lambda. It has no parent, which moveToThread requires.
    receiver.moveToThread(&thread);
    thread.start();
    // Guards received and receivedOn, which the other thread writes while this one polls.
    QMutex lock;
    QStringList received;
    Qt::HANDLE receivedOn = nullptr;
    connect(
        &control, &Korvel::failed, &receiver,
        [&](const QString& code, const QString& reason) {
            const QMutexLocker locked(&lock);
            received << code << reason;
            receivedOn = QThread::currentThreadId();
        },
        Qt::QueuedConnection);

    ExampleRequest request;
    control.GetLabel(request.model, request.serial, request.qty, request.glass, request.weight);
    // Read before any further request, which would replace or clear it.
    const QString expected = control.lastFailure();
    QTRY_VERIFY([&] {
        const QMutexLocker locked(&lock);
        return !received.isEmpty();
    }());
    // The thread is stopped and waited for before the results are read; after that nothing else
    // writes them, and the checks need no lock.
    thread.quit();
    thread.wait();
    // Exactly one pair arrived, so the failure was also delivered only once.
    QCOMPARE(received, (QStringList{QStringLiteral("11"), expected}));
    QVERIFY(expected.contains(line.folder.file(QStringLiteral("Korvel_DB.mdb"))));
    QVERIFY(receivedOn != QThread::currentThreadId());
}

void TestReasons::modelWindowTellsTheCause_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("model file missing") << "missing"
                                        << "Database file not found: ";
    QTest::newRow("model file locked by another writer") << "locked"
                                                         << "locked";
}

// The operator sees the system's fixed message 15 whatever the cause; the host learns the cause.
void TestReasons::modelWindowTellsTheCause()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    ExampleLine line;
    const QString file = line.folder.file(QStringLiteral("Korvel_DB.mdb"));
    // Empty in the "missing" row. In the other row it holds the file until the test ends, so the
    // window meets a locked database.
    std::optional<ExclusiveLock> lock;
    if (setup == QLatin1String("missing"))
        QVERIFY(QFile::remove(file));
    else
        lock.emplace(file);

    Korvel control;
    control.setSetPath(line.folder.path());
    FailureRecorder failures(control);
    const QStringList texts = messagesOfModelWindow(control);
    // Checked before texts[0] is used; an empty list would make that access invalid.
    QCOMPARE(texts.size(), 1);
    // In both rows the window shows the same opening: the file's path, a line break and " : ". The
    // cause is looked for only in the reason.
    QVERIFY2(texts[0].startsWith(line.folder.path() + QStringLiteral("/Korvel_DB.mdb\r\n : ")),
             qPrintable(texts[0]));
    // One matching code also means one reason, because the recorder appends both together, so
    // reasons[0] exists below.
    QCOMPARE(failures.codes, QStringList{QStringLiteral("15")});
    QVERIFY2(failures.reasons[0].contains(reason), qPrintable(failures.reasons[0]));
    QCOMPARE(control.lastFailure(), failures.reasons[0]);
}

// The class is defined in this source file, so its moc output has to be included after it; without
// that, the slots have no meta-object and the test does not link.
QTEST_MAIN(TestReasons)
#include "tst_reasons.moc"
