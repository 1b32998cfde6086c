/*
 * Splits comma-separated bytes into records in a single forward pass, with pos as the next byte
 * and line as the line it stands on. Each field is collected as raw bytes, quoted or plain, and
 * decoded to text by itself; the byte after it then decides whether another field follows or the
 * record ends. The first fault throws, so a caller gets either every record or none.
 */
#include "modeltools/ModelCsv.h"

#include "modeltools/ModelFileError.h"

#include <QStringDecoder>

namespace kvl::modeltools
{

namespace
{

[[noreturn]] void fail(int line, const QString& what)
{
    throw ModelFileError(QStringLiteral("line %1: %2").arg(line).arg(what), line);
}

QString decodeField(const QByteArray& bytes, int line)
{
    // Stateless makes a UTF-8 sequence cut off at the end of the field an error instead of waiting
    // for more bytes. ConvertInitialBom keeps a byte-order mark that begins a field as text;
    // parseCsv skips the one of the file itself.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail(line, QStringLiteral("the text is not valid UTF-8"));
    return text;
}

} // namespace

QList<CsvRecord> parseCsv(const QByteArray& bytes)
{
    QList<CsvRecord> records;
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const qsizetype end = bytes.size();
    int line = 1;

    while (pos < end) {
        // A blank line carries no record.
        if (bytes[pos] == '\n') {
            ++pos;
            ++line;
            continue;
        }
        if (bytes[pos] == '\r' && pos + 1 < end && bytes[pos + 1] == '\n') {
            pos += 2;
            ++line;
            continue;
        }

        CsvRecord record;
        record.line = line;
        bool recordDone = false;
        while (!recordDone) {
            QByteArray field;
            if (pos < end && bytes[pos] == '"') {
                ++pos;
                bool closed = false;
                while (pos < end) {
                    const char c = bytes[pos];
                    if (c == '"') {
                        // Two quotes stand for one and the field goes on: "a""b" gives a"b.
                        if (pos + 1 < end && bytes[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        closed = true;
                        break;
                    }
                    if (c == '\0')
                        fail(record.line, QStringLiteral("NUL byte in a field"));
                    // A CR LF inside quotes counts once, by its LF, and both bytes stay in the
                    // field.
                    if (c == '\n')
                        ++line;
                    field += c;
                    ++pos;
                }
                if (!closed)
                    fail(record.line, QStringLiteral("a quoted field is not closed"));
                if (pos < end && bytes[pos] != ',' && bytes[pos] != '\n' && bytes[pos] != '\r')
                    fail(record.line,
                         QStringLiteral("text after the closing quote of a field (write a "
                                        "quote inside a quoted field as two quotes)"));
            } else {
                while (pos < end) {
                    const char c = bytes[pos];
                    if (c == ',' || c == '\n' || c == '\r')
                        break;
                    if (c == '"')
                        fail(record.line, QStringLiteral("a quote inside an unquoted field "
                                                         "(quote the whole field)"));
                    if (c == '\0')
                        fail(record.line, QStringLiteral("NUL byte in a field"));
                    field += c;
                    ++pos;
                }
            }
            record.fields << decodeField(field, record.line);

            if (pos >= end) {
                recordDone = true;
            } else if (bytes[pos] == ',') {
                // Another field follows even if the file ends here: "a," gives a and an empty
                // field.
                ++pos;
            } else if (bytes[pos] == '\n') {
                ++pos;
                ++line;
                recordDone = true;
            } else if (pos + 1 < end && bytes[pos + 1] == '\n') {
                pos += 2;
                ++line;
                recordDone = true;
            } else {
                fail(record.line, QStringLiteral("a carriage return that does not end the line"));
            }
        }
        records << record;
    }
    return records;
}

} // namespace kvl::modeltools
