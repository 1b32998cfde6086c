#include "ZplDecoder.h"

#include "ZplGraphic.h"

#include <QList>
#include <QPoint>

#include <algorithm>

namespace
{

struct Command {
    char prefix;
    QByteArray code;
    QByteArray params;
};

// The commands of a job, one after the other: a prefix "^" or "~", a two-letter code,
// parameters up to the next prefix. Each byte is looked at once, however long the job.
class CommandReader
{
public:
    explicit CommandReader(const QByteArray& job) : m_job(job) { m_at = nextPrefix(0); }

    bool next(Command* command)
    {
        if (m_at >= m_job.size())
            return false;
        const qsizetype begin = m_at;
        const qsizetype end = nextPrefix(begin + 1);
        command->prefix = m_job[begin];
        command->code = m_job.mid(begin + 1, 2).toUpper();
        command->params = m_job.mid(begin + 3, std::max<qsizetype>(0, end - begin - 3));
        m_at = end;
        return true;
    }

private:
    qsizetype nextPrefix(qsizetype from) const
    {
        while (from < m_job.size() && m_job[from] != '^' && m_job[from] != '~')
            ++from;
        return from;
    }

    const QByteArray& m_job;
    qsizetype m_at = 0;
};

int number(const QList<QByteArray>& fields, int index, int fallback)
{
    if (index >= fields.size())
        return fallback;
    bool ok = false;
    const int value = fields[index].trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// Stored graphics are named device:name.extension; R: and .GRF are the defaults.
QString graphicName(QByteArray name)
{
    name = name.trimmed().toUpper();
    if (!name.contains(':'))
        name.prepend("R:");
    if (!name.contains('.'))
        name.append(".GRF");
    return QString::fromLatin1(name);
}

// Field origins and the label home lie within 0..32000 dots, as a printer takes them.
constexpr int MaxPosition = 32000;

int position(const QList<QByteArray>& fields, int index, int fallback)
{
    return std::clamp(number(fields, index, fallback), 0, MaxPosition);
}

struct Placed {
    QPoint at;
    QImage image;
    int magnifyX = 1;
    int magnifyY = 1;
};

// Far wider and longer than any label stock; a garbled size must not exhaust the memory.
constexpr int MaxDots = 20000;
// What one job may cost in dots, counting each label's picture and each graphic as far as it
// lands on its label: twice the largest label, so that garbled or hostile jobs end in bounded
// time and memory.
constexpr qint64 MaxJobDots = 2 * qint64(MaxDots) * MaxDots;
// The graphics a job may bring, and those the printer keeps between jobs, in bytes.
constexpr int MaxJobGraphicBytes = 16 * 1024 * 1024;
constexpr int MaxStoredBytes = 16 * 1024 * 1024;

struct LabelSize {
    int width = 1;
    int length = 1;
};

LabelSize labelSize(const std::vector<Placed>& placed, int width, int length)
{
    qint64 right = 0;
    qint64 bottom = 0;
    for (const Placed& p : placed) {
        right = std::max(right, p.at.x() + qint64(p.image.width()) * p.magnifyX);
        bottom = std::max(bottom, p.at.y() + qint64(p.image.height()) * p.magnifyY);
    }
    const qint64 w = std::min<qint64>(width > 0 ? width : right, MaxDots);
    const qint64 h = std::min<qint64>(length > 0 ? length : bottom, MaxDots);
    return LabelSize{int(std::max<qint64>(1, w)), int(std::max<qint64>(1, h))};
}

// The part of a placed graphic that lands on the label, in label dots: [x0, x1) x [y0, y1).
struct Span {
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
    qint64 dots() const { return qint64(std::max(0, x1 - x0)) * std::max(0, y1 - y0); }
};

Span onLabel(const Placed& p, const LabelSize& size)
{
    const auto clip = [](qint64 from, qint64 extent, int limit) {
        return int(std::clamp<qint64>(from + extent, 0, limit));
    };
    Span span;
    span.x0 = int(std::clamp<qint64>(p.at.x(), 0, size.width));
    span.x1 = clip(p.at.x(), qint64(p.image.width()) * p.magnifyX, size.width);
    span.y0 = int(std::clamp<qint64>(p.at.y(), 0, size.length));
    span.y1 = clip(p.at.y(), qint64(p.image.height()) * p.magnifyY, size.length);
    return span;
}

qint64 labelDots(const std::vector<Placed>& placed, const LabelSize& size)
{
    qint64 dots = qint64(size.width) * size.length;
    for (const Placed& p : placed)
        dots += onLabel(p, size).dots();
    return dots;
}

QImage renderLabel(const std::vector<Placed>& placed, const LabelSize& size)
{
    QImage label(size.width, size.length, QImage::Format_Mono);
    label.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    label.fill(0);
    for (const Placed& p : placed) {
        const Span span = onLabel(p, size);
        for (int ty = span.y0; ty < span.y1; ++ty) {
            const uchar* source = p.image.constScanLine((ty - p.at.y()) / p.magnifyY);
            uchar* target = label.scanLine(ty);
            for (int tx = span.x0; tx < span.x1; ++tx) {
                const int sx = (tx - p.at.x()) / p.magnifyX;
                if (source[sx >> 3] & (0x80 >> (sx & 7)))
                    target[tx >> 3] |= uchar(0x80 >> (tx & 7));
            }
        }
    }
    return label;
}

} // namespace

ZplPrintout ZplDecoder::decode(const QByteArray& job)
{
    ZplPrintout out;
    bool inFormat = false;
    QPoint home;
    QPoint origin;
    int width = 0;
    int length = 0;
    int quantity = 1;
    bool content = false;
    std::vector<Placed> placed;
    qint64 jobDots = 0;
    qint64 jobGraphicBytes = 0;

    const auto note = [&out](const QString& text) {
        if (!out.notes.contains(text))
            out.notes.append(text);
    };

    // Graphics cost their bytes when they are read; a job may bring only so many, and the
    // stored ones must fit the printer's memory.
    const auto admitGraphic = [&](const QString& what, int total, qint64 stored) {
        if (total > 0 && jobGraphicBytes + total > MaxJobGraphicBytes) {
            note(QStringLiteral("%1: not read, the job brings more than %2 bytes of graphics")
                     .arg(what)
                     .arg(MaxJobGraphicBytes));
            return false;
        }
        if (total > 0 && stored + total > MaxStoredBytes) {
            note(QStringLiteral("%1: not stored, the printer's memory of %2 bytes is full")
                     .arg(what)
                     .arg(MaxStoredBytes));
            return false;
        }
        jobGraphicBytes += std::max(0, total);
        return true;
    };

    // Commands that change nothing in the pictures, outside a format and inside one.
    static const QByteArrayList quietOutside{"SD", "TA", "JA", "HS", "HI", "HM", "JR"};
    static const QByteArrayList quietInside{"FS", "PO", "MN", "LT", "MT", "PR",
                                            "MD", "JZ", "CN", "PM", "LR", "CI"};
    // The picture of a ~DG or ^GF whose data follow the first `before` parameters; what is
    // wrong with it is noted under the command's name, what.
    const auto readGraphic = [&](const QString& what, const QList<QByteArray>& fields,
                                 const QByteArray& params, int before, int total,
                                 int perRow) -> std::optional<QImage> {
        qsizetype dataAt = before; // the commas
        for (int i = 0; i < before; ++i)
            dataAt += fields[i].size();
        QString error;
        QString shortNote;
        const auto bytes =
            decodeZplGraphic(QByteArrayView(params).sliced(std::min(dataAt, params.size())), total,
                             perRow, &error, &shortNote);
        if (!bytes) {
            note(QStringLiteral("%1: %2").arg(what, error));
            return std::nullopt;
        }
        if (!shortNote.isEmpty())
            note(QStringLiteral("%1: %2").arg(what, shortNote));
        QImage image = zplGraphicImage(*bytes, perRow);
        if (image.isNull()) {
            note(QStringLiteral("%1: no room for its picture").arg(what));
            return std::nullopt;
        }
        return image;
    };

    CommandReader reader(job);
    Command c;
    while (reader.next(&c)) {
        const QList<QByteArray> fields = c.params.split(',');
        if (c.prefix == '~' && c.code == "DG") {
            // ~DGname,total bytes,bytes per row,data
            if (fields.size() < 4) {
                note(QStringLiteral("~DG without its data"));
                continue;
            }
            const int total = number(fields, 1, 0);
            const int perRow = number(fields, 2, 0);
            const QString name = graphicName(fields[0]);
            qint64 stored = 0;
            for (auto g = m_graphics.cbegin(); g != m_graphics.cend(); ++g)
                if (g.key() != name)
                    stored += g->bytes;
            const QString what = QStringLiteral("~DG %1").arg(QString::fromLatin1(fields[0]));
            if (!admitGraphic(what, total, stored))
                continue;
            const std::optional<QImage> image =
                readGraphic(what, fields, c.params, 3, total, perRow);
            if (!image)
                continue;
            m_graphics.insert(name, Stored{*image, total});
            continue;
        }
        if (c.prefix == '^' && c.code == "XA") {
            inFormat = true;
            home = QPoint();
            origin = QPoint();
            width = 0;
            length = 0;
            quantity = 1;
            content = false;
            placed.clear();
            continue;
        }
        if (c.prefix == '^' && c.code == "XZ") {
            if (inFormat && content) {
                const LabelSize size = labelSize(placed, width, length);
                const qint64 dots = labelDots(placed, size);
                if (jobDots + dots > MaxJobDots) {
                    note(QStringLiteral("labels not printed: the job draws more than %1 dots")
                             .arg(MaxJobDots));
                } else {
                    jobDots += dots;
                    const QImage label = renderLabel(placed, size);
                    for (int i = 0; i < quantity; ++i)
                        out.labels.push_back(label);
                }
            }
            inFormat = false;
            continue;
        }
        if (c.prefix == '^' && c.code == "ID") {
            const QString name = graphicName(c.params);
            if (name.contains(QLatin1Char('*')))
                m_graphics.clear();
            else
                m_graphics.remove(name);
            continue;
        }
        if (!inFormat) {
            if (c.prefix == '~' && !quietOutside.contains(c.code))
                note(QStringLiteral("~%1 not simulated").arg(QString::fromLatin1(c.code)));
            continue;
        }
        if (c.code == "LH") {
            home = QPoint(position(fields, 0, home.x()), position(fields, 1, home.y()));
        } else if (c.code == "FO" || c.code == "FT") {
            origin = QPoint(position(fields, 0, 0), position(fields, 1, 0));
        } else if (c.code == "PW") {
            width = number(fields, 0, 0);
        } else if (c.code == "LL") {
            length = number(fields, 0, 0);
        } else if (c.code == "PQ") {
            quantity = std::max(1, number(fields, 0, 1));
            // One picture per label up to a bound: a garbled count must not fill the disk.
            constexpr int MaxPictures = 1000;
            if (quantity > MaxPictures) {
                note(
                    QStringLiteral("^PQ %1: only %2 pictures kept").arg(quantity).arg(MaxPictures));
                quantity = MaxPictures;
            }
        } else if (c.code == "XG") {
            const QString name = graphicName(fields.value(0));
            const auto stored = m_graphics.constFind(name);
            if (stored == m_graphics.cend()) {
                note(QStringLiteral("^XG of %1, which is not stored").arg(name));
                continue;
            }
            placed.push_back(Placed{home + origin, stored->image,
                                    std::clamp(number(fields, 1, 1), 1, 10),
                                    std::clamp(number(fields, 2, 1), 1, 10)});
            content = true;
        } else if (c.code == "GF") {
            // ^GFA,binary bytes,total bytes,bytes per row,data
            if (fields.size() < 5 || fields[0].trimmed().toUpper() != "A") {
                note(QStringLiteral("^GF other than ASCII hex is not simulated"));
                continue;
            }
            const int total = number(fields, 2, 0);
            const int perRow = number(fields, 3, 0);
            if (!admitGraphic(QStringLiteral("^GF"), total, 0))
                continue;
            const std::optional<QImage> image =
                readGraphic(QStringLiteral("^GF"), fields, c.params, 4, total, perRow);
            if (!image)
                continue;
            placed.push_back(Placed{home + origin, *image});
            content = true;
        } else if (c.code == "FD" || c.code == "FV") {
            content = true;
            note(QStringLiteral("text fields are not drawn"));
        } else if (!quietInside.contains(c.code) && c.prefix == '^') {
            note(QStringLiteral("^%1 not simulated").arg(QString::fromLatin1(c.code)));
        }
    }
    if (inFormat)
        note(QStringLiteral("the job ends inside a label format (no ^XZ)"));
    return out;
}
