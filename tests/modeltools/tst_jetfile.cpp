// The Jet reader on real Access files, checked against mdbtools' own export program.

#include "modeltools/JetFile.h"
#include "tests/support/MdbTools.h"
#include "tests/support/TestFolder.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <clocale>

using namespace kvl::database;
using kvl::test::jetTestFile;
using kvl::test::mdbExport;
using kvl::test::mdbTables;
using kvl::test::readAll;
using kvl::test::TestFolder;

namespace
{

// mdb-export's view of a table: the header, then one row per record. Binary columns come out
// empty.
QList<QStringList> exported(const QString& file, const QString& table)
{
    // Both date formats are spelled out, year first and down to the second, because that is how
    // the reader writes a date. The two outputs can then be compared as plain text.
    return mdbExport(file, table,
                     {"-b", "strip", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S"});
}

// Every table of a file with all its columns that have a text form.
QList<kvl::modeltools::JetRows> everyTable(const kvl::modeltools::JetFile& jet)
{
    QList<kvl::modeltools::JetRows> tables;
    // The negative lookahead drops columns whose names begin with Picture or Photo. The reader
    // refuses binary columns asked for by name, so one of them would end the whole reading with a
    // JetError.
    for (const QString& table : jet.tables())
        tables << jet.read(table,
                           jet.columns(table).filter(QRegularExpression("^(?!Picture|Photo)")));
    return tables;
}

// Sets the locale of the whole program for as long as it lives, as a host program may.
class ProgramLocale
{
public:
    // With a null name setlocale only reports the present locale. The answer is copied into a
    // QByteArray because a later setlocale call may overwrite the string it returned.
    explicit ProgramLocale(const char* name) : m_previous(setlocale(LC_ALL, nullptr))
    {
        // setlocale gives null and changes nothing when the system does not have the locale.
        // isSet() passes that on, so a test can tell that it would be running in the old locale.
        m_set = setlocale(LC_ALL, name) != nullptr;
    }
    // As a destructor this also runs when a failed check leaves the test early, so the tests after
    // it start in the locale they expect.
    ~ProgramLocale() { setlocale(LC_ALL, m_previous.constData()); }
    // A copy would put the old locale back a second time, at a moment when another one may be in
    // force.
    ProgramLocale(const ProgramLocale&) = delete;
    ProgramLocale& operator=(const ProgramLocale&) = delete;
    bool isSet() const { return m_set; }

private:
    QByteArray m_previous;
    bool m_set = false;
};

// Writes a password into the header of a copy of a Jet file. An empty password is stored as
// zeros behind the header's fixed scrambling, so the password's own bytes, laid over the
// stored ones, give what a protected file holds.
void protect(const QString& path, const QByteArray& password)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // Only the header up to the password's last byte is read. A password of 6 bytes takes 0x42 to
    // 0x47, so 72 bytes are read, changed and written back.
    QByteArray bytes = f.read(0x42 + password.size());
    for (qsizetype i = 0; i < password.size(); ++i)
        bytes[0x42 + i] = static_cast<char>(bytes[0x42 + i] ^ password[i]);
    // The read has moved the position to the end of those bytes. Going back to 0 overwrites them
    // in place, and the rest of the file stays, since ReadWrite does not truncate.
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The code page in the header of a copy of nwind.mdb (1252), changed as the header's fixed
// scrambling keeps it: the change laid over the stored bytes.
void setCodePage(const QString& path, quint16 codePage)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.read(0x3e);
    // XOR with both code pages takes 1252 out and puts the new one in without the scrambling being
    // known. For 949 it is 0x04E4 ^ 0x03B5 = 0x0751: 0x51 goes to the low byte at 0x3c and 0x07 to
    // the high byte at 0x3d.
    const quint16 change = 1252 ^ codePage;
    bytes[0x3c] = static_cast<char>(bytes[0x3c] ^ (change & 0xff));
    bytes[0x3d] = static_cast<char>(bytes[0x3d] ^ (change >> 8));
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The bytes decoded by the iconv program.
QString iconvDecoded(const QByteArray& bytes, const QString& encoding)
{
    QProcess p;
    p.start(QStringLiteral("iconv"), {"-f", encoding, "-t", "UTF-8"});
    p.write(bytes);
    // iconv reads until its input ends, so without this it would go on waiting and the call below
    // would run into its ten seconds.
    p.closeWriteChannel();
    // A failure comes back as a text that no sample holds, so the caller's comparison fails and
    // shows the cause. This also covers an iconv that could not be started.
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("(iconv failed)");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// A slot ending in _data fills the rows for the slot of the same name, which Qt Test then runs
// once for each row. Tests that change a file work on a copy in a TestFolder of their own, so the
// sample files stay the same for the other tests and the order of the tests does not matter.
class JetFileTest : public QObject
{
    Q_OBJECT
private slots:
    void recognisesFormatsBySignature_data();
    void recognisesFormatsBySignature();
    void listsUserTablesAsMdbtoolsDoes();
    void readsEveryTableAsMdbExportDoes_data();
    void readsEveryTableAsMdbExportDoes();
    void readsNonAsciiTextsOfJet3CodePage();
    void decodesJet3TextsInTheFilesCodePage_data();
    void decodesJet3TextsInTheFilesCodePage();
    void readsTheSameInAnyLocale_data();
    void readsTheSameInAnyLocale();
    void readsJet4TextsMemosAndDates();
    void picksColumnsByNameIgnoringCase();
    void writesSinglesWithTheirOwnDigits();
    void dateTimeTexts_data();
    void dateTimeTexts();
    void refusesFilesItCannotRead_data();
    void refusesFilesItCannotRead();
    void refusesAccessVersionsLaterThanTheLibraryReads();
    void refusesDamagedObjectProperties_data();
    void refusesDamagedObjectProperties();
    void refusesMissingTablesAndColumns_data();
    void refusesMissingTablesAndColumns();
};

void JetFileTest::recognisesFormatsBySignature_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // The start of the file is enough to recognise its format, so the rows carry 4096 bytes and
    // not whole databases.
    const QByteArray jet3 = readAll(jetTestFile("nwind.mdb")).left(4096);
    const QByteArray jet4 = readAll(jetTestFile("DateTestDatabase.mdb")).left(4096);
    QTest::newRow("Jet 3") << jet3 << int(kvl::modeltools::JetFormat::Jet3);
    QTest::newRow("Jet 4") << jet4 << int(kvl::modeltools::JetFormat::Jet4);
    QTest::newRow("ACE") << readAll(jetTestFile("ASampleDatabase.accdb")).left(4096)
                         << int(kvl::modeltools::JetFormat::Ace);
    // The 16 bytes at offset 4 are the signature with its closing zero. The Jet 4 version byte
    // after them is kept, and the expected answer shows that the version decides between Jet 4 and
    // ACE, not the name in the signature.
    QTest::newRow("ACE signature, Jet 4 version")
        << QByteArray(jet4).replace(4, 16, QByteArray("Standard ACE DB\0", 16))
        << int(kvl::modeltools::JetFormat::Jet4);
    // Filled up to 4096 bytes like the samples above, so that it is turned down for its content
    // and not for being short.
    QTest::newRow("SQLite") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')
                            << int(kvl::modeltools::JetFormat::NotJet);
    QTest::newRow("text") << QByteArray("Model,MaxPower\n")
                          << int(kvl::modeltools::JetFormat::NotJet);
    // Twenty bytes hold offsets 0 to 19: the signature is whole, but the version byte at 0x14 (20)
    // is just cut off.
    QTest::newRow("signature only") << jet3.left(20) << int(kvl::modeltools::JetFormat::NotJet);
    QTest::newRow("empty") << QByteArray() << int(kvl::modeltools::JetFormat::NotJet);
}

void JetFileTest::recognisesFormatsBySignature()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    TestFolder folder;
    // The file's name says nothing about its format, so the answer can come only from the bytes.
    folder.write("any.name", bytes);
    QCOMPARE(int(kvl::modeltools::jetFormatOf(folder.file("any.name"))), format);
    // A file that does not exist is answered with NotJet and not with an exception.
    QCOMPARE(int(kvl::modeltools::jetFormatOf(folder.file("absent"))),
             int(kvl::modeltools::JetFormat::NotJet));
}

void JetFileTest::listsUserTablesAsMdbtoolsDoes()
{
    for (const QString name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
        const kvl::modeltools::JetFile file(jetTestFile(name));
        // The lists are compared in order, so the reader must give the tables in the same sequence
        // as mdbtools, not just the same set.
        QCOMPARE(file.tables(), mdbTables(jetTestFile(name)));
    }
    QCOMPARE(kvl::modeltools::JetFile(jetTestFile("nwind.mdb")).format(),
             kvl::modeltools::JetFormat::Jet3);
    QCOMPARE(kvl::modeltools::JetFile(jetTestFile("DateTestDatabase.mdb")).format(),
             kvl::modeltools::JetFormat::Jet4);
    const kvl::modeltools::JetFile ace(jetTestFile("ASampleDatabase.accdb"));
    QCOMPARE(ace.format(), kvl::modeltools::JetFormat::Ace);
    QCOMPARE(ace.textEncoding(), QStringLiteral("UTF-16LE"));
}

void JetFileTest::readsEveryTableAsMdbExportDoes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    // The tables are asked of mdbtools and not of the reader. A table that the reader overlooked
    // still gets its row here, and fails.
    for (const QString name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"})
        for (const QString& table : mdbTables(jetTestFile(name)))
            QTest::addRow("%s %s", qPrintable(name), qPrintable(table)) << name << table;
}

void JetFileTest::readsEveryTableAsMdbExportDoes()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    const kvl::modeltools::JetFile jet(jetTestFile(file));
    const QStringList all = jet.columns(table);

    const QList<QStringList> expected = exported(jetTestFile(file), table);
    // The header comes first even for a table without records, so an empty list means that the
    // export itself gave nothing. The check must come before first() is called.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(expected.first(), all);

    // Columns of pictures have no text form; singles and dates out of mdbtools' range are
    // written differently on purpose (their own tests below).
    QStringList columns;
    // The exported rows hold every column, the reader's only the chosen ones. This keeps where
    // each chosen column stands in the export: with the third of four columns left out, it holds
    // 0, 1, 3.
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QString& c = all[i];
        if (c == "Picture" || c == "Photo" || c == "Discount" ||
            (table == "DateTest" && c.endsWith("Col") && c.contains("Time")) ||
            (table == "DateTest" && c == "DateCol"))
            continue;
        columns << c;
        positions << i;
    }
    const kvl::modeltools::JetRows rows = jet.read(table, columns);
    QCOMPARE(rows.columns, columns);
    // The export has one line more than the table has records, its header. For the same reason
    // record r is compared with line r + 1 below.
    QCOMPARE(rows.rows.size(), expected.size() - 1);
    for (qsizetype r = 0; r < rows.rows.size(); ++r) {
        QStringList want;
        // value() gives an empty text where an exported row is too short, so such a row shows up
        // as a difference and does not stop the program.
        for (qsizetype p : positions)
            want << expected[r + 1].value(p);
        QCOMPARE(rows.rows[r], want);
    }
}

void JetFileTest::readsNonAsciiTextsOfJet3CodePage()
{
    const kvl::modeltools::JetFile jet(jetTestFile("nwind.mdb"));
    QCOMPARE(jet.textEncoding(), QStringLiteral("CP1252"));
    QVERIFY(jet.tables().contains(QStringLiteral("Umsätze")));
    const kvl::modeltools::JetRows customers =
        jet.read("Customers", {"CustomerID", "CompanyName", "Region"});
    QCOMPARE(customers.rows.size(), 91);
    QStringList ocean;
    // The record is looked up by its key, so the test does not depend on the order of rows. If it
    // is not found, ocean stays empty and the comparison below fails.
    for (const QStringList& row : customers.rows)
        if (row.first() == "OCEAN")
            ocean = row;
    // A null Region is an empty text.
    QCOMPARE(ocean, (QStringList{"OCEAN", "Océano Atlántico Ltda.", ""}));
    // Without a list of columns the whole table is read. The table is found here by a name that
    // has itself been decoded from the file's code page.
    QCOMPARE(jet.read("Umsätze").rows.size(), 830);
}

void JetFileTest::decodesJet3TextsInTheFilesCodePage_data()
{
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("Korean") << 949 << "CP949";
    QTest::newRow("Greek") << 1253 << "CP1253";
    // A header that names no code page, or one the reader does not take such as 437, is read as
    // CP949. In both cases the file opens and is not refused.
    QTest::newRow("none named: the lines' own") << 0 << "CP949";
    QTest::newRow("unknown: the lines' own") << 437 << "CP949";
}

void JetFileTest::decodesJet3TextsInTheFilesCodePage()
{
    QFETCH(int, codePage);
    QFETCH(QString, encoding);
    TestFolder folder;
    folder.write("old.mdb", readAll(jetTestFile("nwind.mdb")));
    setCodePage(folder.file("old.mdb"), static_cast<quint16>(codePage));

    const kvl::modeltools::JetFile jet(folder.file("old.mdb"));
    QCOMPARE(jet.textEncoding(), encoding);
    // The stored bytes of "Åkergatan 24" and "Århus" (C5 6B, C5 72: Hangul in CP949).
    QStringList folko;
    QStringList vaffe;
    for (const QStringList& row : jet.read("Customers", {"CustomerID", "Address", "City"}).rows) {
        if (row[0] == "FOLKO")
            folko = row;
        if (row[0] == "VAFFE")
            vaffe = row;
    }
    // The hex escape ends after C5, since neither k nor r is a hex digit. A customer that was not
    // found leaves an empty list, whose value() is an empty text and fails here.
    QCOMPARE(folko.value(1), iconvDecoded("\xC5kergatan 24", encoding));
    QCOMPARE(vaffe.value(2), iconvDecoded("\xC5rhus", encoding));
}

void JetFileTest::readsTheSameInAnyLocale_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("locale");
    // C and POSIX promise no more than ASCII. A reader that converted texts through the program's
    // locale would show it on the ä of Umsätze.
    for (const QString file : {"nwind.mdb", "DateTestDatabase.mdb"})
        for (const char* locale : {"C", "POSIX", "C.UTF-8"})
            QTest::addRow("%s %s", qPrintable(file), locale) << file << QByteArray(locale);
}

// A line PC may run with no language set, and the program may set any locale it likes: the
// names and values read stay the same, and the reader leaves the program's locale as it was.
void JetFileTest::readsTheSameInAnyLocale()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, locale);
    // Read before ProgramLocale changes anything, so this is the result in the locale the test
    // program started with.
    const QList<kvl::modeltools::JetRows> expected =
        everyTable(kvl::modeltools::JetFile(jetTestFile(file)));
    QVERIFY(!expected.isEmpty());

    const ProgramLocale programLocale(locale.constData());
    // Without the locale the rest would run in the old one and pass without having tested
    // anything.
    QVERIFY(programLocale.isSet());
    const QByteArray before = setlocale(LC_ALL, nullptr);
    const kvl::modeltools::JetFile jet(jetTestFile(file));
    // Fixed values besides the comparison below, which alone would also pass if both readings were
    // wrong in the same way.
    if (file == "nwind.mdb") {
        QVERIFY(jet.tables().contains(QStringLiteral("Umsätze")));
        QCOMPARE(jet.read(QStringLiteral("Umsätze"), {"Freight"}).rows.first(),
                 QStringList{"12.7500"});
    }
    const QList<kvl::modeltools::JetRows> read = everyTable(jet);
    QCOMPARE(read.size(), expected.size());
    for (qsizetype t = 0; t < read.size(); ++t) {
        QCOMPARE(read[t].columns, expected[t].columns);
        QCOMPARE(read[t].rows, expected[t].rows);
    }
    // Compared while programLocale is still alive: its destructor would put the old locale back
    // and hide a change made by the reader.
    QCOMPARE(QByteArray(setlocale(LC_ALL, nullptr)), before);
}

void JetFileTest::readsJet4TextsMemosAndDates()
{
    const kvl::modeltools::JetFile jet(jetTestFile("DateTestDatabase.mdb"));
    QCOMPARE(jet.textEncoding(), QStringLiteral("UTF-16LE"));
    const kvl::modeltools::JetRows rows =
        jet.read("DateTest", {"IDCol", "ShortTextCol", "LongTextCol", "DateTimeCol", "TimeCol"});
    QCOMPARE(rows.rows.size(), 6);
    QCOMPARE(rows.rows[0],
             (QStringList{"1", "Hello", "Hello", "2021-12-02 00:00:00", "2021-12-02 00:00:00"}));
    // mid(1, 2) takes the short and the long text of the record. The line break inside the long
    // text must come through as CR LF, just as it is stored.
    QCOMPARE(rows.rows[5].mid(1, 2), (QStringList{"No new line", "New line\r\nin field"}));
    // Dates beyond the years mdbtools itself converts.
    // Dates beyond the years mdbtools itself converts (it writes them as "1900-01-00").
    QCOMPARE(rows.rows[1].mid(1, 3),
             (QStringList{"Year 1999", "Year 9999", "9999-01-01 00:00:00"}));
    QCOMPARE(rows.rows[2][3], QStringLiteral("1898-01-01 00:00:00"));
    // Years before 1000 are filled up to four digits, which keeps all dates in one fixed form.
    QCOMPARE(rows.rows[3][3], QStringLiteral("0632-01-01 00:00:00"));
}

void JetFileTest::picksColumnsByNameIgnoringCase()
{
    const kvl::modeltools::JetFile jet(jetTestFile("nwind.mdb"));
    // The names are asked for in another case, out of the table's order and one of them twice. The
    // result keeps the order and the repeat asked for, but spells the names as the table does.
    const kvl::modeltools::JetRows rows =
        jet.read("shippers", {"companyname", "SHIPPERID", "CompanyName"});
    QCOMPARE(rows.columns, (QStringList{"CompanyName", "ShipperID", "CompanyName"}));
    QCOMPARE(rows.rows, (QList<QStringList>{{"Speedy Express", "1", "Speedy Express"},
                                            {"United Package", "2", "United Package"},
                                            {"Federal Shipping", "3", "Federal Shipping"}}));
    QCOMPARE(jet.read("Shippers").columns, (QStringList{"ShipperID", "CompanyName", "Phone"}));
}

void JetFileTest::writesSinglesWithTheirOwnDigits()
{
    const kvl::modeltools::JetRows rows =
        kvl::modeltools::JetFile(jetTestFile("nwind.mdb")).read("Order Details", {"Discount"});
    QCOMPARE(rows.rows.size(), 2155);
    // A set reduces the 2155 records to the different texts, so a single value written with stray
    // digits would appear as an extra member.
    QSet<QString> discounts;
    for (const QStringList& row : rows.rows)
        discounts.insert(row.first());
    // mdbtools writes 0.15 as 0.15000001, the single widened to a double.
    QCOMPARE(discounts, (QSet<QString>{"0", "0.01", "0.02", "0.03", "0.04", "0.05", "0.06", "0.1",
                                       "0.15", "0.2", "0.25"}));
}

void JetFileTest::dateTimeTexts_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("day zero") << 0.0 << "1899-12-30 00:00:00";
    QTest::newRow("noon next day") << 1.5 << "1899-12-31 12:00:00";
    // Before day zero the whole part counts days back, but the fraction still counts forward from
    // midnight. So -1.25 is one day back, 12-29, at a quarter of the day, 06:00. Plain subtraction
    // would give 18:00 on 12-28.
    QTest::newRow("before day zero") << -1.25 << "1899-12-29 06:00:00";
    QTest::newRow("a date") << 44532.0 << "2021-12-02 00:00:00";
    // 59.6 seconds round to 60, which must carry into the minute and not be written as second 60.
    QTest::newRow("rounded to the second") << 44532.0 + 1.0 / 86400 * 59.6 << "2021-12-02 00:01:00";
    // 0.9999999 of a day is 86399.99 seconds, which rounds to 86400, a whole day, so the date
    // itself has to move on.
    QTest::newRow("rounded into the next day") << 44532.9999999 << "2021-12-03 00:00:00";
    QTest::newRow("last second") << 2958465.0 + 86399.0 / 86400 << "9999-12-31 23:59:59";
    QTest::newRow("first year") << -657434.0 << "0100-01-01 00:00:00";
    // One day after the last date that can be written. Values out of range give an empty text, not
    // an exception.
    QTest::newRow("beyond 9999") << 2958466.0 << "";
    // Neither this nor the huge value below can be converted to an integer with a defined result
    // in C++, so they have to be told apart while they are still doubles.
    QTest::newRow("not a number") << std::nan("") << "";
    QTest::newRow("huge") << 1e300 << "";
}

void JetFileTest::dateTimeTexts()
{
    QFETCH(double, days);
    QFETCH(QString, text);
    QCOMPARE(kvl::modeltools::jetDateTimeText(days), text);
}

void JetFileTest::refusesFilesItCannotRead_data()
{
    QTest::addColumn<QString>("source");
    // A row names the one thing that is done to its copy. A cut of -1, an empty password and a
    // wipe of 0 each leave the copy alone.
    QTest::addColumn<qint64>("cutTo");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("wipeRowsOf");
    QTest::addColumn<QString>("reason");

    const QByteArray none;
    // Jet 3 pages are 2048 bytes long: 1000000 bytes are 488 pages and 576 bytes over. The cuts
    // below fall on page ends and so get past this check, to be caught by what is lost.
    QTest::newRow("cut inside a page")
        << "nwind.mdb" << qint64(1000000) << none << 0 << "not a whole number";
    QTest::newRow("cut after a page, rows lost")
        << "nwind.mdb" << qint64(489 * 2048) << none << 0 << "is damaged";
    QTest::newRow("cut after a page, tables lost")
        << "nwind.mdb" << qint64(196 * 2048) << none << 0 << "beyond the end of the file";
    QTest::newRow("cut after a page, contents lost")
        << "nwind.mdb" << qint64(600 * 2048) << none << 0 << "lists 106 objects, 88 could";
    QTest::newRow("cut to the contents page") << "DateTestDatabase.mdb" << qint64(10 * 4096) << none
                                              << 0 << "table of contents cannot be read";
    QTest::newRow("first pages only")
        << "DateTestDatabase.mdb" << qint64(2 * 4096) << none << 0 << "is damaged";
    // In nwind.mdb the table Customers is defined on page 77; its rows lie on the data pages
    // (type 1) that name that page.
    QTest::newRow("a page of rows wiped")
        << "nwind.mdb" << qint64(-1) << none << 77 << "the table Customers counts 91 rows";
    QTest::newRow("Jet 3 password")
        << "nwind.mdb" << qint64(-1) << QByteArray("secret") << 0 << "password";
    // Jet 4 keeps the password in two bytes a character. The length 12 must be given, since the
    // text would otherwise end at its first zero byte.
    QTest::newRow("Jet 4 password") << "DateTestDatabase.mdb" << qint64(-1)
                                    << QByteArray("s\0e\0c\0r\0e\0t\0", 12) << 0 << "password";
    QTest::newRow("ACE password") << "ASampleDatabase.accdb" << qint64(-1)
                                  << QByteArray("s\0e\0c\0r\0e\0t\0", 12) << 0 << "password";
    QTest::newRow("not Jet") << "" << qint64(-1) << none << 0 << "not an Access";
    QTest::newRow("missing") << "absent" << qint64(-1) << none << 0 << "no such file";
}

void JetFileTest::refusesFilesItCannotRead()
{
    QFETCH(QString, source);
    QFETCH(qint64, cutTo);
    QFETCH(QByteArray, password);
    QFETCH(int, wipeRowsOf);
    QFETCH(QString, reason);

    TestFolder folder;
    const QString path = folder.file("old.mdb");
    if (source.isEmpty())
        folder.write("old.mdb", QByteArray(8192, 'x'));
    else if (source != "absent")
        folder.write("old.mdb", readAll(jetTestFile(source)));
    if (cutTo >= 0)
        QVERIFY(QFile::resize(path, cutTo));
    if (!password.isEmpty())
        protect(path, password);
    if (wipeRowsOf > 0) {
        QByteArray bytes = readAll(path);
        // The condition lets in whole pages only, so the type byte and the four bytes at offset 4
        // can be read without going past the end.
        for (qsizetype page = 0; page + 2048 <= bytes.size(); page += 2048)
            if (bytes[page] == 1 &&
                qFromLittleEndian<qint32>(bytes.constData() + page + 4) == wipeRowsOf) {
                bytes.replace(page, 2048, QByteArray(2048, '\0'));
                // One page is enough: the table's definition still counts 91 rows, and fewer can
                // now be found.
                break;
            }
        folder.write("old.mdb", bytes);
    }
    // Kept to show at the end that trying to read a file and refusing it leaves its bytes as they
    // were.
    const QByteArray before = readAll(path);

    // Whatever is wrong shows when the file is opened or at the latest when its tables are
    // read, and always as JetError naming the file.
    try {
        const kvl::modeltools::JetFile jet(path);
        for (const QString& table : jet.tables())
            jet.read(table, jet.columns(table).filter(QRegularExpression("^(?!Picture|Photo)")));
        QFAIL("read a file that cannot be read");
    } catch (const kvl::modeltools::JetError& e) {
        const QString what = QString::fromStdString(e.what());
        QVERIFY2(what.contains(reason), qPrintable(what));
        QVERIFY2(what.contains(path), qPrintable(what));
    }
    QCOMPARE(readAll(path), before);
}

void JetFileTest::refusesAccessVersionsLaterThanTheLibraryReads()
{
    // The version byte (0x14) lies before the scrambled part of the header. 6 is the last the
    // library reads.
    for (const char version : {char(6), char(7)}) {
        TestFolder folder;
        QByteArray bytes = readAll(jetTestFile("ASampleDatabase.accdb"));
        bytes[0x14] = version;
        folder.write("new.accdb", bytes);
        // Both versions are still recognised as ACE. The refusal comes only when the file is
        // opened, so the operator can be told that it is too new and not that it is no Access
        // file.
        QCOMPARE(kvl::modeltools::jetFormatOf(folder.file("new.accdb")),
                 kvl::modeltools::JetFormat::Ace);
        try {
            const kvl::modeltools::JetFile jet(folder.file("new.accdb"));
            // The two branches check each other: getting here is right for version 6 only, and the
            // exception below for version 7 only. Each version thus has one outcome that passes.
            QCOMPARE(version, char(6));
            QCOMPARE(jet.tables(), QStringList{"Asset Items"});
        } catch (const kvl::modeltools::JetError& e) {
            QCOMPARE(version, char(7));
            QVERIFY2(QString::fromStdString(e.what()).contains("later than this program reads"),
                     e.what());
        }
    }
}

// The properties of the objects in the table of contents, of which every Jet 4 file has many,
// start "MR2\0", then a record of names: its length (4 bytes), its type 0x80 (2), and names
// each after their length (2). Damaged lengths must be refused before they are followed.
void JetFileTest::refusesDamagedObjectProperties_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    // Offsets count from the start of "MR2\0": the record's length stands at 4, and the first
    // name's length at 4 + 4 + 2 = 10. A length of 0 is a case of its own, as a walk from record
    // to record would never move on.
    QTest::newRow("record of no length") << 4 << QByteArray("\0\0\0\0", 4);
    QTest::newRow("record longer than the properties") << 4 << QByteArray("\xff\xff\0\0", 4);
    QTest::newRow("name longer than its record") << 10 << QByteArray("\xff\xff", 2);
}

void JetFileTest::refusesDamagedObjectProperties()
{
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    QByteArray file = readAll(jetTestFile("DateTestDatabase.mdb"));
    const qsizetype properties = file.indexOf(QByteArray("MR2\0", 4));
    QVERIFY(properties > 0);
    // The new bytes are as many as the old, so nothing behind them moves and the lengths are the
    // only damage.
    file.replace(properties + offset, bytes.size(), bytes);
    TestFolder folder;
    folder.write("old.mdb", file);
    try {
        // The properties are read while the file is opened, so the constructor itself must refuse
        // it, before a table is asked for.
        const kvl::modeltools::JetFile jet(folder.file("old.mdb"));
        QFAIL("opened a file whose properties are damaged");
    } catch (const kvl::modeltools::JetError& e) {
        QVERIFY2(QString::fromStdString(e.what()).contains("properties"), e.what());
    }
}

void JetFileTest::refusesMissingTablesAndColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing table") << "Master" << QStringList() << "has no table Master";
    // This table does exist in the file, but the reader treats system tables as if they were not
    // there.
    QTest::newRow("system table") << "MSysObjects" << QStringList() << "has no table";
    // One unknown name refuses the whole read, although CustomerID exists. The caller does not get
    // rows with a column left out.
    QTest::newRow("missing column")
        << "Customers" << QStringList{"CustomerID", "Weight"} << "has no column Weight";
    // A binary column asked for by name is an error and is not skipped, which is why the tests
    // that read whole tables filter such columns out first.
    QTest::newRow("picture column")
        << "Categories" << QStringList{"CategoryName", "Picture"} << "binary data";
}

void JetFileTest::refusesMissingTablesAndColumns()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    QFETCH(QString, reason);
    const kvl::modeltools::JetFile jet(jetTestFile("nwind.mdb"));
    try {
        jet.read(table, columns);
        QFAIL("read what is not there");
    } catch (const kvl::modeltools::JetError& e) {
        const QString what = QString::fromStdString(e.what());
        QVERIFY2(what.contains(reason), qPrintable(what));
    }
}

// The guiless main makes a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(JetFileTest)
#include "tst_jetfile.moc"
