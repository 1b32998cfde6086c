/*
 * Tests the settings reader on files given byte for byte. The read helper writes a row's content
 * to info.ini in a test folder and asks GetIniValue for a key. The rule rows also go to
 * findIniValue and to an IniIndex of the whole content, which must give the same value. Other
 * tests cover the cut at 1023 bytes, the choice of encoding, CP949 conversion, files that cannot
 * be read, random bytes and large files. The slots share one folder and one file name, so a slot
 * has to write or remove info.ini before it relies on its state.
 */
#include "common/Cp949.h"
#include "settings/IniFile.h"
#include "settings/IniIndex.h"
#include "settings/IniParse.h"
#include "tests/support/TestFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using kvl::settings::GetIniValue;

namespace
{

// Bytes of a literal, embedded NULs included.
template <qsizetype N> QByteArray bytes(const char (&literal)[N])
{
    // N counts the NUL that ends the literal, hence the 1. Giving the length keeps content such as
    // "k=ab\0cd" whole, where a constructor that looks for the end would stop after ab.
    return QByteArray(literal, N - 1);
}

QByteArray utf16Le(const QString& text)
{
    // The byte order mark, by which the reader knows the encoding.
    QByteArray out("\xFF\xFE", 2);
    // Goes by 16-bit units, low byte first: U+AC00 is written as 00 AC. A character above U+FFFF
    // is two units and needs no special care.
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// A CP949 byte that no UTF-8 file holds, so that the file is read as CP949 whatever else
// it contains.
const QByteArray Cp949Marker = bytes("; \xB0\xA1\n");

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void readsByTheProfileRules_data();
    void readsByTheProfileRules();
    void cutsLongValues_data();
    void cutsLongValues();
    void detectsEncoding_data();
    void detectsEncoding();
    void convertsCp949();
    void seesAChangeAtTheNextRead();
    void unusableFilesGiveEmpty_data();
    void unusableFilesGiveEmpty();
    void survivesBadContent();
    void readsLargeFiles();

private:
    // Replaces the content of info.ini and reads it back through the file reader. As the path is
    // the same for every call, a value remembered from an earlier content would show up as a wrong
    // result.
    QString read(const QByteArray& content, const QString& section, const QString& key)
    {
        m_folder.write("info.ini", content);
        return GetIniValue(section, key, m_folder.file("info.ini"));
    }

    // Lives as long as the test object, so a file left by one slot or row is still there for the
    // next.
    kvl::test::TestFolder m_folder;
};

void TestIniFile::readsByTheProfileRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray scanner = "[Scanner]\nPORT=3\nBAUD=9600\n";

    // Values after the first '='
    QTest::newRow("plain value") << scanner << "Scanner"
                                 << "BAUD"
                                 << "9600";
    QTest::newRow("first = splits") << bytes("[s]\nk=a=b\n") << "s"
                                    << "k"
                                    << "a=b";
    // The bare k is passed over and does not count as an empty value, so the search goes on to
    // k=v.
    QTest::newRow("line without = is no key") << bytes("[s]\nk\nk=v\n") << "s"
                                              << "k"
                                              << "v";

    // Missing things and empty values
    QTest::newRow("missing section") << scanner << "PRINTER"
                                     << "PORT"
                                     << "";
    QTest::newRow("missing key") << scanner << "Scanner"
                                 << "PARITY"
                                 << "";
    // The next header ends the section, so the k of t is not taken for s.
    QTest::newRow("section without keys") << bytes("[s]\n[t]\nk=v\n") << "s"
                                          << "k"
                                          << "";
    // An empty value and a missing key look the same to the caller.
    QTest::newRow("empty value") << bytes("[s]\nk=\nj=x\n") << "s"
                                 << "k"
                                 << "";
    // 0x1A is trimmed like a space or a tab, which leaves nothing of the value.
    QTest::newRow("blank value") << bytes("[s]\nk=  \t \x1A\nj=x\n") << "s"
                                 << "k"
                                 << "";
    QTest::newRow("empty file") << QByteArray() << "s"
                                << "k"
                                << "";

    // Letter case
    QTest::newRow("section case") << scanner << "SCANNER"
                                  << "BAUD"
                                  << "9600";
    QTest::newRow("key case") << bytes("[s]\nFontBold=-1\n") << "S"
                              << "FONTBOLD"
                              << "-1";
    QTest::newRow("value keeps case") << bytes("[s]\nk=MiXeD\n") << "s"
                                      << "K"
                                      << "MiXeD";
    // K is matched with k, but É is not matched with é, so the whole name differs.
    QTest::newRow("only ASCII letters fold")
        << u"[s]\nk\u00E9=v\n"_qs.toUtf8() << "s" << u"K\u00C9"_qs << "";

    // Blanks
    QTest::newRow("blanks around everything")
        << bytes(" \t[ Barcode_0 ]\x0B\n \x0C Height \t=\x1A  a b  \t\n") << "Barcode_0"
        << "Height"
        << "a b";
    // Names in the file lose the blanks around them and the name asked for does not, so a query
    // with a leading blank cannot match.
    QTest::newRow("query is not trimmed") << scanner << " Scanner"
                                          << "BAUD"
                                          << "";

    // Quotes
    QTest::newRow("double quotes") << bytes("[s]\nk=\"  x \"\n") << "s"
                                   << "k"
                                   << "  x ";
    // Either kind of quote is taken off as a pair. What stood inside is not trimmed again, so
    // quotes can protect blanks.
    QTest::newRow("single quotes") << bytes("[s]\nk='y'\n") << "s"
                                   << "k"
                                   << "y";
    QTest::newRow("one pair only") << bytes("[s]\nk=\"\"x\"\"\n") << "s"
                                   << "k"
                                   << "\"x\"";
    QTest::newRow("empty quotes") << bytes("[s]\nk=\"\"\n") << "s"
                                  << "k"
                                  << "";
    // One character cannot be both the opening and the closing quote, so it stays.
    QTest::newRow("lone quote") << bytes("[s]\nk=\"\n") << "s"
                                << "k"
                                << "\"";
    QTest::newRow("mixed quotes stay") << bytes("[s]\nk=\"a'\n") << "s"
                                       << "k"
                                       << "\"a'";
    QTest::newRow("inner quotes stay") << bytes("[s]\nk=a\"b\"\n") << "s"
                                       << "k"
                                       << "a\"b\"";

    // Comments
    QTest::newRow("comment line") << bytes("[s]\n  ;k=1\nk=2\n") << "s"
                                  << "k"
                                  << "2";
    QTest::newRow("hash is ordinary") << bytes("[s]\n#k=1\n") << "s"
                                      << "#k"
                                      << "1";
    // A semicolon makes a comment when it is the first character of a line after blanks; further
    // on it belongs to the value.
    QTest::newRow("no trailing comment") << bytes("[s]\nk=v ;x\n") << "s"
                                         << "k"
                                         << "v ;x";
    QTest::newRow("comment does not end the section") << bytes("[s]\n;[t]\nk=v\n") << "s"
                                                      << "k"
                                                      << "v";

    // Duplicates
    QTest::newRow("first key wins") << bytes("[s]\nk=1\nK=2\n") << "s"
                                    << "k"
                                    << "1";
    // [S] is the same name as [s], but the two are not joined: the search ends with the first, and
    // b is not in it.
    QTest::newRow("first section only") << bytes("[s]\na=1\n[t]\n[S]\nb=2\n") << "s"
                                        << "b"
                                        << "";
    QTest::newRow("later section of another name") << bytes("[s]\na=1\n[t]\nb=2\n") << "t"
                                                   << "b"
                                                   << "2";

    // Names
    QTest::newRow("lines before the first header") << bytes("k=0\n[s]\nk=1\n") << ""
                                                   << "k"
                                                   << "";
    // An empty name asks for a [] header, not for the lines ahead of the first header, so k=0 is
    // not the answer.
    QTest::newRow("empty section name") << bytes("k=0\n[]\nk=1\n") << ""
                                        << "k"
                                        << "1";
    QTest::newRow("empty key name") << bytes("[s]\n=v\n") << "s"
                                    << ""
                                    << "v";
    // The last ] of the line closes the name, so a name may hold one itself.
    QTest::newRow("name runs to the last ]") << bytes("[a]b]\nk=1\n") << "a]b"
                                             << "k"
                                             << "1";
    QTest::newRow("text after ] ignored") << bytes("[a] junk\nk=1\n") << "a"
                                          << "k"
                                          << "1";
    // Without a ] the line is no header and is split at the = like any other, which makes [x the
    // key.
    QTest::newRow("[ without ] is an ordinary line") << bytes("[s]\n[x=1\n") << "s"
                                                     << "[x"
                                                     << "1";
    QTest::newRow("[ without ] does not end the section") << bytes("[s]\n[broken\nk=v\n") << "s"
                                                          << "k"
                                                          << "v";

    // Line ends
    QTest::newRow("CR only") << bytes("[s]\rk=1\rj=2") << "s"
                             << "j"
                             << "2";
    QTest::newRow("CR LF") << bytes("[s]\r\nk=1\r\nj=2\r\n") << "s"
                           << "j"
                           << "2";
    // CR, LF and CR LF each end a line, in any mixture, and the empty lines this makes are passed
    // over.
    QTest::newRow("mixed line ends") << bytes("[t]\n\r\r\n[s]\n\rk=1\r\n\nj=2") << "s"
                                     << "j"
                                     << "2";
    QTest::newRow("last line without end") << bytes("[s]\nk=v") << "s"
                                           << "k"
                                           << "v";

    // NUL
    QTest::newRow("NUL ends the value") << bytes("[s]\nk=ab\0cd\nj=2\n") << "s"
                                        << "k"
                                        << "ab";
    // The NUL cuts the value but neither the line nor the file; the reader goes on at the next
    // line end.
    QTest::newRow("line after NUL is read") << bytes("[s]\nk=ab\0cd\nj=2\n") << "s"
                                            << "j"
                                            << "2";
    // The literal holds a NUL and then the letter x, so the value ends before it begins.
    QTest::newRow("NUL right after =") << bytes("[s]\nk=\0x\n") << "s"
                                       << "k"
                                       << "";

    // Encodings
    const QString korean = u"[바코드]\n품번=한글 값\n"_qs;
    QTest::newRow("UTF-8 Korean names")
        << korean.toUtf8() << u"바코드"_qs << u"품번"_qs << u"한글 값"_qs;
    // The mark has to be skipped, or the first line would not begin with [ and the section would
    // be lost.
    QTest::newRow("UTF-8 with BOM")
        << "\xEF\xBB\xBF" + korean.toUtf8() << u"바코드"_qs << u"품번"_qs << u"한글 값"_qs;
    QTest::newRow("UTF-8 BOM before an ASCII header") << bytes("\xEF\xBB\xBF[s]\nk=v\n") << "s"
                                                      << "k"
                                                      << "v";
    // The same text as korean above in CP949, with one more line whose value ends in the byte
    // 0x52.
    const QByteArray cp949 = bytes("[\xB9\xD9\xC4\xDA\xB5\xE5]\n\xC7\xB0\xB9\xF8=\xC7\xD1\xB1\xDB "
                                   "\xB0\xAA\nend=\xC6\x52\n");
    QTest::newRow("CP949 Korean names") << cp949 << u"바코드"_qs << u"품번"_qs << u"한글 값"_qs;
    // The second byte of this character is 0x52, an ASCII letter. It has to be read as half of a
    // character, while the key is still matched without regard to case.
    QTest::newRow("CP949 extended character") << cp949 << u"바코드"_qs << "END" << u"힣"_qs;
    // The marker is a comment ahead of the first header, so it bears on the encoding and not on
    // the section.
    QTest::newRow("CP949 ASCII names, Korean value")
        << Cp949Marker + bytes("[s]\nk=\xC7\xD1\xB1\xDB\n") << "s"
        << "k" << u"한글"_qs;
    // 0x81 0x41 and 0x81 0x61 are two different characters whose second bytes are 'A' and 'a'.
    QTest::newRow("CP949 second byte is not case-folded")
        << bytes("[\x81\x61]\nk=v\n") << u"갂"_qs << "k"
        << "";
    // Same name as in the row above, but here the file holds its exact bytes, 0x81 0x41.
    QTest::newRow("CP949 second byte compared exactly")
        << bytes("[\x81\x41]\nk=v\n") << u"갂"_qs << "k"
        << "v";
    // encodeCp949 has no bytes for this character, so the name matches nothing; the result is
    // empty and no error.
    QTest::newRow("a name CP949 cannot hold") << cp949 << u"😀"_qs << "k"
                                              << "";
    // A byte order mark is skipped only in a valid UTF-8 file; else it is text of line one.
    QTest::newRow("BOM of an invalid UTF-8 file") << bytes("\xEF\xBB\xBF[s]\nk=\xB0\xA1\n") << "s"
                                                  << "k"
                                                  << "";
    QTest::newRow("UTF-16LE") << utf16Le(u"[섹션]\r\nKey = \"값 \"\r\n"_qs) << u"섹션"_qs << "KEY"
                              << u"값 "_qs;
    // The spare byte is half a unit and is dropped, leaving the value v.
    QTest::newRow("UTF-16LE odd last byte") << utf16Le(u"[s]\nk=v"_qs) + 'x' << "s"
                                            << "k"
                                            << "v";
    // The length of 13 units is given because fromUtf16 would otherwise stop at the NUL. As in the
    // 8-bit files, the line after it is still found.
    QTest::newRow("UTF-16LE NUL") << utf16Le(QString::fromUtf16(u"[s]\nk=a\0b\nj=c", 13)) << "s"
                                  << "j"
                                  << "c";
}

void TestIniFile::readsByTheProfileRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    QCOMPARE(read(content, section, key), expected);
    // The pure reader gives the same as the file reader.
    QCOMPARE(kvl::settings::findIniValue(content, section, key), expected);
    // So does an index of every header, as kept for a file that does not change, asked for
    // the value twice.
    const kvl::settings::IniIndex whole(content, kvl::settings::IniIndex::Scan::Whole);
    // Asking must leave the index as it was, or the second answer could differ from the first.
    QCOMPARE(whole.value(section, key), expected);
    QCOMPARE(whole.value(section, key), expected);
}

void TestIniFile::cutsLongValues_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QByteArray x1500(1500, 'x');
    QTest::newRow("1500 single-byte characters") << "[s]\nk=" + x1500 + "\n" << QString(1023, u'x');
    // The limit itself is allowed: nothing is lost at 1023 bytes.
    QTest::newRow("exactly 1023") << "[s]\nk=" + x1500.left(1023) + "\n" << QString(1023, u'x');
    // The quotes go before the cut. The other way round, the closing quote would be cut off and
    // the opening one would stay in the value.
    QTest::newRow("quoted long value loses both quotes") << "[s]\nk=\"" + x1500 + "\"\n"
                                                         << QString(1023, u'x');

    // "가" is three bytes in UTF-8: after "x", 340 of them fill 1021 bytes and the 341st
    // would end past byte 1023.
    QTest::newRow("UTF-8 cut at a character") << "[s]\nk=x" + QString(400, u'가').toUtf8() + "\n"
                                              << "x" + QString(340, u'가');
    // Two bytes in CP949: after "xy", 510 fill 1022 bytes.
    QByteArray ga;
    // 1200 bytes, well past the limit. 0xB0 cannot begin a UTF-8 character, so the file is read as
    // CP949.
    for (int i = 0; i < 600; ++i)
        ga += "\xB0\xA1";
    // The 511th character would end at byte 1024, so it is left out whole.
    QTest::newRow("CP949 cut at a character") << "[s]\nk=xy" + ga + "\n"
                                              << "xy" + QString(510, u'가');
    // With one x in front, 511 characters end exactly at byte 1023 and all of them stay.
    QTest::newRow("CP949 exactly 1023 bytes") << "[s]\nk=x" + ga + "\n"
                                              << "x" + QString(511, u'가');

    // UTF-16: 1023 bytes hold 511 units; a surrogate pair is not split.
    QTest::newRow("UTF-16LE 1500 characters")
        << utf16Le("[s]\nk=" + QString(1500, u'x')) << QString(511, u'x');
    QString emoji;
    // Each of these takes two UTF-16 units, 1200 in all.
    for (int i = 0; i < 600; ++i)
        emoji += u"😀"_qs;
    // 511 units would end in the middle of a pair, so 255 pairs remain, which are 510 units.
    QTest::newRow("UTF-16LE keeps surrogate pairs")
        << utf16Le("[s]\nk=" + emoji) << emoji.left(510);
}

void TestIniFile::cutsLongValues()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);

    QCOMPARE(read(content, "s", "k"), expected);
}

void TestIniFile::detectsEncoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<kvl::settings::IniEncoding>("expected");

    using kvl::settings::IniEncoding;
    // With no byte that speaks against it, content counts as UTF-8; ASCII does so too.
    QTest::newRow("empty") << QByteArray() << IniEncoding::Utf8;
    QTest::newRow("ASCII") << bytes("[s]\nk=v\n") << IniEncoding::Utf8;
    QTest::newRow("UTF-8 Korean") << u"[s]\nk=한글\n"_qs.toUtf8() << IniEncoding::Utf8;
    QTest::newRow("UTF-8 four bytes") << u"k=😀"_qs.toUtf8() << IniEncoding::Utf8;
    QTest::newRow("UTF-8 BOM") << bytes("\xEF\xBB\xBFk=v") << IniEncoding::Utf8;
    QTest::newRow("NUL is valid UTF-8") << bytes("k=\0v") << IniEncoding::Utf8;
    // The mark FF FE decides by itself, before the bytes are tried as UTF-8.
    QTest::newRow("UTF-16LE") << bytes("\xFF\xFE[\0") << IniEncoding::Utf16Le;
    QTest::newRow("CP949") << bytes("k=\xC7\xD1\xB1\xDB") << IniEncoding::Cp949;
    // C0 AF would spell the slash, 0x2F, in two bytes. UTF-8 allows the shortest form alone, so
    // these bytes are not valid.
    QTest::newRow("overlong") << bytes("k=\xC0\xAF") << IniEncoding::Cp949;
    // Three bytes for U+0000, again longer than allowed.
    QTest::newRow("overlong three bytes") << bytes("k=\xE0\x80\x80") << IniEncoding::Cp949;
    // 0xE1 calls for two continuation bytes, and 0x41 is not one.
    QTest::newRow("bad second of three") << bytes("k=\xE1\x41\x80") << IniEncoding::Cp949;
    QTest::newRow("bad third of three") << bytes("k=\xEA\xB0\x41") << IniEncoding::Cp949;
    // These bytes would give U+D800, a surrogate, which UTF-8 may not hold.
    QTest::newRow("surrogate") << bytes("k=\xED\xA0\x80") << IniEncoding::Cp949;
    // This would be U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << bytes("k=\xF4\x90\x80\x80") << IniEncoding::Cp949;
    // The third byte of the character is missing.
    QTest::newRow("truncated at the end") << bytes("k=\xE2\x82") << IniEncoding::Cp949;
    // The whole file decides, not its beginning.
    const QByteArray ascii(4000, 'a');
    QTest::newRow("bad byte far into the file") << ascii + "\xFF" + ascii << IniEncoding::Cp949;
    // EA B0 begins a three-byte character that the file's end cuts off, so a check that stops
    // short of the end would miss it.
    QTest::newRow("cut character ending a long file") << ascii + "\xEA\xB0" << IniEncoding::Cp949;
    QTest::newRow("long Korean text")
        << QString(1000, u'한').toUtf8() + QString(7, u'글').toUtf8() << IniEncoding::Utf8;
}

void TestIniFile::detectsEncoding()
{
    QFETCH(QByteArray, content);
    QFETCH(kvl::settings::IniEncoding, expected);

    QCOMPARE(kvl::settings::detectIniEncoding(content), expected);
}

// Tests the two conversions without a settings file. In the second check the literal is split
// after 0x80, because the letter a right behind it would be read as one more hex digit.
void TestIniFile::convertsCp949()
{
    using kvl::decodeCp949;
    using kvl::encodeCp949;

    QCOMPARE(decodeCp949(bytes("A\xB0\xA1\xC6\x52")), u"A가힣"_qs);
    // A bad byte becomes U+FFFD and the next one is read again.
    QCOMPARE(decodeCp949(bytes("\x80"
                               "a\xFF\xC8")),
             u"\uFFFDa\uFFFD\uFFFD"_qs);
    // encodeCp949 returns an optional; with value_or a failure shows as a wrong text and an empty
    // optional is not read.
    QCOMPARE(encodeCp949(u"바코드"_qs).value_or("none"), bytes("\xB9\xD9\xC4\xDA\xB5\xE5"));
    // One character that CP949 lacks makes the whole result empty, although the a before it could
    // be encoded.
    QVERIFY(!encodeCp949(u"a😀"_qs));
}

void TestIniFile::seesAChangeAtTheNextRead()
{
    const QString file = m_folder.file("info.ini");
    m_folder.write("info.ini", "[s]\nk=1\n");
    QCOMPARE(GetIniValue("s", "k", file), "1");
    // Same size, written within the same second: only a real read sees it.
    m_folder.write("info.ini", "[s]\nk=2\n");
    QCOMPARE(GetIniValue("s", "k", file), "2");
    QFile::remove(file);
    // Once the file is gone the result is empty, not the last value read.
    QCOMPARE(GetIniValue("s", "k", file), "");
}

void TestIniFile::unusableFilesGiveEmpty_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("symbolic link to nothing") << "dangling link";
    QTest::newRow("empty path") << "empty path";
    QTest::newRow("NUL in the path") << "NUL in the path";
    QTest::newRow("directory") << "directory";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("unreadable") << "unreadable";
}

// Puts something unusable in the place of info.ini, expects an empty value, and clears the place
// again. The missing kind has no branch, because removing the file is all it needs.
void TestIniFile::unusableFilesGiveEmpty()
{
    QFETCH(QString, kind);
    QString file = m_folder.file("info.ini");
    // Frees the name first: symlink and mkfifo fail on a name that is in use.
    QFile::remove(file);
    if (kind == "dangling link") {
        QCOMPARE(::symlink("nowhere.ini", QFile::encodeName(file).constData()), 0);
    } else if (kind == "empty path") {
        file.clear();
    } else if (kind == "NUL in the path") {
        // The name up to the NUL is a real settings file, but not the one asked for.
        m_folder.write("info.ini", "[s]\nk=v\n");
        // A system call that takes the path as a C string would stop at the NUL and open info.ini,
        // so the result would be v.
        file += QChar(0) + u".old"_qs;
    } else if (kind == "directory") {
        QVERIFY(QDir(m_folder.path()).mkpath("info.ini"));
    } else if (kind == "fifo") {
        // Nobody writes to it: opening it for reading must not wait for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == "unreadable") {
        // Permissions do not hold root back, so the file would be read and the row would fail for
        // no fault of the reader.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        m_folder.write("info.ini", "[s]\nk=v\n");
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
    }
    // Every kind ends in the same empty value, with nothing to tell the caller why.
    QCOMPARE(GetIniValue("s", "k", file), "");
    // Clears the directory kind, and the next line clears a file, link or fifo. Both build the
    // path anew, as file may be empty or hold a NUL by now.
    QDir(m_folder.file("info.ini")).removeRecursively();
    QFile::remove(m_folder.file("info.ini"));
}

void TestIniFile::survivesBadContent()
{
    // Random bytes, then a real section on a line of its own.
    QRandomGenerator random(949);
    QByteArray noise(64 * 1024, Qt::Uninitialized);
    for (char& c : noise)
        c = char(random.bounded(256));
    // The line end before [s] matters: a header has to start a line, and the noise may end in the
    // middle of one.
    QCOMPARE(read(noise + "\n[s]\nk=found\n", "s", "k"), "found");
    for (const QString& section : {u"s"_qs, u"바코드"_qs, QString()})
        read(noise, section, "k"); // any value or "", and no fault

    // A 100 kB line is cut, and the line after it is still read.
    const QByteArray longLine = "[s]\nlong=" + QByteArray(100 * 1024, 'y') + "\nnext=ok\n";
    QCOMPARE(read(longLine, "s", "long"), QString(1023, u'y'));
    // The cut shortens the value, not the reading: the rest of the long line is skipped and the
    // next key is found.
    QCOMPARE(read(longLine, "s", "next"), "ok");
    // The limit is for values. A section name of 102400 characters is compared in full.
    QCOMPARE(read("[" + QByteArray(100 * 1024, 'h') + "]\nk=v\n", QString(100 * 1024, u'h'), "k"),
             "v");

    // Invalid CP949 sequences in a value and in a name.
    const QByteArray badCp949 = bytes("[\x81]\nk=\xB0\xA1\x80\xFF\xC8\nj=\xC8");
    // A bad byte in a header is not matched by U+FFFD in the query, although decoding a value
    // gives that character for it.
    QCOMPARE(read(badCp949, "\uFFFD", "k"), "");
    // 0xC8 stands right before the line end. It becomes U+FFFD by itself and does not swallow the
    // line end, so the next check still finds j.
    QCOMPARE(read(bytes("[s]\nk=\xB0\xA1\x80\xFF\xC8\nj=\xC8"), "s", "k"),
             u"가\uFFFD\uFFFD\uFFFD"_qs);
    // Here the same byte is the last of the file, with nothing after it to look at.
    QCOMPARE(read(bytes("[s]\nk=\xB0\xA1\x80\xFF\xC8\nj=\xC8"), "s", "j"), u"\uFFFD"_qs);
}

void TestIniFile::readsLargeFiles()
{
    // About 4 MB of sections; the wanted one at the very end.
    QByteArray big;
    // Runs by size, not by count; at some 46 bytes a section this makes roughly 90,000 of them.
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += "[Fixed_txt" + QByteArray::number(i) + "]\nValue=text " + QByteArray::number(i) +
               "\nFontSize=12\n";
    big += "[Last]\nValue=end\n";
    // Goes past every other header to reach the last one, with names in another letter case.
    QCOMPARE(read(big, "last", "value"), "end");
    QCOMPARE(read(big, "Fixed_txt7", "Value"), "text 7");
    // A section that does not exist can be denied only after the whole content has been searched.
    QCOMPARE(read(big, "Nowhere", "Value"), "");
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
