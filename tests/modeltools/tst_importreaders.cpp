// A line keeps printing while models are imported into its file: the label's reading of the
// file is never kept out for the length of the import.

#include "common/FolderFiles.h"
#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/Recordset.h"
#include "modeltools/ModelFile.h"
#include "modeltools/ModelImport.h"
#include "tests/support/MasterTable.h"
#include "tests/support/ModelRows.h"
#include "tests/support/TestFolder.h"

#include <QtTest>

using namespace kvl::database;
using kvl::test::TestFolder;

namespace
{

QList<kvl::modeltools::SourceModel> manyModels(int count)
{
    QList<kvl::modeltools::SourceModel> models;
    models.reserve(count);
    for (int i = 1; i <= count; ++i) {
        QStringList values;
        for (const QVariant& v :
             kvl::test::modelRow(QStringLiteral("KM-IMPORT-%1").arg(i, 6, 10, QChar('0'))))
            values << v.toString();
        models << kvl::modeltools::SourceModel{i, QStringLiteral("line %1").arg(i), values};
    }
    return models;
}

// What a label reads, on a connection of its own that does not wait for a lock at all: "" when
// the file kept it out.
QString labelRead(const QString& path, const QString& model)
{
    try {
        Connection connection;
        Recordset rows;
        openModelQuery(connection, rows, ModelStore::file(path).withBusyWait({}),
                       selectModelSql(Dialect::File), {model});
        return rows.RecordCount() > 0 ? rows.Value(0).toString() : QStringLiteral("none");
    } catch (const DatabaseError& e) {
        return QString::fromStdString(e.what());
    }
}

} // namespace

class ImportReadersTest : public QObject
{
    Q_OBJECT

private slots:
    void labelsReadTheFileWhileAnImportRuns_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::newRow("leave out repeats") << false;
        QTest::newRow("strict") << true;
    }

    // Well past the page cache: the import's changes are many megabytes before its commit.
    void labelsReadTheFileWhileAnImportRuns()
    {
        QFETCH(bool, strict);
        const auto rule =
            strict ? kvl::modeltools::RepeatRule::Refuse : kvl::modeltools::RepeatRule::LeaveOut;
        TestFolder folder;
        kvl::modeltools::createModelDatabase(folder.path());
        const QString path = kvl::modelDatabasePath(folder.path());
        kvl::test::insertRows(path, {kvl::test::modelRow(QStringLiteral("KM-ON-THE-LINE"))});

        QStringList reads;
        const int count = 40000;
        const auto report = kvl::modeltools::addModels(
            ModelStore::file(path), QStringLiteral("import.csv"), manyModels(count), rule,
            [&](int added) {
                if (added % 10000 == 0)
                    reads << labelRead(path, QStringLiteral("KM-ON-THE-LINE")) + QLatin1Char('/') +
                                 labelRead(path, QStringLiteral("KM-IMPORT-000001"));
            });
        QCOMPARE(report.added, count);
        // The line's own model reads at every point; the imported ones only after the commit.
        QCOMPARE(reads, QStringList(4, QStringLiteral("KM-ON-THE-LINE/none")));
        QCOMPARE(labelRead(path, QStringLiteral("KM-IMPORT-040000")),
                 QStringLiteral("KM-IMPORT-040000"));
        QCOMPARE(kvl::test::countRows(path), count + 1);
    }

    // The import stays whole: one that fails at its end has added nothing, and the file reads
    // as before.
    void anImportThatFailsLateAddsNothing()
    {
        TestFolder folder;
        kvl::modeltools::createModelDatabase(folder.path());
        const QString path = kvl::modelDatabasePath(folder.path());
        kvl::test::insertRows(path, {kvl::test::modelRow(QStringLiteral("KM-ON-THE-LINE"))});
        QList<kvl::modeltools::SourceModel> models = manyModels(30000);
        models.last().values[0] = QStringLiteral("km-on-the-line");
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 kvl::modeltools::addModels(ModelStore::file(path),
                                                            QStringLiteral("import.csv"), models,
                                                            kvl::modeltools::RepeatRule::LeaveOut));
        QCOMPARE(kvl::test::countRows(path), 1);
        QCOMPARE(labelRead(path, QStringLiteral("KM-IMPORT-000001")), QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(ImportReadersTest)
#include "tst_importreaders.moc"
