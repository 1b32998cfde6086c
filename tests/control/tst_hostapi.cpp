// The control as a Qt host reaches it: its value signals queued to another thread, its
// properties and invokable methods through the meta-object.
#include "control/Preview.h"
#include "tests/control/KorvelFixture.h"
#include "tests/support/Pty.h"

#include <QMetaObject>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

using namespace kvl;
using namespace kvl::test;

namespace
{

const QString kModel = QStringLiteral("KM-450M-144H");
const QString kSerial = QStringLiteral("KM450M2612000123");

// What a receiver in another thread was handed, and whether it ran there.
struct Received {
    QMutex mutex;
    QStringList scans;
    QStringList codes;
    QStringList failures;
    bool offThread = true;

    void note(QStringList& list, const QString& text, const QThread* expected)
    {
        const QMutexLocker lock(&mutex);
        list << text;
        offThread = offThread && QThread::currentThread() == expected;
    }
    QStringList take(const QStringList& list)
    {
        const QMutexLocker lock(&mutex);
        return list;
    }
};

// A thread with a receiver living in it, ended and joined at the end of the scope.
struct ReceiverThread {
    QThread thread;
    QObject* receiver = new QObject;

    ReceiverThread()
    {
        receiver->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
        thread.start();
    }
    ~ReceiverThread()
    {
        thread.quit();
        thread.wait();
    }
};

} // namespace

class TestHostApi : public QObject
{
    Q_OBJECT
private slots:
    void valueSignalsReachAnotherThread()
    {
        Pty scanner;
        LineFolder line; // no model database: a label raises "11"
        line.writeIni("[PortMap]\nCOM3=" + scanner.slavePath().toUtf8() +
                      "\n[Scanner]\nPORT=COM3\nBAUD=9600\nPARITY=N\nDATABITS=8\nSTOPBITS=1\n");
        Korvel control;
        // Handlers of the by-reference events that assign, as a host may: the value signals
        // carry what the control raised.
        connect(&control, &Korvel::OnScanData, &control,
                [](QString& scan) { scan = QStringLiteral("changed by the host"); });
        connect(&control, &Korvel::OnErrNumber, &control,
                [](QString& code) { code = QStringLiteral("0"); });
        ReceiverThread other;
        Received got;
        QThread* const there = &other.thread;
        connect(&control, &Korvel::scanned, other.receiver,
                [&got, there](const QString& scan) { got.note(got.scans, scan, there); });
        connect(&control, &Korvel::errorRaised, other.receiver,
                [&got, there](const QString& code) { got.note(got.codes, code, there); });
        connect(&control, &Korvel::failed, other.receiver,
                [&got, there](const QString& code, const QString& reason) {
                    got.note(got.failures, code + QLatin1Char('|') + reason, there);
                });
        control.setSetPath(line.folder.path());

        scanner.write("S1\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(got.take(got.scans), QStringList{"S1\r\n"}, 5000);
        QCOMPARE(control.getLabel(kModel, kSerial, 1, QString(), QStringLiteral("24.5")),
                 QStringLiteral("NG"));
        QTRY_COMPARE_WITH_TIMEOUT(got.take(got.codes), QStringList{"11"}, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(got.take(got.failures).size(), 1, 5000);
        const QString failure = got.take(got.failures).first();
        QVERIFY2(failure.startsWith(QLatin1String("11|no model database ")), qPrintable(failure));
        QVERIFY(failure.endsWith(QLatin1String("Korvel_DB.mdb")));
        QVERIFY(got.offThread);
    }

    void propertiesThroughTheMetaObject()
    {
        LineFolder line;
        line.writeIni(quietSerialSections());
        Korvel control;
        QSignalSpy folderSpy(&control, &Korvel::folderChanged);
        QSignalSpy modelSpy(&control, &Korvel::selectedModelChanged);
        QVERIFY(control.setProperty("folder", line.folder.path()));
        QCOMPARE(control.SetPath(), line.folder.path());
        QCOMPARE(control.property("folder").toString(), line.folder.path());
        control.setSetPath(line.folder.path()); // the same folder again: no change
        QCOMPARE(folderSpy.count(), 1);
        QCOMPARE(folderSpy.at(0).at(0).toString(), line.folder.path());

        QCOMPARE(control.property("selectedModel").toString(), QString());
        QVERIFY(control.setProperty("selectedModel", kModel));
        QCOMPARE(control.SelectModel(), kModel);
        QCOMPARE(modelSpy.count(), 1);

        // The last reason is the host's to read, not to write.
        const QMetaProperty reason =
            control.metaObject()->property(control.metaObject()->indexOfProperty("lastFailure"));
        QVERIFY(reason.isValid());
        QVERIFY(!reason.isWritable());
        QVERIFY(reason.hasNotifySignal());
        // The folder has no scanner device: the put left its reason, which the next request
        // clears before it fails for a reason of its own.
        QVERIFY(control.lastFailure().startsWith(QLatin1String("the scanner line cannot")));
        QSignalSpy reasonSpy(&control, &Korvel::lastFailureChanged);
        QString answer;
        QVERIFY(QMetaObject::invokeMethod(&control, "getLabel", Q_RETURN_ARG(QString, answer),
                                          Q_ARG(QString, kModel), Q_ARG(QString, kSerial),
                                          Q_ARG(int, 1), Q_ARG(QString, QString()),
                                          Q_ARG(QString, QStringLiteral("24.5"))));
        QCOMPARE(answer, QStringLiteral("NG"));
        QVERIFY(control.property("lastFailure")
                    .toString()
                    .startsWith(QLatin1String("no model database ")));
        QCOMPARE(reasonSpy.count(), 2);
        QCOMPARE(reasonSpy.at(0).at(0).toString(), QString());
        QCOMPARE(reasonSpy.at(1).at(0).toString(), control.lastFailure());
    }

    void invokablesThroughTheMetaObject()
    {
        LineFolder line;
        copyExampleLine(line);
        const QString file = line.folder.file(QStringLiteral("label.png"));
        Korvel control;
        control.setSetPath(line.folder.path());
        control.setPrintingSurface(previewSurface(file, PreviewFormat::Png, 203));
        CodeRecorder recorder(control);
        QString answer;
        QVERIFY(QMetaObject::invokeMethod(
            &control, "getLabel", Q_RETURN_ARG(QString, answer), Q_ARG(QString, kModel),
            Q_ARG(QString, kSerial), Q_ARG(int, 1),
            Q_ARG(QString, QStringLiteral("GL2612A0001;GL2612B0002;")),
            Q_ARG(QString, QStringLiteral("24.5"))));
        QCOMPARE(answer, QStringLiteral("OK"));
        QCOMPARE(recorder.codes, QStringList());
        QVERIFY(QImage(file).width() > 0);

        // The example line's status check is off: no conditions, no code.
        QString conditions = QStringLiteral("unset");
        QVERIFY(
            QMetaObject::invokeMethod(&control, "CheckPrinter", Q_RETURN_ARG(QString, conditions)));
        QCOMPARE(conditions, QString());
        QVERIFY(control.metaObject()->indexOfMethod("SetModel()") >= 0);
        QVERIFY(QMetaObject::invokeMethod(&control, "prepareLabel"));
        QCOMPARE(recorder.codes, QStringList());
    }

    // A worker thread asks the control on the application's thread for a label and waits
    // for its answer, as Qt's rules allow for arguments taken by value.
    void labelAskedFromAnotherThread()
    {
        LineFolder line;
        copyExampleLine(line);
        const QString file = line.folder.file(QStringLiteral("label.png"));
        Korvel control;
        control.setSetPath(line.folder.path());
        control.setPrintingSurface(previewSurface(file, PreviewFormat::Png, 203));
        QString answer;
        bool invoked = false;
        QThread* worker = QThread::create([&] {
            invoked = QMetaObject::invokeMethod(
                &control, "getLabel", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QString, answer),
                Q_ARG(QString, kModel), Q_ARG(QString, kSerial), Q_ARG(int, 1),
                Q_ARG(QString, QString()), Q_ARG(QString, QStringLiteral("24.5")));
        });
        worker->start();
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 20000);
        worker->wait();
        delete worker;
        QVERIFY(invoked);
        QCOMPARE(answer, QStringLiteral("OK"));
    }

    void copyCountOutsideSixteenBitsIsNotNarrowed()
    {
        LineFolder line;
        copyExampleLine(line);
        const QString file = line.folder.file(QStringLiteral("label.png"));
        Korvel control;
        control.setSetPath(line.folder.path());
        control.setPrintingSurface(previewSurface(file, PreviewFormat::Png, 203));
        // 65537 would be 1 copy if cut to 16 bits.
        QCOMPARE(control.getLabel(kModel, kSerial, 65537, QString(), QStringLiteral("24.5")),
                 QStringLiteral("NG"));
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_MAIN(TestHostApi)
#include "tst_hostapi.moc"
