// The kvllabel command line as a line engineer runs it.

#include "common/FolderFiles.h"
#include "common/Version.h"
#include "tests/support/ExampleLine.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/PrinterSim.h"
#include "tests/support/TestFolder.h"
#include "tests/tools/CliRun.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <sys/stat.h>

using namespace kvl::test;

namespace
{

QByteArray printerIni(const QString& device, const QByteArray& statusCheck)
{
    return "[PortMap]\nCOM1=" + device.toUtf8() + "\n[PRINTER]\nSTATUS_CHK=" + statusCheck +
           "\nPORT=COM1\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n";
}

// The environment of a line PC's shell without a desktop session.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void iniPrintsTheValueAsTheControlReadsIt()
    {
        TestFolder folder;
        folder.write(QStringLiteral("info.ini"), "[ Fixed_txt3 ]\r\nvalue = \"  Max. Power \"\r\n");
        const Run run = kvllabel({"ini", folder.file("info.ini"), "FIXED_TXT3", "Value"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{"  Max. Power "});
    }

    void databaseCommands()
    {
        TestFolder folder;
        QCOMPARE(kvllabel({"db", "init", folder.path()}).exitCode, 0);
        const Run again = kvllabel({"db", "init", folder.path()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(!again.errors.isEmpty());

        folder.write(QStringLiteral("bad.csv"), csvHeader() + "KM-1,1,1,1,1,1,1,t,1\nKM-2,1,1\n");
        const Run bad = kvllabel({"db", "import", folder.path(), folder.file("bad.csv")});
        QCOMPARE(bad.exitCode, 1);
        QVERIFY2(bad.errors.contains(QLatin1String("line 3")), qPrintable(bad.errors));
        QCOMPARE(kvllabel({"db", "list", folder.path()}).lines, QStringList());

        QCOMPARE(kvllabel({"db", "import", folder.path(), examplesDir() + "/models.csv"}).exitCode,
                 0);
        const Run list = kvllabel({"db", "list", folder.path()});
        QCOMPARE(list.exitCode, 0);
        QVERIFY(list.lines.size() >= 5);
        QVERIFY(list.lines.first().startsWith(QLatin1String("KM-")));
    }

    void initHonoursTheUmask_data()
    {
        QTest::addColumn<QString>("umask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << "022" << 0644;
        QTest::newRow("002, a shared group") << "002" << 0664;
        QTest::newRow("027") << "027" << 0640;
        QTest::newRow("077") << "077" << 0600;
    }

    // The model file is made as any new file of the user's: 0666 less the umask.
    void initHonoursTheUmask()
    {
        QFETCH(QString, umask);
        QFETCH(int, mode);
        TestFolder folder;
        const Run run = runProgram(QStringLiteral("/bin/sh"),
                                   {"-c", "umask " + umask + "; exec \"$0\" \"$@\"",
                                    binDir() + "/kvllabel", "db", "init", folder.path()});
        QCOMPARE(run.exitCode, 0);
        struct stat info {
        };
        QCOMPARE(
            ::stat(QFile::encodeName(kvl::modelDatabasePath(folder.path())).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), mode);
    }

    void csvImportLeavesOutRepeatsUnlessStrict()
    {
        TestFolder folder;
        QCOMPARE(kvllabel({"db", "init", folder.path()}).exitCode, 0);
        folder.write(QStringLiteral("m.csv"), csvHeader() + "KM-1,410,1,1,1,1,1,t,1\n" +
                                                  "km-1,420,1,1,1,1,1,t,1\n" +
                                                  " ,1,1,1,1,1,1,t,1\n" + "KM-2,1,1,1,1,1,1,t,1\n");
        const Run strict =
            kvllabel({"db", "import", folder.path(), folder.file("m.csv"), "--strict"});
        QCOMPARE(strict.exitCode, 1);
        QVERIFY2(strict.errors.contains("line 4: the model name is empty"),
                 qPrintable(strict.errors));
        QCOMPARE(kvllabel({"db", "list", folder.path()}).lines, QStringList());

        const Run run = kvllabel({"db", "import", folder.path(), folder.file("m.csv")});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines,
                 QStringList{"imported 2 models; 2 left out (listed on standard error)"});
        QVERIFY2(run.errors.contains(folder.file("m.csv") +
                                     ": left out line 3: the model \"km-1\" repeats line 2"),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains("left out line 4: the model name is empty"),
                 qPrintable(run.errors));
        const Run list = kvllabel({"db", "list", folder.path()});
        QCOMPARE(list.lines.size(), 2);
        QVERIFY(list.lines.first().startsWith(QLatin1String("KM-1\t410\t")));
    }

    void printAnswersFirstThenTheCodes()
    {
        ExampleLine line;
        const QString png = line.folder.file(QStringLiteral("label.png"));
        const Run ok =
            kvllabel({"print", line.folder.path(), "KM-450M-144H", "--serial", "KM450M2612000123",
                      "--glass", "GA;GB;", "--weight", "24.5", "--output", png});
        QCOMPARE(ok.lines, QStringList{"OK"});
        QCOMPARE(ok.exitCode, 0);
        QVERIFY(QFileInfo(png).size() > 0);

        const Run unknown = kvllabel({"print", line.folder.path(), "KM-NONE", "--output", png});
        QCOMPARE(unknown.lines, (QStringList{"NG", "16"}));
        QCOMPARE(unknown.exitCode, 1);

        const Run noDatabase = kvllabel({"print", "/nonexistent", "KM-450M-144H"});
        QCOMPARE(noDatabase.lines, (QStringList{"NG", "11"}));
    }

    void printTellsTheReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("told"); // a line of standard error
        QTest::newRow("layout fault")
            << "bold Tru" << QStringList{} << "KM-450M-144H"
            << "kvllabel: 100: [Fixed_txt0] FONTBOLD=\"Tru\" is not a boolean";
        QTest::newRow("--qty 0") << "" << QStringList{"--qty", "0"} << "KM-450M-144H"
                                 << "kvllabel: 100: copy count 0 is below 1";
        QTest::newRow("model not found")
            << "" << QStringList{} << "KM-NONE"
            << "kvllabel: 16: model \"KM-NONE\" is not in table Master of ";
        QTest::newRow("no model file") << "no model file" << QStringList{} << "KM-450M-144H"
                                       << "kvllabel: 11: no model database ";
    }

    // Without --verbose, every failure is told once with its reason, beside the log's line.
    void printTellsTheReason()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, options);
        QFETCH(QString, model);
        QFETCH(QString, told);
        ExampleLine line;
        if (setup == QLatin1String("bold Tru")) {
            const QString path = line.folder.file(QStringLiteral("info.ini"));
            QByteArray text = readAll(path);
            const QByteArray bold = "Print=True\nFONTBOLD=True\n";
            QVERIFY(text.contains(bold));
            line.folder.write(
                QStringLiteral("info.ini"),
                text.replace(text.indexOf(bold), bold.size(), "Print=True\nFONTBOLD=Tru\n"));
        } else if (setup == QLatin1String("no model file")) {
            QVERIFY(QFile::remove(line.folder.file(QStringLiteral("Korvel_DB.mdb"))));
        }
        QStringList args = {"print", line.folder.path(), model};
        args << options << "--output" << line.folder.file(QStringLiteral("label.png"));
        const Run run = kvllabel(args);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.lines.value(0), QStringLiteral("NG"));
        const QStringList errors = run.errors.split(QLatin1Char('\n'));
        QStringList toldLines;
        for (const QString& e : errors) {
            if (e.startsWith(told))
                toldLines << e;
        }
        QVERIFY2(toldLines.size() == 1, qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QLatin1String("kvl.label: label model=")),
                 qPrintable(run.errors));
    }

    void statusTellsTheReason_data()
    {
        QTest::addColumn<QByteArray>("printer");
        QTest::addColumn<QString>("told");
        QTest::newRow("STATUS_CHK not a Boolean")
            << QByteArray("STATUS_CHK=Maybe\nPORT=COM1")
            << "kvllabel: 10: printer status check: STATUS_CHK \"Maybe\" is not a Boolean";
        QTest::newRow("printer port that does not exist")
            << QByteArray("STATUS_CHK=True\nPORT=COM200") << "kvllabel: 14: printer status check: ";
    }

    void statusTellsTheReason()
    {
        QFETCH(QByteArray, printer);
        QFETCH(QString, told);
        ExampleLine line;
        const QString path = line.folder.file(QStringLiteral("info.ini"));
        QByteArray text = readAll(path);
        QVERIFY(text.contains("STATUS_CHK=False\nPORT=COM1"));
        line.folder.write(QStringLiteral("info.ini"),
                          text.replace("STATUS_CHK=False\nPORT=COM1", printer));
        const Run run = kvllabel({"status", line.folder.path()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(told), qPrintable(run.errors));
    }

    void scannerLineFailureOnlyWithVerbose_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("quiet") << false;
        QTest::newRow("--verbose") << true;
    }

    // Printing does not need the scanner: a line that does not open is told only when asked.
    void scannerLineFailureOnlyWithVerbose()
    {
        QFETCH(bool, verbose);
        ExampleLine line;
        QFile ini(line.folder.file(QStringLiteral("info.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QByteArray text = ini.readAll();
        ini.close();
        QVERIFY(text.contains("COM3=/dev/ttyUSB0"));
        line.folder.write(QStringLiteral("info.ini"),
                          text.replace("COM3=/dev/ttyUSB0", "COM3=/nonexistent/scanner"));
        QStringList args = {"print", line.folder.path(), "KM-450M-144H", "--serial", "S1"};
        if (verbose)
            args << "--verbose";
        args << "--output" << line.folder.file(QStringLiteral("label.png"));
        const Run run = kvllabel(args);
        QCOMPARE(run.lines, QStringList{"OK"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.errors.contains(QLatin1String("scanner line not opened (code 13)")), verbose);
        // Nor through the log or the reasons.
        QCOMPARE(run.errors.contains(QLatin1String("scanner line cannot be opened")), verbose);
    }

    // Without its file the window shows only that it cannot open the database; the command
    // names the file and how to make it. Told before the window, so also without a display.
    void modelsNamesAMissingModelFile()
    {
        QProcessEnvironment noDisplay = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            noDisplay.remove(QString::fromLatin1(name));
        const QString hint = QStringLiteral("kvllabel db init ");

        TestFolder empty;
        empty.copyExample(QStringLiteral("line1/info.ini"));
        const Run missing = kvllabel({"models", empty.path()}, noDisplay);
        QCOMPARE(missing.exitCode, 2);
        QVERIFY2(missing.errors.contains(hint + empty.path()), qPrintable(missing.errors));

        ExampleLine line;
        const Run present = kvllabel({"models", line.folder.path()}, noDisplay);
        QCOMPARE(present.exitCode, 2);
        QVERIFY2(!present.errors.contains(hint), qPrintable(present.errors));

        // A line on a model server has no file to miss.
        empty.write(QStringLiteral("info.ini"), "[Database]\nDriver=PostgreSQL\nService=models\n");
        const Run server = kvllabel({"models", empty.path()}, noDisplay);
        QVERIFY2(!server.errors.contains(hint), qPrintable(server.errors));
    }

    void statusReportsTheConditions_data()
    {
        QTest::addColumn<QStringList>("simulator");
        QTest::addColumn<QByteArray>("statusCheck");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("fit") << QStringList{} << QByteArray("True")
                             << QStringList{"", "printer fit to print"} << 0;
        QTest::newRow("paper out and paused")
            << QStringList{"--paper-out", "--pause"} << QByteArray("True")
            << QStringList{"5,6", "paper out", "printer paused"} << 1;
        QTest::newRow("check switched off")
            << QStringList{"--paper-out"} << QByteArray("False")
            << QStringList{"", "status check switched off (STATUS_CHK of [PRINTER])"} << 0;
        QTest::newRow("check not configured")
            << QStringList{} << QByteArray("")
            << QStringList{"10", "status check failed (printer line)"} << 1;
        // The control prints after these as after a fit printer; the line engineer must
        // not be told that the printer is fit.
        QTest::newRow("part of a reply")
            << QStringList{"--partial", "40"} << QByteArray("True")
            << QStringList{"", "a reply of 40 characters instead of 82 (labels are printed "
                               "without a check)"}
            << 1;
        QTest::newRow("silent printer")
            << QStringList{"--silent"} << QByteArray("True")
            << QStringList{"", "no reply from the printer (labels are printed without a check)"}
            << 1;
    }

    void statusReportsTheConditions()
    {
        QFETCH(QStringList, simulator);
        QFETCH(QByteArray, statusCheck);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        PrinterSim printer(simulator);
        QVERIFY(!printer.device().isEmpty());
        TestFolder folder;
        folder.write(QStringLiteral("info.ini"), printerIni(printer.device(), statusCheck));
        const Run run = kvllabel({"status", folder.path()});
        QCOMPARE(run.lines.mid(0, lines.size()), lines);
        QCOMPARE(run.exitCode, exitCode);
    }

    // The README's list of command forms is what a user types first: each form, as written
    // there, is one the command's own usage names.
    void printedFileIsCompleteAndAlone_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("pdf") << "pdf";
        QTest::newRow("png") << "png";
    }

    // The process ends as soon as the label is out: what it wrote is whole, in place, and
    // nothing half-written stays beside it.
    void printedFileIsCompleteAndAlone()
    {
        QFETCH(QString, suffix);
        ExampleLine line;
        TestFolder output;
        const QString file = output.file("label." + suffix);
        const Run run =
            kvllabel({"print", line.folder.path(), "KM-450M-144H", "--serial", "KM450M2612000123",
                      "--glass", "GA;GB;", "--weight", "24.5", "--output", file});
        QCOMPARE(run.lines, QStringList{"OK"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{"label." + suffix});
        if (suffix == QLatin1String("png")) {
            QVERIFY(!QImage(file).isNull());
            return;
        }
        const Run info = runProgram(QStringLiteral("pdfinfo"), {file});
        QCOMPARE(info.exitCode, 0);
        QVERIFY2(info.lines.contains(QRegularExpression(QStringLiteral("^Pages: +1$"))),
                 qPrintable(info.lines.join('\n')));
        const Run fonts = runProgram(QStringLiteral("pdffonts"), {file});
        QCOMPARE(fonts.exitCode, 0);
        QVERIFY(fonts.lines.size() > 2); // the text stays text, in embedded fonts
    }

    void usageNamesEveryCommandOfTheReadme()
    {
        QFile readme(examplesDir() + QStringLiteral("/../README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList text = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
        qsizetype line = text.indexOf(QStringLiteral("## The command line")) + 1;
        QVERIFY(line > 0);
        while (line < text.size() && text[line].isEmpty())
            ++line;
        QStringList forms;
        for (; line < text.size() && text[line].startsWith(QLatin1String("    kvllabel ")); ++line)
            forms << text[line].section(QLatin1String("  #"), 0, 0).trimmed();
        QVERIFY(forms.size() > 5);

        const Run run = kvllabel({"--help"});
        QCOMPARE(run.exitCode, 0);
        QStringList usage = run.lines;
        for (QString& form : usage)
            form = form.trimmed();
        QStringList missing;
        for (const QString& form : std::as_const(forms))
            if (!usage.contains(form))
                missing << form;
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1String("; "))));
    }

    void helpOnStandardOutput_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("told"); // a part of the help
        for (const char* help : {"--help", "-h"}) {
            QTest::addRow("kvllabel %s", help) << "kvllabel" << QStringList{help}
                                               << "kvllabel db import FOLDER FILE.csv [--strict]";
            QTest::addRow("print %s", help)
                << "kvllabel" << QStringList{"print", help} << "-d, --printer <QUEUE>";
            QTest::addRow("db %s", help)
                << "kvllabel" << QStringList{"db", help} << "kvllabel db list --service NAME";
            QTest::addRow("printer-sim %s", help)
                << "kvllabel-printer-sim" << QStringList{help} << "--raw-port <port>";
            QTest::addRow("host %s", help) << "kvllabel-host" << QStringList{help} << "[FOLDER]";
        }
        QTest::newRow("print, help after other arguments")
            << "kvllabel" << QStringList{"print", "/nonexistent", "KM-1", "--qty", "3", "--help"}
            << "  3  print: the label was printed with a warning";
        for (const char* command : {"status", "models", "ini", "journal", "reprint"})
            QTest::addRow("%s --help", command)
                << "kvllabel" << QStringList{command, "--help"} << QString("kvllabel ") + command;
        QTest::newRow("db import --help")
            << "kvllabel" << QStringList{"db", "import", "--help"} << "--table <NAME>";
        QTest::newRow("host, Qt's options too")
            << "kvllabel-host" << QStringList{"-platform", "offscreen", "--help"} << "--version";
    }

    // Help is asked for: it comes on standard output, and nothing else runs (no window, no
    // display needed, no label).
    void helpOnStandardOutput()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, told);
        const Run run = runProgram(binDir() + "/" + program, args, withoutDisplay());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.lines.join('\n').contains(told), qPrintable(run.lines.join('\n')));
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    }

    void versionOfTheProject_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("kvllabel") << "kvllabel" << QStringList{"--version"};
        QTest::newRow("kvllabel print") << "kvllabel" << QStringList{"print", "--version"};
        QTest::newRow("kvllabel db") << "kvllabel" << QStringList{"db", "list", "--version"};
        QTest::newRow("printer-sim") << "kvllabel-printer-sim" << QStringList{"--version"};
        QTest::newRow("host") << "kvllabel-host" << QStringList{"--version"};
    }

    void versionOfTheProject()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        const Run run = runProgram(binDir() + "/" + program, args, withoutDisplay());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.lines, QStringList{program + " " + QString::fromLatin1(kvl::ProductVersion)});
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("told"); // the first line of standard error
        QTest::addColumn<QString>("hint"); // where the help is
        const QString top = QStringLiteral("Try 'kvllabel --help'");
        const QString print = QStringLiteral("Try 'kvllabel print --help'");
        const QString db = QStringLiteral("Try 'kvllabel db --help'");
        QTest::newRow("no command")
            << "kvllabel" << QStringList{} << "kvllabel: no command given" << top;
        QTest::newRow("unknown command")
            << "kvllabel" << QStringList{"prnt"} << "kvllabel: unknown command 'prnt'" << top;
        QTest::newRow("unknown option first") << "kvllabel" << QStringList{"--verbose"}
                                              << "kvllabel: unknown option '--verbose'" << top;
        QTest::newRow("print without a model")
            << "kvllabel" << QStringList{"print", "/nonexistent"}
            << "kvllabel: print takes a FOLDER and a MODEL" << print;
        QTest::newRow("print, an option without its value")
            << "kvllabel" << QStringList{"print", "/nonexistent", "KM-1", "--qty"}
            << "kvllabel: Missing value after '--qty'." << print;
        QTest::newRow("print, --copies=x")
            << "kvllabel" << QStringList{"print", "/nonexistent", "KM-1", "--copies=x"}
            << "kvllabel: --qty needs a whole number from -32768 to 32767" << print;
        QTest::newRow("print, an option of another command")
            << "kvllabel" << QStringList{"print", "/nonexistent", "KM-1", "--strict"}
            << "kvllabel: Unknown option 'strict'." << print;
        QTest::newRow("print, --dpi without --output")
            << "kvllabel" << QStringList{"print", "/nonexistent", "KM-1", "--dpi=300"}
            << "kvllabel: --dpi sets the resolution of a preview: give --output too" << print;
        QTest::newRow("status, two folders")
            << "kvllabel" << QStringList{"status", "/a", "/b"} << "kvllabel: status takes a FOLDER"
            << "Try 'kvllabel status --help'";
        QTest::newRow("ini, no key") << "kvllabel" << QStringList{"ini", "f.ini", "S"}
                                     << "kvllabel: ini takes a FILE, a SECTION and a KEY"
                                     << "Try 'kvllabel ini --help'";
        QTest::newRow("db, unknown verb")
            << "kvllabel" << QStringList{"db", "drop", "/nonexistent"}
            << "kvllabel: not a form of a db command: drop /nonexistent" << db;
        QTest::newRow("db, unknown option")
            << "kvllabel" << QStringList{"db", "list", "/nonexistent", "--force"}
            << "kvllabel: Unknown option 'force'." << db;
        QTest::newRow("db, --service without a name")
            << "kvllabel" << QStringList{"db", "list", "--service"}
            << "kvllabel: Missing value after '--service'." << db;
        QTest::newRow("printer-sim, unknown option")
            << "kvllabel-printer-sim" << QStringList{"--paper"}
            << "kvllabel-printer-sim: Unknown option 'paper'."
            << "Try 'kvllabel-printer-sim --help'";
        QTest::newRow("printer-sim, an argument")
            << "kvllabel-printer-sim" << QStringList{"COM1"}
            << "kvllabel-printer-sim: unexpected argument COM1"
            << "Try 'kvllabel-printer-sim --help'";
        QTest::newRow("host, unknown option")
            << "kvllabel-host" << QStringList{"--folder=/srv/line1"}
            << "kvllabel-host: Unknown option 'folder'."
            << "Try 'kvllabel-host --help'";
        QTest::newRow("host, two folders")
            << "kvllabel-host" << QStringList{"/a", "/b"} << "kvllabel-host: one FOLDER at most"
            << "Try 'kvllabel-host --help'";
    }

    // A wrong command line: nothing done, nothing on standard output, the fault and where the
    // help is on standard error, status 2.
    void usageErrors()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, told);
        QFETCH(QString, hint);
        const Run run = runProgram(binDir() + "/" + program, args, withoutDisplay());
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.lines, QStringList());
        const QStringList errors = run.errors.split(QLatin1Char('\n'));
        QCOMPARE(errors.value(0), told);
        QVERIFY2(errors.value(1).startsWith(hint), qPrintable(run.errors));
    }

    void optionsWithEqualsOrApart_data()
    {
        QTest::addColumn<QStringList>("options"); // OUT stands for the preview's file
        QTest::newRow("apart") << QStringList{"--serial", "KM450M26", "--output", "OUT",
                                              "--dpi",    "150",      "--weight", "24.5"};
        QTest::newRow("with =") << QStringList{"--serial=KM450M26", "--output=OUT", "--dpi=150",
                                               "--weight=24.5"};
        QTest::newRow("before the positional arguments")
            << QStringList{"--dpi=150", "--serial", "KM450M26", "--output=OUT", "--weight", "24.5"};
        QTest::newRow("given twice: the last")
            << QStringList{"--dpi=600", "--serial=KM450M26", "--output=OUT", "--dpi", "150"};
    }

    // Every option form reaches the label: the preview's resolution and the serial's barcode.
    void optionsWithEqualsOrApart()
    {
        QFETCH(QStringList, options);
        ExampleLine line;
        const QString png = line.folder.file(QStringLiteral("label.png"));
        options.replaceInStrings(QStringLiteral("OUT"), png);
        QStringList args{"print"};
        if (options.first().startsWith(QLatin1String("--dpi")))
            args << options.takeFirst();
        args << line.folder.path() << "KM-450M-144H" << options;
        const Run run = kvllabel(args);
        QCOMPARE(run.lines, QStringList{"OK"});
        QCOMPARE(run.exitCode, 0);
        const QImage preview(png);
        QCOMPARE(qRound(preview.dotsPerMeterX() * 0.0254), 150);
        const Run zbar = runProgram(QStringLiteral("zbarimg"), {"--raw", "-q", png});
        QVERIFY2(zbar.lines.contains(QStringLiteral("KM450M26")), qPrintable(zbar.lines.join(' ')));
    }

    // --strict is read wherever it stands among the import's arguments.
    void dbFlagBeforeThePositionalArguments()
    {
        TestFolder folder;
        QCOMPARE(kvllabel({"db", "init", folder.path()}).exitCode, 0);
        folder.write(QStringLiteral("m.csv"),
                     csvHeader() + "KM-1,410,1,1,1,1,1,t,1\n" + "km-1,420,1,1,1,1,1,t,1\n");
        const Run strict =
            kvllabel({"db", "--strict", "import", folder.path(), folder.file("m.csv")});
        QCOMPARE(strict.exitCode, 1);
        QVERIFY2(strict.errors.contains("repeats line 2"), qPrintable(strict.errors));
        QCOMPARE(kvllabel({"db", "list", folder.path()}).lines, QStringList());
    }

    void statusCheckFailedButPrinted_data()
    {
        QTest::addColumn<QByteArray>("printer");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no such printer port") << QByteArray("STATUS_CHK=True\nPORT=COM200") << "1"
                                              << QStringList{"NG", "10", "14", "14"} << 3;
        QTest::newRow("STATUS_CHK not a Boolean") << QByteArray("STATUS_CHK=Maybe\nPORT=COM1")
                                                  << "1" << QStringList{"NG", "10", "10"} << 3;
        // The check failed and the label is refused after it: no label.
        QTest::newRow("and no copies") << QByteArray("STATUS_CHK=True\nPORT=COM200") << "0"
                                       << QStringList{"NG", "10", "14", "100", "100"} << 1;
        QTest::newRow("check switched off")
            << QByteArray("STATUS_CHK=False\nPORT=COM1") << "1" << QStringList{"OK"} << 0;
    }

    // "10" and "14" say that the status check failed, not the label: it was printed, and the
    // exit status tells it apart from a label that was not.
    void statusCheckFailedButPrinted()
    {
        QFETCH(QByteArray, printer);
        QFETCH(QString, qty);
        QFETCH(QStringList, lines);
        QFETCH(int, exitCode);
        ExampleLine line;
        const QString path = line.folder.file(QStringLiteral("info.ini"));
        QByteArray text = readAll(path);
        QVERIFY(text.contains("STATUS_CHK=False\nPORT=COM1"));
        line.folder.write(QStringLiteral("info.ini"),
                          text.replace("STATUS_CHK=False\nPORT=COM1", printer));
        const QString png = line.folder.file(QStringLiteral("label.png"));
        const Run run =
            kvllabel({"print", line.folder.path(), "KM-450M-144H", "-n", qty, "--output", png});
        QCOMPARE(run.lines, lines);
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(QFileInfo::exists(png), exitCode != 1);
    }

    void dbIndexAddsTheIndexOrListsTheRepeats_data()
    {
        QTest::addColumn<QString>("made");     // "init", "no index", "plain index"
        QTest::addColumn<QStringList>("rows"); // models in rowid order
        QTest::addColumn<QString>("verb");     // "index" or "convert"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("told"); // on standard output, or the lines of the refusal
        const QStringList two{"KM-A", "KM-B"};
        const QStringList repeats{"KM-A", "KM-B", "km-a", "KM-C", "KM-B", "Km-A"};
        QTest::newRow("made with it") << "init" << two << "index" << 0
                                      << QStringList{"has the unique index on Model already"};
        QTest::newRow("without, no repeats")
            << "no index" << two << "index" << 0 << QStringList{"added the unique index on Model"};
        QTest::newRow("without, repeats")
            << "no index" << repeats << "index" << 1
            << QStringList{"holds 2 models more than once", "\"KM-A\" in rows 1, 3, 6",
                           "\"KM-B\" in rows 2, 5"};
        // Another tool's index tells letter case apart; the lookup does not.
        QTest::newRow("plain index, case repeats")
            << "plain index" << QStringList{"KM-A", "km-a"} << "index" << 1
            << QStringList{"\"KM-A\" in rows 1, 2"};
        QTest::newRow("plain index, no repeats")
            << "plain index" << two << "index" << 0 << QStringList{"added the unique index"};
        QTest::newRow("convert, without") << "no index" << two << "convert" << 0
                                          << QStringList{"added the unique index on Model"};
        QTest::newRow("convert, repeats")
            << "no index" << repeats << "convert" << 1 << QStringList{"\"KM-B\" in rows 2, 5"};
    }

    // A file made before the unique index gets it on request, unless it already holds a model
    // more than once: then every such model is named with its rows, and the file stays as it
    // was.
    void dbIndexAddsTheIndexOrListsTheRepeats()
    {
        QFETCH(QString, made);
        QFETCH(QStringList, rows);
        QFETCH(QString, verb);
        QFETCH(int, exitCode);
        QFETCH(QStringList, told);
        TestFolder folder;
        const QString path = kvl::modelDatabasePath(folder.path());
        if (made == QLatin1String("plain index")) {
            folder.write(QStringLiteral("Korvel_DB.mdb"), QByteArray());
            createPlainMasterTable(path);
        } else {
            QCOMPARE(kvllabel({"db", "init", folder.path()}).exitCode, 0);
            if (made == QLatin1String("no index"))
                dropModelIndex(path);
        }
        QList<QVariantList> values;
        for (const QString& model : std::as_const(rows))
            values << modelRow(model);
        insertRows(path, values);
        const QByteArray before = readAll(path);

        const Run run = kvllabel({"db", verb, folder.path()});
        QCOMPARE(run.exitCode, exitCode);
        const QString text = exitCode == 0 ? run.lines.join('\n') : run.errors;
        for (const QString& part : std::as_const(told))
            QVERIFY2(text.contains(part), qPrintable(text));
        QCOMPARE(countRows(path), int(rows.size()));
        if (exitCode != 0) {
            QCOMPARE(readAll(path), before);
            return;
        }
        // Indexed now: the same model in another letter case is refused, and a second run
        // finds nothing to do.
        folder.write(QStringLiteral("again.csv"), csvHeader() + csvRow("km-b"));
        const Run again = kvllabel({"db", "import", folder.path(), folder.file("again.csv")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.errors.contains("already in the database"), qPrintable(again.errors));
        const Run second = kvllabel({"db", "index", folder.path()});
        QCOMPARE(second.exitCode, 0);
        QVERIFY2(second.lines.join('\n').contains("nothing to do"),
                 qPrintable(second.lines.join('\n')));
    }

    void statusOnAMissingPort()
    {
        TestFolder folder;
        folder.write(QStringLiteral("info.ini"), printerIni("/nonexistent/tty", "True"));
        const Run run = kvllabel({"status", folder.path()});
        QCOMPARE(run.lines.value(0), QStringLiteral("14"));
        QCOMPARE(run.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
