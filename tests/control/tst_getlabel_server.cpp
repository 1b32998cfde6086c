// The label request of a line that keeps its models on a real PostgreSQL server.

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "maintenance/Model_Manage.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelImport.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/PgCluster.h"
#include "tests/support/RecordingSurface.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace kvl;
using namespace kvl::test;

namespace
{

// The outcome of one label request, held as plain values so that a test can check it after the
// control is gone. The tests below tell two outcomes with code "16" apart: "NG" for a model that
// the store does not hold, and an empty answer for a store that could not be used.
struct Answer {
    QString answer;
    QStringList codes;
    QString log;
    QString reason; // lastFailure afterwards
};

// Prints one label from the line folder with a new control per call, so a test that calls it twice
// sees the second request start without the first one's control. The recorder is attached after
// setSetPath and holds only codes raised from then on. The control is destroyed on return, so log
// and reason have to be read before that.
Answer printOn(const QString& folder, const QString& modelName)
{
    Korvel control;
    label::RecordingSurface& paper = printOnRecording(control);
    control.setSetPath(folder);
    CodeRecorder recorder(control);
    // Glass and weight go in as null strings. What GetLabel leaves in its arguments is not looked
    // at.
    QString model = modelName, serial = QStringLiteral("S1"), glass, weight;
    qint16 qty = 1;
    Answer a;
    a.answer = control.GetLabel(model, serial, qty, glass, weight);
    a.codes = recorder.codes;
    // Joined into one text, so a test can search the whole job for a fragment such as
    // PrintText=455.
    a.log = paper.log().join(QLatin1Char('\n'));
    a.reason = control.lastFailure();
    return a;
}

} // namespace

// The tests share one database server and one table, and Qt Test runs them in the order of
// declaration, which matters here. adoconnGoesToTheServer counts the two models stored by
// initTestCase, so it has to run before modelWindowWorksOnTheServer adds a third.
// twoLinesShareOneService leaves 455 in place of 450 in the table, and stoppedServerThenRecovery
// has to start the server again after stopping it. A new test that writes to the table belongs
// after those that rely on the first contents.
class TestGetLabelServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        // Runs before each data row. Where Arial is not installed, label text is set in DejaVu
        // Sans instead; adding the same substitute again changes nothing.
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("DejaVu Sans"));
    }
    void lookupOnTheServer_data();
    void lookupOnTheServer();
    void fileDriverKeepsTheFile_data();
    void fileDriverKeepsTheFile();
    void unusableStoreGivesTheDamagedFileAnswer_data();
    void unusableStoreGivesTheDamagedFileAnswer();
    void adoconnGoesToTheServer();
    void twoLinesShareOneService();
    void modelWindowWorksOnTheServer();
    void stoppedServerThenRecovery();
    void message15NamesTheService();

private:
    // Names the store by its service, as a line's ini does. It dereferences m_cluster, so it can
    // be called only once initTestCase has created the cluster.
    database::ModelStore server() const
    {
        return database::ModelStore::service(m_cluster->service());
    }
    // Created once in initTestCase and kept until the test object is destroyed, so changes to the
    // table last from one test to the next.
    std::unique_ptr<PgCluster> m_cluster;
};

// Builds what the other tests rely on: the server first, then the table, its rows and two service
// entries for the failure rows. If the check on the cluster fails, Qt Test skips the remaining
// test functions.
void TestGetLabelServer::initTestCase()
{
    m_cluster = std::make_unique<PgCluster>();
    QVERIFY2(m_cluster->error().isEmpty(), qPrintable(m_cluster->error()));
    modeltools::createModelTable(server());
    QList<modeltools::SourceModel> models;
    for (const QString& model : {QStringLiteral("KM-450M-144H"), QStringLiteral("모듈-500")}) {
        // The number is taken before the entry is appended, so the two models get 1 and 2. The
        // texts are the model name followed by its eight values; "450", at index 1, is the one
        // later tests change or read back.
        models << modeltools::SourceModel{
            int(models.size()) + 1,
            QStringLiteral("row"),
            {model, "450", "41.2", "10.92", "49.5", "11.58", "1500", "IEC 61215", "24.5"}};
    }
    modeltools::addModels(server(), QStringLiteral("fixture"), models);

    // Used for a failure row below: the server is reachable, but it is expected to reject this
    // password.
    m_cluster->addWrongPasswordService(QStringLiteral("not-the-password-5678"));
    // Leads to the same server by the same socket folder and port, but to the database postgres
    // instead of the one with the model table. The connection succeeds and the look-up is what
    // fails.
    m_cluster->addService(QStringLiteral("notable"),
                          {QStringLiteral("host=") + m_cluster->socketDir(),
                           QStringLiteral("port=%1").arg(m_cluster->port()),
                           QStringLiteral("dbname=postgres"), QStringLiteral("user=line")});
}

// An empty "printed" means that no label text is checked for that row.
void TestGetLabelServer::lookupOnTheServer_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("printed");

    QTest::newRow("stored spelling") << "KM-450M-144H"
                                     << "OK" << QStringList{} << "KM-450M-144H";
    // The request is in lower case, yet the stored spelling is expected on the label: the printed
    // name comes from the row found, not from the caller's text.
    QTest::newRow("ASCII letters in another case") << "km-450m-144H"
                                                   << "OK" << QStringList{} << "KM-450M-144H";
    QTest::newRow("Korean") << "모듈-500"
                            << "OK" << QStringList{} << "모듈-500";
    // The name is compared untrimmed, so one extra blank makes it a different model.
    QTest::newRow("a trailing blank counts") << "KM-450M-144H "
                                             << "NG" << QStringList{"16"} << "";
    QTest::newRow("no such model") << "KM-999"
                                   << "NG" << QStringList{"16"} << "";
    // Pasted between quotes into the SQL, this text would make the condition read 'x' OR '1'='1',
    // which holds for any row. Passed as a value it is just a name that no row has, hence "16".
    QTest::newRow("quote cannot widen the look-up") << "x' OR '1'='1"
                                                    << "NG" << QStringList{"16"} << "";
}

void TestGetLabelServer::lookupOnTheServer()
{
    QFETCH(QString, model);
    QFETCH(QString, answer);
    QFETCH(QStringList, codes);
    QFETCH(QString, printed);
    // No model file in the folder: on the server it is not looked for.
    LineFolder line;
    // Three pieces of ini text joined into one file; the last one names the server as the line's
    // model store.
    line.writeIni(quietSerialSections() + modelNameTexts() + serverSection(m_cluster->service()));
    const Answer a = printOn(line.folder.path(), model);
    QCOMPARE(a.answer, answer);
    QCOMPARE(a.codes, codes);
    // Rows that expect "NG" have nothing to look for in the log.
    if (!printed.isEmpty())
        QVERIFY2(a.log.contains(QStringLiteral("PrintText=") + printed), qPrintable(a.log));
}

// Covers the driver that reads the model file, chosen by name or by leaving the section out.
// Without a file the code is "11", not the "16" of a model that is not found.
void TestGetLabelServer::fileDriverKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("codes");
    // A Service entry is present on purpose: with Driver=File it must not send the look-up to the
    // server.
    const QByteArray file = "[Database]\nDriver=File\nService=models\n";
    QTest::newRow("Driver=File, file present") << file << true << "OK" << QStringList{};
    QTest::newRow("Driver=File, no file") << file << false << "NG" << QStringList{"11"};
    // No [Database] section gives the same result as Driver=File, so an ini without the section
    // stays with the file.
    QTest::newRow("no section, no file") << QByteArray() << false << "NG" << QStringList{"11"};
}

void TestGetLabelServer::fileDriverKeepsTheFile()
{
    QFETCH(QByteArray, section);
    QFETCH(bool, withFile);
    QFETCH(QString, answer);
    QFETCH(QStringList, codes);
    LineFolder line;
    if (withFile)
        line.writeDatabase({QStringLiteral("KM-450M-144H,1,1,1,1,1,1,file,1")});
    line.writeIni(quietSerialSections() + modelNameTexts() + section);
    // Asked for in lower case while the file holds capitals, so the file look-up has to ignore
    // case as the server look-up does.
    const Answer a = printOn(line.folder.path(), QStringLiteral("km-450m-144h"));
    QCOMPARE(a.answer, answer);
    QCOMPARE(a.codes, codes);
}

// The rows go from settings refused by their text alone, through a service that cannot be found,
// to errors reported by the server itself.
void TestGetLabelServer::unusableStoreGivesTheDamagedFileAnswer_data()
{
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QString>("reason"); // a part of the reason beside "16"
    QTest::newRow("unknown driver") << QByteArray("[Database]\nDriver=Oracle\nService=models\n")
                                    << "[Database] Driver=Oracle is neither File nor PostgreSQL";
    QTest::newRow("no service") << QByteArray("[Database]\nDriver=PostgreSQL\n")
                                << "\"\" is not a service name";
    // In a PostgreSQL connection string a blank separates options, so this value could also set
    // the database. The whole text is expected to be refused as a name.
    QTest::newRow("service name with an option")
        << QByteArray("[Database]\nDriver=PostgreSQL\nService=models dbname=postgres\n")
        << "\"models dbname=postgres\" is not a service name";
    QTest::newRow("service not in the service file")
        << serverSection("nosuch") << "service \"nosuch\" not found";
    QTest::newRow("wrong password")
        << serverSection("wrongpw") << "password authentication failed for user \"line\"";
    // The comparison is case-sensitive. PostgreSQL folds an unquoted table name to lower case, so
    // its message says master, not Master.
    QTest::newRow("database without the table") << serverSection("notable") << "master";
}

void TestGetLabelServer::unusableStoreGivesTheDamagedFileAnswer()
{
    QFETCH(QByteArray, section);
    QFETCH(QString, reason);
    LineFolder line;
    // A file in the folder does not stand in for the server the line names.
    line.writeDatabase({QStringLiteral("KM-450M-144H,1,1,1,1,1,1,file,1")});
    line.writeIni(quietSerialSections() + modelNameTexts() + section);
    const Answer a = printOn(line.folder.path(), QStringLiteral("KM-450M-144H"));
    // An empty answer, not "NG": the request could not be decided at all, unlike a model that was
    // looked for and not found.
    QCOMPARE(a.answer, QString());
    QCOMPARE(a.codes, QStringList{"16"});
    // No print job may have been started, not even an empty one.
    QVERIFY(!a.log.contains(QStringLiteral("BeginDocument")));
    QVERIFY2(a.reason.contains(reason), qPrintable(a.reason));
}

// ADOconn is given a path that does not exist, so it can only succeed by following the ini to the
// server. The count of 2 is the number of models stored by initTestCase.
void TestGetLabelServer::adoconnGoesToTheServer()
{
    LineFolder line;
    line.writeIni(quietSerialSections() + serverSection(m_cluster->service()));
    Korvel control;
    control.setSetPath(line.folder.path());
    CodeRecorder recorder(control);
    QVariant path = QStringLiteral("/no/such/Korvel_DB.mdb");
    QString sql = QStringLiteral("select * from Master order by Model");
    control.ADOconn(path, sql);
    QCOMPARE(recorder.codes, QStringList{});
    QCOMPARE(control.adoRS()->State(), int(database::adStateOpen));
    QCOMPARE(control.adoRS()->RecordCount(), 2);
    // Compares names and order, since callers may read fields by position, as Value(1) does
    // further down.
    QCOMPARE(control.adoRS()->FieldNames(), database::masterColumns());
}

void TestGetLabelServer::twoLinesShareOneService()
{
    LineFolder first, second;
    for (LineFolder* line : {&first, &second})
        line->writeIni(quietSerialSections() + modelNameTexts() +
                       serverSection(m_cluster->service()));
    QCOMPARE(printOn(first.folder.path(), QStringLiteral("KM-450M-144H")).answer, "OK");

    // A correction made for one line is what the other prints next.
    {
        // The inner block closes the recordset and its connection before the second line prints.
        database::Connection c;
        database::Recordset rs;
        // Eight new values come first and the model to change comes last, in the order the
        // statement takes them. The key is in lower case and still has to hit KM-450M-144H; 450
        // becomes 455.
        database::openModelQuery(
            c, rs, server(), database::updateModelSql(database::Dialect::Server),
            {"455", "41.2", "10.92", "49.5", "11.58", "1500", "corrected", "24.5", "km-450m-144h"});
    }
    const Answer a = printOn(second.folder.path(), QStringLiteral("KM-450M-144H"));
    QCOMPARE(a.answer, QStringLiteral("OK"));
    QVERIFY2(a.log.contains(QStringLiteral("PrintText=455")), qPrintable(a.log));
}

// SetModel is expected to return only after the window is closed, so the clicks have to come from
// a timer that fires while it runs. The timer is therefore started before the call, and the
// results are checked after it.
void TestGetLabelServer::modelWindowWorksOnTheServer()
{
    LineFolder line;
    line.writeIni(quietSerialSections() + serverSection(m_cluster->service()));
    Korvel control;
    control.setSetPath(line.folder.path());
    CodeRecorder recorder(control);
    // Plays the operator: adds a model, then picks the model the boxes show.
    QString shownFirst;
    QTimer operatorHand;
    connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<maintenance::Model_Manage*>(w);
            if (!window || !window->isVisible())
                continue;
            // Stopped before the first click, so a further tick cannot repeat the steps while a
            // click is being handled.
            operatorHand.stop();
            window->Command2(0)->click();
            window->Text1(0)->setText(QStringLiteral("KM-FROM-WINDOW"));
            window->Text1(1)->setText(QStringLiteral("610"));
            window->Command1(0)->click();
            // Read after the add, because the boxes need not still show the model just typed.
            // SelectModel is compared with this text.
            shownFirst = window->Text1(0)->text();
            window->findChild<QPushButton*>(QStringLiteral("Command3"))->click();
        }
    });
    operatorHand.start(30);
    control.SetModel();

    QCOMPARE(recorder.codes, QStringList{});
    // Still empty if the window was not found, which would otherwise make the next comparison
    // meaningless.
    QVERIFY(!shownFirst.isEmpty());
    QCOMPARE(control.SelectModel(), shownFirst);
    database::Connection c;
    database::Recordset rs;
    // Looks the new model up over a separate connection, to prove that it reached the server and
    // not just the window.
    database::openModelQuery(c, rs, server(), database::selectModelSql(database::Dialect::Server),
                             {QStringLiteral("km-from-window")});
    QCOMPARE(rs.RecordCount(), 1);
    QCOMPARE(rs.Value(1).toString(), QStringLiteral("610"));
}

// One folder is used before, during and after the outage. The first label proves that the setup
// works, so the later failure can be put down to the stopped server.
void TestGetLabelServer::stoppedServerThenRecovery()
{
    LineFolder line;
    line.writeIni(quietSerialSections() + modelNameTexts() + serverSection(m_cluster->service()));
    QCOMPARE(printOn(line.folder.path(), QStringLiteral("KM-450M-144H")).answer, "OK");

    QVERIFY(m_cluster->stop());
    const Answer down = printOn(line.folder.path(), QStringLiteral("KM-450M-144H"));
    QCOMPARE(down.answer, QString());
    QCOMPARE(down.codes, QStringList{"16"});
    QVERIFY2(down.reason.startsWith(QStringLiteral("Cannot reach the model server of service ") +
                                    m_cluster->service()),
             qPrintable(down.reason));

    // Needed for the last label here, and it leaves the server running for tests that follow.
    QVERIFY2(m_cluster->start(), qPrintable(m_cluster->error()));
    const Answer back = printOn(line.folder.path(), QStringLiteral("KM-450M-144H"));
    QCOMPARE(back.answer, QStringLiteral("OK"));
    QCOMPARE(back.codes, QStringList{});
    QCOMPARE(back.reason, QString());
}

// The window's message keeps its fixed text but names the service, since a server line uses no
// file; the true cause goes to the host beside the code.
void TestGetLabelServer::message15NamesTheService()
{
    // A host that is a path means a socket folder to PostgreSQL's client library. No server
    // listens in this one, so connecting fails without stopping the shared server.
    m_cluster->addService(QStringLiteral("nowhere"),
                          {QStringLiteral("host=") + m_cluster->folder() + QStringLiteral("/none"),
                           QStringLiteral("dbname=models"), QStringLiteral("user=line")});
    LineFolder line;
    line.writeIni(quietSerialSections() + serverSection(QStringLiteral("nowhere")));
    Korvel control;
    control.setSetPath(line.folder.path());
    QStringList codes, reasons;
    // Connected directly because the reason is wanted together with its code.
    connect(&control, &Korvel::failed, &control, [&](const QString& code, const QString& reason) {
        codes << code;
        reasons << reason;
    });

    const QStringList texts = messagesOfModelWindow(control);
    // Ends the test on any other count, so texts[0] below exists.
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral(
                 "nowhere\r\n : 이미 다른 사용자가 'Master' 테이블을 단독 사용 모드로 열었거나")),
             qPrintable(texts[0]));
    QVERIFY(!texts[0].contains(QStringLiteral("Korvel_DB.mdb")));
    QCOMPARE(codes, QStringList{QStringLiteral("15")});
    QVERIFY2(
        reasons[0].startsWith(QStringLiteral("Cannot reach the model server of service nowhere: ")),
        qPrintable(reasons[0]));
    QCOMPARE(control.lastFailure(), reasons[0]);
}

// Supplies main with an application object, which the model window's widgets need.
QTEST_MAIN(TestGetLabelServer)
#include "tst_getlabel_server.moc"
