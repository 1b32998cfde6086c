// Two model windows adding the same model at the same moment, each on a connection of its own,
// to a file made before Master had its unique index: the model is stored once.

#include "common/FolderFiles.h"
#include "database/ModelStore.h"
#include "maintenance/AddModel.h"
#include "modeltools/ModelFile.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"

#include <QtTest>

#include <atomic>
#include <latch>
#include <thread>

using namespace kvl::database;

namespace
{

// One window's Add of model on a connection of its own, started with the other's.
void addOnce(const QString& path, const QString& model, std::latch& start,
             std::atomic<int>& inserted, std::atomic<int>& failed)
{
    try {
        Connection connection;
        Recordset duplicates;
        start.arrive_and_wait();
        if (kvl::maintenance::addModelOnce(connection, duplicates, ModelStore::file(path),
                                           kvl::test::modelRow(model)))
            ++inserted;
        duplicates.Close();
    } catch (const std::exception&) {
        ++failed;
    }
}

} // namespace

class AddModelRaceTest : public QObject
{
    Q_OBJECT

private slots:
    void twoWindowsStoreTheModelOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("same spelling") << "KM-RACE"
                                       << "KM-RACE";
        QTest::newRow("other letter case") << "KM-RACE"
                                           << "km-race";
    }

    void twoWindowsStoreTheModelOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        int twice = 0; // trials that stored the model twice
        int refused = 0;
        const int trials = 100;
        for (int trial = 0; trial < trials; ++trial) {
            kvl::test::TestFolder folder;
            kvl::modeltools::createModelDatabase(folder.path());
            const QString path = kvl::modelDatabasePath(folder.path());
            kvl::test::dropModelIndex(path);
            std::latch start(2);
            std::atomic<int> inserted = 0;
            std::atomic<int> failed = 0;
            std::thread a(addOnce, path, first, std::ref(start), std::ref(inserted),
                          std::ref(failed));
            std::thread b(addOnce, path, second, std::ref(start), std::ref(inserted),
                          std::ref(failed));
            a.join();
            b.join();
            const int rows = kvl::test::countRows(path);
            QCOMPARE(rows, inserted.load());
            if (rows > 1)
                ++twice;
            // The later writer waits for the earlier one's lock and then finds its model.
            refused += failed;
        }
        QCOMPARE(twice, 0);
        QCOMPARE(refused, 0);
    }

    // The step's own result: a stored model is found and nothing is written; a new one is
    // inserted with its nine values.
    void findsTheStoredModelOrInserts()
    {
        kvl::test::TestFolder folder;
        kvl::modeltools::createModelDatabase(folder.path());
        const QString path = kvl::modelDatabasePath(folder.path());
        kvl::test::dropModelIndex(path);
        kvl::test::insertRows(path, {kvl::test::modelRow("KM-STORED", "410")});
        Connection connection;
        Recordset duplicates;
        QVERIFY(!kvl::maintenance::addModelOnce(connection, duplicates, ModelStore::file(path),
                                                kvl::test::modelRow("km-stored", "999")));
        QCOMPARE(duplicates.RecordCount(), 1);
        QCOMPARE(duplicates.Value(1).toString(), QStringLiteral("410"));
        QVERIFY(kvl::maintenance::addModelOnce(connection, duplicates, ModelStore::file(path),
                                               kvl::test::modelRow("KM-NEW", "420")));
        QCOMPARE(duplicates.RecordCount(), 0);
        duplicates.Close();
        connection.Close();
        QCOMPARE(kvl::test::countRows(path), 2);
    }
};

QTEST_GUILESS_MAIN(AddModelRaceTest)
#include "tst_addmodel_race.moc"
