/*
 * Runs the CSV parser over tables of byte strings, some to be accepted and some to be refused. Qt
 * Test calls a data slot first, then its test slot once per row, and QFETCH finds the columns by
 * the names given in the data slot, so the two must agree. An accepted row lists the expected
 * records and the line on which each begins; a refused row gives the line and a piece of the text
 * the exception must carry.
 */
#include "modeltools/ModelCsv.h"
#include "modeltools/ModelFileError.h"

#include <QtTest>

using namespace kvl::database;

using Records = QList<QStringList>;

class ModelCsvTest : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

void ModelCsvTest::parses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << Records{{"a", "b"}, {"1", "2"}}
                        << QList<int>{1, 2};
    QTest::newRow("CR LF, no final line end")
        << QByteArray("a,b\r\n1,2") << Records{{"a", "b"}, {"1", "2"}} << QList<int>{1, 2};
    QTest::newRow("byte-order mark")
        << QByteArray("\xEF\xBB\xBFModel,x\n") << Records{{"Model", "x"}} << QList<int>{1};
    QTest::newRow("empty fields") << QByteArray(",,\n") << Records{{"", "", ""}} << QList<int>{1};
    QTest::newRow("blanks kept") << QByteArray(" a , b \n") << Records{{" a ", " b "}}
                                 << QList<int>{1};
    QTest::newRow("quoted comma") << QByteArray("\"Mono, half-cell\",2\n")
                                  << Records{{"Mono, half-cell", "2"}} << QList<int>{1};
    // Two quotes inside a quoted field stand for one, so the first field reads KM "X"; the second
    // is quoted but empty.
    QTest::newRow("doubled quotes")
        << QByteArray("\"KM \"\"X\"\"\",\"\"\n") << Records{{"KM \"X\"", ""}} << QList<int>{1};
    QTest::newRow("line end inside quotes counts lines")
        << QByteArray("h\n\"two\r\nlines\",x\nlast,y\n")
        << Records{{"h"}, {"two\r\nlines", "x"}, {"last", "y"}} << QList<int>{1, 2, 4};
    QTest::newRow("blank lines skipped")
        << QByteArray("h\n\n\r\nrow\n\n") << Records{{"h"}, {"row"}} << QList<int>{1, 4};
    QTest::newRow("apostrophe") << QByteArray("KM-O'NEIL,' OR '1'='1\n")
                                << Records{{"KM-O'NEIL", "' OR '1'='1"}} << QList<int>{1};
    QTest::newRow("korean") << QByteArray("단결정 모듈,\"양면, 모듈\"\n")
                            << Records{{QStringLiteral("단결정 모듈"),
                                        QStringLiteral("양면, 모듈")}}
                            << QList<int>{1};
    QTest::newRow("empty file") << QByteArray() << Records{} << QList<int>{};
}

void ModelCsvTest::parses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Records, records);
    QFETCH(QList<int>, lines);
    const QList<kvl::modeltools::CsvRecord> parsed = kvl::modeltools::parseCsv(bytes);
    Records fields;
    QList<int> at;
    for (const kvl::modeltools::CsvRecord& r : parsed) {
        fields << r.fields;
        at << r.line;
    }
    QCOMPARE(fields, records);
    QCOMPARE(at, lines);
}

void ModelCsvTest::refuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("quote not closed") << QByteArray("h\nok\n\"open,x\nmore\n") << 3 << "not closed";
    QTest::newRow("text after closing quote")
        << QByteArray("h\n\"a\"b,c\n") << 2 << "after the closing quote";
    QTest::newRow("quote inside unquoted field")
        << QByteArray("h\nK\"M,1\n") << 2 << "quote inside";
    QTest::newRow("invalid byte") << QByteArray("h\nok\nok\nK\xFFM,1\n") << 4 << "UTF-8";
    QTest::newRow("overlong encoding") << QByteArray("h\n\xC0\xAF\n") << 2 << "UTF-8";
    // The input ends after two bytes of a three-byte character.
    QTest::newRow("cut sequence at end") << QByteArray("h\nKM\xED\x95") << 2 << "UTF-8";
    QTest::newRow("Korean in CP949") << QByteArray("h\n\xB4\xDC\xB0\xE1\xC1\xA4\n") << 2 << "UTF-8";
    QTest::newRow("stray carriage return") << QByteArray("h\na\rb\n") << 2 << "carriage return";
    // The size is passed because QByteArray would otherwise end the text at the first NUL.
    QTest::newRow("NUL byte") << QByteArray("h\na\0b\n", 7) << 2 << "NUL";
    QTest::newRow("error in a record after a multi-line field")
        << QByteArray("h\n\"a\nb\",c\n\"d\"e\n") << 4 << "after the closing quote";
}

void ModelCsvTest::refuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    QFETCH(QString, reason);
    try {
        kvl::modeltools::parseCsv(bytes);
        // Reached only when nothing was thrown.
        QFAIL("accepted");
    } catch (const kvl::modeltools::ModelFileError& e) {
        QCOMPARE(e.line(), line);
        const QString what = QString::fromStdString(e.what());
        QVERIFY2(what.startsWith(QStringLiteral("line %1: ").arg(line)), qPrintable(what));
        QVERIFY2(what.contains(reason), qPrintable(what));
    }
}

QTEST_GUILESS_MAIN(ModelCsvTest)
#include "tst_modelcsv.moc"
