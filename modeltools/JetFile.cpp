#include "modeltools/JetFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <mdbtools.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kvl::modeltools
{

namespace
{

// Room for one value as UTF-8. The longest memo a form lets a user type is 65 535 characters
// (under 200 kB as UTF-8); a value that fills the room is refused rather than cut.
constexpr size_t bindSize = 1 << 20;

constexpr int jet3PageSize = 2048;
constexpr int jet4PageSize = 4096;
constexpr int passwordOffset = 0x42;
constexpr int creationDateOffset = 0x72;

quint32 le32(const unsigned char* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The header of page 0 is scrambled with RC4 under a key that every Jet file shares.
void unscrambleHeader(QByteArray& page, int length)
{
    const std::array<unsigned char, 4> key{0xc7, 0xda, 0x39, 0x6b};
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + state[i] + key[i % key.size()]) & 0xff;
        std::swap(state[i], state[j]);
    }
    auto* bytes = reinterpret_cast<unsigned char*>(page.data()) + 0x18;
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + state[i]) & 0xff;
        std::swap(state[i], state[j]);
        bytes[n] ^= state[(state[i] + state[j]) & 0xff];
    }
}

struct Header {
    JetFormat format = JetFormat::NotJet;
    int version = 0; // the engine version byte: 0 Jet 3, 1 Jet 4, 2 and later ACE
    bool hasPassword = false;
};

// The latest ACE version that the Jet library reads (the format of Access 2019 and later).
constexpr int lastReadableVersion = 6;

Header readHeader(const QString& path)
{
    Header header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    QByteArray page = file.read(jet3PageSize);
    if (page.size() < 0x80)
        return header;
    const QByteArray magic("\x00\x01\x00\x00", 4);
    if (!page.startsWith(magic))
        return header;
    const QByteArray kind = page.mid(4, 16);
    if (kind != QByteArray("Standard ACE DB\0", 16) && kind != QByteArray("Standard Jet DB\0", 16))
        return header;
    const int version = static_cast<unsigned char>(page.at(0x14));
    header.format = version == 0   ? JetFormat::Jet3
                    : version == 1 ? JetFormat::Jet4
                                   : JetFormat::Ace;
    header.version = version;

    // An empty password is stored as zeros: plainly in Jet 3, and in Jet 4 and ACE masked
    // with the whole days of the file's creation date.
    unscrambleHeader(page, header.format == JetFormat::Jet3 ? 126 : 128);
    const auto* bytes = reinterpret_cast<const unsigned char*>(page.constData());
    std::array<unsigned char, 4> mask{};
    int length = 20;
    if (header.format != JetFormat::Jet3) {
        length = 40;
        double created = 0;
        std::memcpy(&created, bytes + creationDateOffset, sizeof created);
        const auto days = static_cast<qint32>(
            std::isfinite(created) && std::fabs(created) < 2147483647.0 ? created : 0.0);
        for (int i = 0; i < 4; ++i)
            mask[i] = static_cast<unsigned char>(quint32(days) >> (8 * i));
    }
    for (int i = 0; i < length && !header.hasPassword; ++i)
        header.hasPassword = (bytes[passwordOffset + i] ^ mask[i % 4]) != 0;
    return header;
}

// Code pages of the Windows versions that wrote Jet 3 files, by their number in the header.
QString jet3Encoding(int codePage)
{
    switch (codePage) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return QStringLiteral("CP%1").arg(codePage);
    default:
        // The lines' own Windows code page, as their settings files are read.
        return QStringLiteral("CP949");
    }
}

// Numbers are written with the C locale's decimal point whatever the user's locale is.
class CLocale
{
public:
    CLocale() : m_c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~CLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t m_c;
    locale_t m_previous = locale_t(nullptr);
};

struct TableDefDeleter {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableDefDeleter>;

MdbColumn* columnAt(MdbTableDef* table, unsigned int index)
{
    return static_cast<MdbColumn*>(g_ptr_array_index(table->columns, index));
}

quint16 le16(const unsigned char* p)
{
    return quint16(p[0] | p[1] << 8);
}

// The bytes a property value of a type is read with, at least; 0 for texts and binary data,
// which are read as long as they say.
size_t propertyValueWidth(int type)
{
    switch (type) {
    case MDB_BOOL:
    case MDB_BYTE:
        return 1;
    case MDB_INT:
        return 2;
    case MDB_LONGINT:
    case MDB_FLOAT:
    case MDB_COMPLEX:
        return 4;
    case MDB_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

// Dates, money, numerics, replication ids and OLE values of properties are read by libmdb
// from its page buffer at the value's place in the property block.
bool propertyReadFromPage(int type)
{
    return type == MDB_MONEY || type == MDB_DATETIME || type == MDB_REPID || type == MDB_NUMERIC ||
           type == MDB_OLE;
}

// One block of property values: a name, then values that each name one of the property names.
bool propertyValuesReadable(const unsigned char* block, size_t length, size_t names)
{
    if (length < 6 || 6 + size_t(le16(block + 4)) > length)
        return false;
    size_t pos = 6 + le16(block + 4);
    while (pos < length) {
        if (length - pos < 8)
            return false;
        const size_t recordLength = le16(block + pos);
        const int type = block[pos + 3];
        const size_t size = le16(block + pos + 6);
        // libmdb ends the block at a value of an unknown name or one that runs past the block.
        if (le16(block + pos + 4) >= names || pos + 8 + size > length)
            return true;
        if (recordLength < 8 || size < propertyValueWidth(type))
            return false;
        if (propertyReadFromPage(type) && pos + 8 + 17 > MDB_PGSIZE)
            return false;
        pos += recordLength;
    }
    return true;
}

// libmdb reads the properties of every object with the table of contents and trusts the
// lengths they give: damaged ones make it read past its buffers or loop without end. So they
// are checked first, as far as libmdb reads them.
bool propertiesReadable(const unsigned char* kkd, size_t length)
{
    if (length < 4)
        return false;
    // libmdb passes over properties of another kind.
    if (std::memcmp(kkd, "KKD\0", 4) != 0 && std::memcmp(kkd, "MR2\0", 4) != 0)
        return true;
    size_t names = 0;
    bool named = false;
    for (size_t pos = 4; pos < length;) {
        if (length - pos < 6)
            return false;
        const size_t recordLength = le32(kkd + pos);
        if (recordLength < 6 || recordLength > length - pos)
            return false;
        const unsigned char* record = kkd + pos + 6;
        const size_t recordBytes = recordLength - 6;
        const int type = le16(kkd + pos + 4);
        if (type == 0x80) {
            names = 0;
            named = true;
            for (size_t at = 0; at < recordBytes; ++names) {
                if (recordBytes - at < 2 || le16(record + at) > recordBytes - at - 2)
                    return false;
                at += 2 + le16(record + at);
            }
        } else if (type <= 2 && named && !propertyValuesReadable(record, recordBytes, names)) {
            return false;
        }
        pos += recordLength;
    }
    return true;
}

// Checks the properties of every object in the table of contents before libmdb reads them.
bool catalogPropertiesReadable(MdbHandle* mdb)
{
    MdbCatalogEntry contents{};
    contents.mdb = mdb;
    contents.object_type = MDB_TABLE;
    contents.table_pg = 2;
    std::snprintf(contents.object_name, sizeof contents.object_name, "%s", "MSysObjects");
    TableDef table(mdb_read_table(&contents));
    if (!table || !mdb_read_columns(table.get()))
        return true; // libmdb refuses such a table of contents itself
    MdbColumn* properties = nullptr;
    unsigned int index = 0;
    for (unsigned int i = 0; i < table->num_cols && !properties; ++i)
        if (std::strcmp(columnAt(table.get(), i)->name, "LvProp") == 0) {
            properties = columnAt(table.get(), i);
            index = i;
        }
    if (!properties)
        return true;
    std::vector<char> bound(bindSize + 1, '\0');
    mdb_bind_column(table.get(), static_cast<int>(index) + 1, bound.data(), nullptr);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (properties->cur_value_len <= 0)
            continue;
        size_t length = 0;
        void* kkd = mdb_ole_read_full(mdb, properties, &length);
        // Nothing read (a value on pages that are missing) is passed over by libmdb.
        const bool readable = !kkd || length == 0 ||
                              propertiesReadable(static_cast<const unsigned char*>(kkd), length);
        std::free(kkd);
        if (!readable)
            return false;
    }
    return true;
}

} // namespace

QString jetDateTimeText(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QString();
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    qint64 day = static_cast<qint64>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return QString();
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds));
    // Date and time apart: a QDateTime would consult the local time zone on every value.
    return date.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(Qt::ISODate);
}

struct JetFile::Handle {
    MdbHandle* mdb = nullptr;
    JetFormat format = JetFormat::NotJet;
    QString encoding;
    quint64 pageCount = 0;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }

    [[noreturn]] void damaged(const QString& path, const QString& why) const
    {
        throw JetError(QStringLiteral("%1 is damaged: %2").arg(path, why));
    }

    MdbCatalogEntry* entry(unsigned int i) const
    {
        return static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
    }
};

JetFormat jetFormatOf(const QString& path)
{
    return readHeader(path).format;
}

JetFile::JetFile(const QString& path) : m_handle(std::make_unique<Handle>()), m_path(path)
{
    const Header header = readHeader(path);
    switch (header.format) {
    case JetFormat::NotJet:
        if (!QFileInfo(path).isFile())
            throw JetError(QStringLiteral("cannot read %1: no such file").arg(path));
        throw JetError(QStringLiteral("%1 is not an Access (Jet) database file").arg(path));
    case JetFormat::Ace:
        if (header.version > lastReadableVersion)
            throw JetError(QStringLiteral("%1 is of an Access version later than this program "
                                          "reads (format %2); save it from Access as an "
                                          "Access 2007-2016 .accdb or a 2002-2003 .mdb file")
                               .arg(path)
                               .arg(header.version));
        break;
    case JetFormat::Jet3:
    case JetFormat::Jet4:
        break;
    }
    if (header.hasPassword)
        throw JetError(QStringLiteral("%1 is protected by a database password; remove the "
                                      "password in Access, then import it again")
                           .arg(path));

    Handle& h = *m_handle;
    h.format = header.format;
    const qint64 pageSize = h.format == JetFormat::Jet3 ? jet3PageSize : jet4PageSize;
    const qint64 size = QFileInfo(path).size();
    if (size % pageSize != 0 || size < 3 * pageSize)
        h.damaged(path, QStringLiteral("its size, %1 bytes, is not a whole number of %2-byte "
                                       "pages; it may have been cut short")
                            .arg(size)
                            .arg(pageSize));
    h.pageCount = static_cast<quint64>(size / pageSize);

    h.mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!h.mdb)
        h.damaged(path, QStringLiteral("its first page cannot be read"));

    // The texts are decoded here rather than as the environment may tell the library.
    h.encoding = h.format == JetFormat::Jet3 ? jet3Encoding(h.mdb->f->code_page)
                                             : QStringLiteral("UTF-16LE");
    if (h.mdb->iconv_in != iconv_t(-1))
        iconv_close(h.mdb->iconv_in);
    if (h.mdb->iconv_out != iconv_t(-1))
        iconv_close(h.mdb->iconv_out);
    const QByteArray encoding = h.encoding.toLatin1();
    h.mdb->iconv_in = iconv_open("UTF-8", encoding.constData());
    h.mdb->iconv_out = iconv_open(encoding.constData(), "UTF-8");
    if (h.mdb->iconv_in == iconv_t(-1) || h.mdb->iconv_out == iconv_t(-1))
        throw JetError(QStringLiteral("cannot decode the texts of %1: the code page %2 is not "
                                      "available")
                           .arg(path, h.encoding));

    mdb_set_bind_size(h.mdb, bindSize);
    if (!catalogPropertiesReadable(h.mdb))
        h.damaged(path, QStringLiteral("the properties in its table of contents cannot be read"));
    if (!mdb_read_catalog(h.mdb, MDB_ANY))
        h.damaged(path, QStringLiteral("its table of contents cannot be read"));

    // The table of contents is itself a table; every one of its rows must have been read.
    int counted = -1;
    for (unsigned int i = 0; i < h.mdb->num_catalog; ++i) {
        MdbCatalogEntry* e = h.entry(i);
        // A table's number is the page of its definition; other objects carry no page.
        if (e->object_type == MDB_TABLE && e->table_pg >= h.pageCount)
            h.damaged(path, QStringLiteral("the table %1 lies beyond the end of the file")
                                .arg(QString::fromUtf8(e->object_name)));
        if (e->object_type == MDB_TABLE && e->table_pg == 2) {
            TableDef catalog(mdb_read_table(e));
            if (catalog)
                counted = static_cast<int>(catalog->num_rows);
        }
    }
    if (counted < 0)
        h.damaged(path, QStringLiteral("its table of contents cannot be read"));
    if (static_cast<unsigned int>(counted) != h.mdb->num_catalog)
        h.damaged(path, QStringLiteral("its table of contents lists %1 objects, %2 could be read")
                            .arg(counted)
                            .arg(h.mdb->num_catalog));
}

JetFile::~JetFile() = default;

JetFormat JetFile::format() const
{
    return m_handle->format;
}

QString JetFile::textEncoding() const
{
    return m_handle->encoding;
}

QStringList JetFile::tables() const
{
    QStringList names;
    for (unsigned int i = 0; i < m_handle->mdb->num_catalog; ++i) {
        MdbCatalogEntry* e = m_handle->entry(i);
        if (mdb_is_user_table(e))
            names << QString::fromUtf8(e->object_name);
    }
    return names;
}

namespace
{

MdbCatalogEntry* findTable(MdbHandle* mdb, const QString& path, const QString& name,
                           const QStringList& tables)
{
    MdbCatalogEntry* found = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        const QString entryName = QString::fromUtf8(e->object_name);
        if (entryName.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        if (e->object_type == MDB_LINKED_TABLE)
            throw JetError(QStringLiteral("the table %1 of %2 is linked to a table in another "
                                          "file; import that file instead")
                               .arg(entryName, path));
        if (mdb_is_user_table(e) && (!found || entryName == name))
            found = e;
    }
    if (!found)
        throw JetError(QStringLiteral("%1 has no table %2; its tables are: %3")
                           .arg(path, name, tables.join(QStringLiteral(", "))));
    return found;
}

TableDef readTableDef(MdbCatalogEntry* entry, const QString& path)
{
    TableDef table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        throw JetError(QStringLiteral("%1 is damaged: the definition of the table %2 cannot be "
                                      "read")
                           .arg(path, QString::fromUtf8(entry->object_name)));
    return table;
}

QStringList columnNames(MdbTableDef* table)
{
    QStringList names;
    for (unsigned int i = 0; i < table->num_cols; ++i)
        names << QString::fromUtf8(columnAt(table, i)->name);
    return names;
}

bool hasTextForm(int type)
{
    return type != MDB_OLE && type != MDB_BINARY && type != MDB_COMPLEX;
}

} // namespace

QStringList JetFile::columns(const QString& table) const
{
    MdbCatalogEntry* entry = findTable(m_handle->mdb, m_path, table, tables());
    return columnNames(readTableDef(entry, m_path).get());
}

JetRows JetFile::read(const QString& tableName, const QStringList& wanted) const
{
    Handle& h = *m_handle;
    MdbCatalogEntry* entry = findTable(h.mdb, m_path, tableName, tables());
    const QString name = QString::fromUtf8(entry->object_name);
    TableDef table = readTableDef(entry, m_path);
    const QStringList all = columnNames(table.get());

    std::vector<unsigned int> picked;
    if (wanted.isEmpty()) {
        for (unsigned int i = 0; i < table->num_cols; ++i)
            picked.push_back(i);
    }
    for (const QString& column : wanted) {
        qsizetype at = all.indexOf(column);
        for (qsizetype i = 0; i < all.size() && at < 0; ++i)
            if (all[i].compare(column, Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0)
            throw JetError(QStringLiteral("the table %1 of %2 has no column %3; its columns "
                                          "are: %4")
                               .arg(name, m_path, column, all.join(QStringLiteral(", "))));
        picked.push_back(static_cast<unsigned int>(at));
    }

    JetRows result;
    // Only what the library writes is read back, so the room is left unfilled.
    std::vector<std::unique_ptr<char[]>> buffers(table->num_cols);
    std::vector<int> lengths(table->num_cols, 0);
    for (unsigned int index : picked) {
        MdbColumn* column = columnAt(table.get(), index);
        result.columns << all[index];
        if (!hasTextForm(column->col_type))
            throw JetError(QStringLiteral("the column %1 of the table %2 holds pictures or "
                                          "other binary data, which have no text form")
                               .arg(all[index], name));
        // Dates and singles are converted here from their stored bytes; the library's own
        // conversion of them is skipped (its date conversion also looks up the time zone on
        // every value).
        if (column->col_type == MDB_DATETIME || column->col_type == MDB_FLOAT)
            continue;
        if (!buffers[index]) {
            buffers[index].reset(new char[bindSize + 1]);
            buffers[index][0] = '\0';
            buffers[index][bindSize] = '\0';
            mdb_bind_column(table.get(), static_cast<int>(index) + 1, buffers[index].get(),
                            &lengths[index]);
        }
    }

    const CLocale cLocale;
    mdb_rewind_table(table.get());
    unsigned int rowNumber = 0;
    while (mdb_fetch_row(table.get())) {
        ++rowNumber;
        QStringList row;
        row.reserve(static_cast<qsizetype>(picked.size()));
        for (unsigned int index : picked) {
            MdbColumn* column = columnAt(table.get(), index);
            const unsigned char* raw = h.mdb->pg_buf + column->cur_value_start;
            const bool rawInPage = column->cur_value_start >= 0 && column->cur_value_len > 0 &&
                                   column->cur_value_start + column->cur_value_len <=
                                       static_cast<int>(sizeof h.mdb->pg_buf);
            if (column->col_type == MDB_FLOAT) {
                // Written with the fewest digits that read back as the same single, as the
                // value was typed, not widened to a double first.
                float value = 0;
                if (rawInPage && column->cur_value_len == static_cast<int>(sizeof value)) {
                    std::memcpy(&value, raw, sizeof value);
                    std::array<char, 32> digits{};
                    const auto end =
                        std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
                    row << QString::fromLatin1(digits.data(), end - digits.data());
                } else {
                    row << QString();
                }
                continue;
            }
            if (column->col_type == MDB_DATETIME) {
                double days = 0;
                if (rawInPage && column->cur_value_len == static_cast<int>(sizeof days)) {
                    std::memcpy(&days, raw, sizeof days);
                    row << jetDateTimeText(days);
                } else {
                    row << QString();
                }
                continue;
            }
            // A long memo lives on pages of its own; one beyond the end of the file is lost.
            if (column->col_type == MDB_MEMO && rawInPage && column->cur_value_len >= 12 &&
                (le32(raw) & 0x80000000u) == 0 && (le32(raw + 4) >> 8) >= h.pageCount)
                h.damaged(m_path, QStringLiteral("row %1 of the table %2: the text of the "
                                                 "column %3 lies beyond the end of the file")
                                      .arg(rowNumber)
                                      .arg(name, all[index]));
            const char* text = buffers[index].get();
            const size_t length = strnlen(text, bindSize + 1);
            if (length + 8 >= bindSize)
                throw JetError(QStringLiteral("row %1 of the table %2 of %3: the value of the "
                                              "column %4 is longer than %5 bytes")
                                   .arg(rowNumber)
                                   .arg(name, m_path, all[index])
                                   .arg(bindSize - 8));
            row << QString::fromUtf8(text, static_cast<qsizetype>(length));
        }
        result.rows << row;
    }
    if (rowNumber != table->num_rows)
        h.damaged(m_path, QStringLiteral("the table %1 counts %2 rows, %3 could be read")
                              .arg(name)
                              .arg(table->num_rows)
                              .arg(rowNumber));
    return result;
}

} // namespace kvl::modeltools
