// The files of a line folder found by name, on a real folder.

#include "common/FolderFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvl;

class TestFolderFiles : public QObject
{
    Q_OBJECT

private slots:
    void letterCaseFallback_data()
    {
        QTest::addColumn<QStringList>("entries"); // a trailing "/" makes a folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found");
        QTest::newRow("exact name") << QStringList{"info.ini"} << "info.ini"
                                    << "info.ini";
        QTest::newRow("copied from Windows: upper case")
            << QStringList{"INFO.INI", "KORVEL_DB.MDB"} << "info.ini"
            << "INFO.INI";
        QTest::newRow("database in mixed case") << QStringList{"korvel_db.MDB"} << "Korvel_DB.mdb"
                                                << "korvel_db.MDB";
        QTest::newRow("exact name wins") << QStringList{"INFO.INI", "info.ini"} << "info.ini"
                                         << "info.ini";
        QTest::newRow("two matches: none chosen")
            << QStringList{"INFO.INI", "Info.ini"} << "info.ini"
            << "info.ini";
        QTest::newRow("no match") << QStringList{"info.ini.bak", "nfo.ini"} << "info.ini"
                                  << "info.ini";
        QTest::newRow("a folder under the exact name is that entry")
            << QStringList{"Korvel_DB.mdb/", "KORVEL_DB.MDB"} << "Korvel_DB.mdb"
            << "Korvel_DB.mdb";
        QTest::newRow("empty folder") << QStringList{} << "info.ini"
                                      << "info.ini";
    }

    void letterCaseFallback()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, name);
        QFETCH(QString, found);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString& entry : entries) {
            if (entry.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
            } else {
                QFile file(dir.filePath(entry));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        QCOMPARE(folderFile(dir.path(), name), dir.path() + QLatin1Char('/') + found);
    }

    void theTwoFilesUseTheFallback()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char* entry : {"INFO.INI", "KORVEL_DB.MDB"}) {
            QFile file(dir.filePath(QString::fromLatin1(entry)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(iniFilePath(dir.path()), dir.filePath(QStringLiteral("INFO.INI")));
        QCOMPARE(modelDatabasePath(dir.path()), dir.filePath(QStringLiteral("KORVEL_DB.MDB")));
    }

    void missingFolderGivesTheExactPath()
    {
        QCOMPARE(iniFilePath(QStringLiteral("/nonexistent/line9")),
                 QStringLiteral("/nonexistent/line9/info.ini"));
    }
};

QTEST_GUILESS_MAIN(TestFolderFiles)
#include "tst_folderfiles.moc"
