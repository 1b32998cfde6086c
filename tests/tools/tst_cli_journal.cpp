// kvllabel journal and reprint on the example line, whose info.ini keeps the journal.

#include "control/Journal.h"
#include "database/ModelStore.h"
#include "tests/support/BarcodeReader.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/LabelQueue.h"
#include "tests/tools/CliRun.h"

#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

// Shifts the time to UTC before formatting, so the literal Z at the end holds in whatever zone the
// test machine runs. The fields are padded to a fixed width, which makes these texts sort in time
// order.
QString utc(const QDateTime& time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// The serials of a listing's rows, its header left out.
QStringList serialsOf(const Run& run)
{
    // The plain listing is tab-separated, and the serial is the fifth field, index 4, the same
    // place it has in the CSV header. mid(1) of a listing without lines is empty, so the result is
    // then an empty list and not an error.
    QStringList serials;
    for (const QString& line : run.lines.mid(1))
        serials << line.section(QLatin1Char('\t'), 4, 4);
    return serials;
}

} // namespace

// Each test makes its own example line folder, so no test sees another's journal. Rows come from
// real print and reprint runs, or from control::Journal directly where a test needs exact times or
// an awkward text. The outcome is then read back through the journal command, so writing and
// listing are checked together.
class TestCliJournal : public QObject
{
    Q_OBJECT

private slots:
    void reprintDecodesToTheSameSerial()
    {
        ExampleLine line;
        // Two separate images: decoding again.png proves that the reprint drew a label itself,
        // which a shared file name could not show.
        const QString first = line.folder.file(QStringLiteral("first.png"));
        const QString again = line.folder.file(QStringLiteral("again.png"));
        // This run leaves the journal row that the reprint looks up. The glass ids and the weight
        // are given here and not to the reprint, so finding them in the reprint's row shows that
        // they came out of the journal.
        const Run print =
            kvllabel({"print", line.folder.path(), "KM-450M-144H", "--serial", "KM450M2612000123",
                      "--glass", "GA;GB;", "--weight", "24.5", "--output", first});
        QCOMPARE(print.lines, QStringList{"OK"});

        const Run reprint = kvllabel(
            {"reprint", line.folder.path(), "KM450M2612000123", "--qty", "2", "--output", again});
        QCOMPARE(reprint.lines, QStringList{"OK"});
        QCOMPARE(reprint.exitCode, 0);
        // The label may carry several barcodes, decoded one to a line. Splitting first makes
        // contains() compare whole texts, so a longer code that merely includes the serial does
        // not pass.
        QVERIFY2(decodeBarcodes(again)
                     .split(QLatin1Char('\n'))
                     .contains(QStringLiteral("KM450M2612000123")),
                 qPrintable(decodeBarcodes(again)));

        const Run csv = kvllabel({"journal", line.folder.path(), "--csv"});
        QCOMPARE(csv.exitCode, 0);
        // One header, the print and the reprint: a label sent to an image file is journalled as
        // well.
        QCOMPARE(csv.lines.size(), 3);
        QCOMPARE(csv.lines[0], QStringLiteral("id,time,line,model,serial,copies,glass_ids,"
                                              "total_weight,queue,job,outcome,codes,reason,ms,"
                                              "reprint_of"));
        // A plain split at commas works because no field of these rows holds one; the glass ids
        // use semicolons. A quoted field, as in csvQuotesWhatWouldSplitIt, would shift the
        // indexes. They follow the header above: 4 is the serial, 5 the copies, 10 the outcome and
        // 14 reprint_of.
        const QStringList firstRow = csv.lines[1].split(QLatin1Char(','));
        const QStringList reprintRow = csv.lines[2].split(QLatin1Char(','));
        QCOMPARE(firstRow.value(10), QStringLiteral("OK"));
        QCOMPARE(firstRow.value(14), QString());
        QCOMPARE(reprintRow.value(4), QStringLiteral("KM450M2612000123"));
        QCOMPARE(reprintRow.value(5), QStringLiteral("2"));
        QCOMPARE(reprintRow.value(6), QStringLiteral("GA;GB;"));
        QCOMPARE(reprintRow.value(7), QStringLiteral("24.5"));
        QCOMPARE(reprintRow.value(10), QStringLiteral("OK"));
        // reprint_of holds the id of the row that was printed again, which is field 0 of the first
        // row; the original print leaves it empty.
        QCOMPARE(reprintRow.value(14), firstRow.value(0));
        // The reprint's time is its own, and so is the date stamp drawn from it.
        QVERIFY(reprintRow.value(1) >= firstRow.value(1));
    }

    // Through a real queue to the virtual label printer: the rows name the queue and the
    // scheduler's jobs, and the label printed again carries the same serial.
    void reprintAtTheVirtualPrinter()
    {
        KVL_REQUIRE_LABEL_QUEUES(LabelQueue::available());
        LabelQueue printer(LabelQueue::Driver::Zpl, 203, QStringLiteral("Custom.100x130mm"));
        QVERIFY2(printer.problem().isEmpty(), qPrintable(printer.problem()));
        ExampleLine line;
        // Both runs get this environment and no --output, so their labels go to the test's own
        // queue.
        const QProcessEnvironment environment = environmentPrintingTo(printer.name());
        const Run print = kvllabel({"print", line.folder.path(), "KM-450M-144H", "--serial",
                                    "KM450M2612000777", "--glass", "GA;GB;", "--weight", "24.5"},
                                   environment);
        // The answer, then the job the print system was given, as lp tells it.
        QVERIFY2(
            print.lines.size() == 2 && print.lines[0] == QLatin1String("OK") &&
                print.lines[1].startsWith(QStringLiteral("request id is %1-").arg(printer.name())),
            qPrintable(print.lines.join(' ') + print.errors));
        // Takes the first label's job off the printer. Without this step the nextJob() after the
        // reprint would return the original label, and the check of the serial would prove nothing
        // about the reprint.
        QVERIFY(printer.nextJob());
        const Run reprint =
            kvllabel({"reprint", line.folder.path(), "KM450M2612000777"}, environment);
        // Unlike the print above, the reprint answers with OK alone and no line about the job; its
        // job number is checked through the journal instead.
        QVERIFY2(reprint.lines == QStringList{"OK"},
                 qPrintable(reprint.lines.join(' ') + reprint.errors));
        const std::optional<LabelQueue::Job> job = printer.nextJob();
        QVERIFY2(job, "the printer received no reprint");
        QCOMPARE(job->labels.size(), 1);
        QVERIFY2(decodeBarcodes(job->labels.first())
                     .split(QLatin1Char('\n'))
                     .contains(QStringLiteral("KM450M2612000777")),
                 qPrintable(decodeBarcodes(job->labels.first())));

        const Run listed = kvllabel({"journal", line.folder.path(), "--csv"});
        QCOMPARE(listed.lines.size(), 3);
        const QStringList first = listed.lines[1].split(QLatin1Char(','));
        const QStringList again = listed.lines[2].split(QLatin1Char(','));
        QCOMPARE(first.value(8), printer.name());
        QCOMPARE(again.value(8), printer.name());
        // toInt() gives 0 for an empty or non-numeric text, so this demands a real job number. The
        // reprint's must be higher, since it was queued later.
        QVERIFY(first.value(9).toInt() > 0);
        QVERIFY(again.value(9).toInt() > first.value(9).toInt());
        QCOMPARE(again.value(14), first.value(0));
    }

    void reprintOfAnUnknownSerial()
    {
        ExampleLine line;
        const Run reprint = kvllabel({"reprint", line.folder.path(), "NOPE", "--output",
                                      line.folder.file(QStringLiteral("x.png"))});
        // The answer and its code go to standard output, the reason to standard error. The extra
        // parentheses keep the comma of the braced list from splitting the macro's arguments.
        QCOMPARE(reprint.lines, (QStringList{"NG", "100"}));
        QCOMPARE(reprint.exitCode, 1);
        QVERIFY2(reprint.errors.contains(QStringLiteral("kvllabel: 100: the journal holds no "
                                                        "label request for serial \"NOPE\"")),
                 qPrintable(reprint.errors));
    }

    // The expected serials follow from the rows that listingFilters() writes, in local time: A on
    // 1 March at 00:10, B that day at 02:00, A on 2 March at 23:59:59 and C on 3 March at 02:00.
    void listingFilters_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("all, oldest first") << QStringList{} << QStringList{"A", "B", "A", "C"};
        QTest::newRow("one serial") << QStringList{"--serial", "A"} << QStringList{"A", "A"};
        // The day starts at its local midnight, so A and B of 1 March fall out.
        QTest::newRow("since a day")
            << QStringList{"--since", "2026-03-02"} << QStringList{"A", "C"};
        // A at 23:59:59 is the last second of 2 March and must stay in; C, two hours into the next
        // day, must not.
        QTest::newRow("until a day, that day included")
            << QStringList{"--until", "2026-03-02"} << QStringList{"A", "B", "A"};
        // The options narrow one another: the two dates leave one day, and the serial must match
        // as well.
        QTest::newRow("a day and a serial")
            << QStringList{"--since", "2026-03-02", "--until", "2026-03-02", "--serial", "A"}
            << QStringList{"A"};
        // 01:00 local time on 3 March, written in UTC: C comes an hour later and stays, A a little
        // over an hour earlier and goes.
        QTest::newRow("since an ISO time")
            << QStringList{"--since", utc(QDate(2026, 3, 3).startOfDay().addSecs(3600))}
            << QStringList{"C"};
    }

    void listingFilters()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, serials);
        ExampleLine line;
        {
            // The journal object lives in a block of its own and is gone before kvllabel starts,
            // so the command sees what was left on disk.
            control::Journal journal(
                line.folder.path(),
                database::ModelStore::file(line.folder.file(QStringLiteral("Korvel_DB.mdb"))));
            // The times are built from local midnights but stored in UTC, so the stored date can
            // differ from the local one: at UTC+2, 1 March 00:10 is stored as 28 February 22:10.
            // The day filters must therefore compare instants and not the first ten characters.
            const QList<QPair<QString, QDateTime>> rows = {
                {"A", QDate(2026, 3, 1).startOfDay().addSecs(600)},
                {"B", QDate(2026, 3, 1).startOfDay().addSecs(7200)},
                {"A", QDate(2026, 3, 2).startOfDay().addSecs(86399)},
                {"C", QDate(2026, 3, 3).startOfDay().addSecs(7200)},
            };
            for (const auto& [serial, time] : rows) {
                control::JournalRow row;
                row.time = utc(time);
                row.model = QStringLiteral("KM-450M-144H");
                row.serial = serial;
                row.copies = 1;
                row.outcome = QStringLiteral("OK");
                row.ms = 80;
                journal.add(row);
            }
        }
        const Run run = kvllabel(QStringList{"journal", line.folder.path()} + options);
        QCOMPARE(run.exitCode, 0);
        // Makes sure that the first line is the header, because serialsOf() drops it unseen.
        QCOMPARE(run.lines.value(0).section(QLatin1Char('\t'), 0, 1), QStringLiteral("id\ttime"));
        QCOMPARE(serialsOf(run), serials);
    }

    void csvQuotesWhatWouldSplitIt()
    {
        ExampleLine line;
        {
            control::Journal journal(
                line.folder.path(),
                database::ModelStore::file(line.folder.file(QStringLiteral("Korvel_DB.mdb"))));
            control::JournalRow row;
            row.model = QStringLiteral("KM-450M-144H");
            row.serial = QStringLiteral("S1");
            row.outcome = QStringLiteral("NG");
            row.codes = QStringLiteral("100 100");
            // The text holds both a comma and quotation marks, so the field must be quoted as a
            // whole and its inner quotes doubled. The two commas expected after it are the empty
            // ms and reprint_of of a row that sets neither.
            row.reason = QStringLiteral("[Fixed_txt0] FONTBOLD=\"Tru\", not a boolean");
            journal.add(row);
        }
        const Run csv = kvllabel({"journal", line.folder.path(), "--csv"});
        QCOMPARE(csv.lines.size(), 2);
        QVERIFY2(csv.lines[1].endsWith(
                     QStringLiteral(",NG,100 100,\"[Fixed_txt0] FONTBOLD=\"\"Tru\"\", not a "
                                    "boolean\",,")),
                 qPrintable(csv.lines[1]));
    }

    // The arguments leave out the line folder, which refusals() puts in. Exit code 1 goes with a
    // sound command that could not be carried out, 2 with a command line that is itself wrong.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("told");
        QTest::newRow("no journal yet") << QStringList{"journal"} << 1 << "there is no journal";
        QTest::newRow("not a date")
            << QStringList{"journal", "--since", "yesterday"} << 2 << "--since needs a date";
        QTest::newRow("unknown option")
            << QStringList{"journal", "--from", "x"} << 2 << "unknown or incomplete option --from";
        // Exit code 2 shows that the count is refused as a bad option, not as a serial the journal
        // does not hold.
        QTest::newRow("copies 0") << QStringList{"reprint", "S1", "--qty", "0"} << 2
                                  << "--qty needs a whole number";
    }

    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, told);
        ExampleLine line;
        // The folder goes right after the verb: {"journal", "--since", "yesterday"} becomes
        // journal, folder, --since, yesterday. QFETCH made a local copy, so the data row stays as
        // it was.
        args.insert(1, line.folder.path());
        const Run run = kvllabel(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
        // Listing and refusing make no journal.
        QVERIFY(!QFileInfo::exists(line.folder.file(QStringLiteral("Korvel_Journal.db"))));
    }
};

QTEST_MAIN(TestCliJournal)
#include "tst_cli_journal.moc"
