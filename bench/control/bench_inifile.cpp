// Reads per second of GetIniValue on a full label layout, against a reader that parses the
// whole file into a map on every read.

#include "common/Cp949.h"
#include "settings/IniFile.h"
#include "settings/IniRequest.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <ctime>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char* const LayoutKeys[] = {"FONTBOLD",      "FontItalic", "FONTSTRIKE", "FillColor",
                                  "FontUnderline", "FontName",   "FontSize",   "XXXX",
                                  "YYYY",          "Value"};
constexpr int Sections = 100;

// info.ini of a full label: the serial sections, then 100 fixed texts of 10 keys each,
// with Korean font names and texts, CR LF line ends, as existing layouts are written.
QString LayoutText()
{
    QString text = u"[Scanner]\r\nPORT=1\r\nBAUD=9600\r\nPARITY=N\r\nDATABITS=8\r\nSTOPBITS=1\r\n"
                   u"\r\n[PRINTER]\r\nSTATUS_CHK=1\r\nPORT=2\r\nBAUD=9600\r\nPARITY=N\r\n"
                   u"DATABITS=8\r\nSTOPBITS=1\r\n\r\n[Fixed_txt]\r\nUSE=1\r\nCOUNT=100\r\n"_qs;
    for (int i = 0; i < Sections; ++i) {
        const QString n = QString::number(i);
        text += "\r\n[Fixed_txt" + n + "]\r\n";
        text += u"FONTBOLD=-1\r\nFontItalic=0\r\nFONTSTRIKE=0\r\nFillColor=0\r\n"
                u"FontUnderline=0\r\nFontName=굴림체\r\nFontSize=10\r\n"_qs;
        text += "XXXX=" + QString::number(600 + 37 * i) + "\r\n";
        text += "YYYY=" + QString::number(400 + 113 * i) + "\r\n";
        text += u"Value=정격 최대 출력 (Pmax) 항목 "_qs + n +
                u" : 태양광 모듈 라벨 문구, 최대 시스템 전압 1000 V DC, 보호 등급 II, "
                u"제조 번호는 뒷면 바코드 참조\r\n"_qs;
    }
    return text;
}

class Layout
{
public:
    Layout()
    {
        const QString text = LayoutText();
        write("cp949.ini", kvl::encodeCp949(text).value_or(QByteArray()));
        write("utf8.ini", text.toUtf8());
        // Layouts that were just edited: a write time ahead of the clock keeps them inside the
        // window in which every read reads the file (and, in UTF-8, checks all of it).
        write("edited.ini", kvl::encodeCp949(text).value_or(QByteArray()));
        write("edited-utf8.ini", text.toUtf8());
        for (const char* name : {"edited.ini", "edited-utf8.ini"}) {
            const QByteArray edited = QFile::encodeName(m_dir.filePath(name));
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 86400, 0}};
            ::utimensat(AT_FDCWD, edited.constData(), times, 0);
        }
        // A layout in use was written long before: older than the window, the reader keeps
        // the bytes of the other two.
        QThread::msleep(2100);
    }
    QString cp949() const { return m_dir.filePath("cp949.ini"); }
    QString utf8() const { return m_dir.filePath("utf8.ini"); }
    QString edited() const { return m_dir.filePath("edited.ini"); }
    QString editedUtf8() const { return m_dir.filePath("edited-utf8.ini"); }

private:
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(m_dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the layout");
    }

    QTemporaryDir m_dir;
};

const Layout& TheLayout()
{
    static const Layout layout;
    return layout;
}

QString FileOf(int encoding)
{
    switch (encoding) {
    case 0:
        return TheLayout().cp949();
    case 1:
        return TheLayout().utf8();
    case 2:
        return TheLayout().edited();
    default:
        return TheLayout().editedUtf8();
    }
}

const char* FileLabel(int encoding)
{
    static const char* const Labels[] = {"cp949", "utf8", "cp949 just edited", "utf8 just edited"};
    return Labels[encoding];
}

// The simple reader: the whole file decoded, split into lines and stored in maps of
// lower-cased names, then one lookup.
QString NaiveIniValue(const QString& section, const QString& key, const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray bytes = f.readAll();
    const QString text = kvl::decodeCp949(bytes);
    QHash<QString, QHash<QString, QString>> sections;
    QHash<QString, QString>* current = nullptr;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.contains(u']')) {
            const QString name =
                line.mid(1, line.lastIndexOf(u']') - 1).trimmed().toString().toLower();
            current = sections.contains(name) ? nullptr : &sections[name];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QString name = line.left(eq).trimmed().toString().toLower();
        if (!current->contains(name))
            current->insert(name, line.mid(eq + 1).trimmed().left(1023).toString());
    }
    return sections.value(section.toLower()).value(key.toLower());
}

struct Query {
    QString section;
    QString key;
};

Query QueryAt(int where)
{
    switch (where) {
    case 0:
        return {"Fixed_txt0", "FontSize"}; // near the start
    case 1:
        return {"Fixed_txt50", "YYYY"}; // the middle
    case 2:
        return {"Fixed_txt99", "YYYY"}; // the end
    case 3:
        return {"Fixed_txt99", "Value"}; // the end, a Korean text
    default:
        return {"Fixed_txt99", "Missing"}; // the whole file scanned, nothing found
    }
}

void SetLabel(benchmark::State& state, int where, int encoding)
{
    static const char* const Places[] = {"start", "middle", "end", "end Korean", "missing"};
    state.SetLabel(std::string(Places[where]) + " " + FileLabel(encoding));
}

void BM_GetIniValue(benchmark::State& state)
{
    const int where = static_cast<int>(state.range(0));
    const int encoding = static_cast<int>(state.range(1));
    const Query q = QueryAt(where);
    const QString file = FileOf(encoding);
    if (where != 4 && kvl::settings::GetIniValue(q.section, q.key, file).isEmpty())
        state.SkipWithError("value not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(kvl::settings::GetIniValue(q.section, q.key, file));
    state.SetItemsProcessed(state.iterations());
    SetLabel(state, where, encoding);
}
BENCHMARK(BM_GetIniValue)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2, 3}});

void BM_NaiveMapPerRead(benchmark::State& state)
{
    const int where = static_cast<int>(state.range(0));
    const Query q = QueryAt(where);
    const QString file = FileOf(0);
    if (NaiveIniValue(q.section, q.key, file) != kvl::settings::GetIniValue(q.section, q.key, file))
        state.SkipWithError("the two readers disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(NaiveIniValue(q.section, q.key, file));
    state.SetItemsProcessed(state.iterations());
    SetLabel(state, where, 0);
}
BENCHMARK(BM_NaiveMapPerRead)->DenseRange(0, 3);

// The floor: the same file opened, read whole and closed, nothing parsed.
void BM_ReadFileOnly(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(FileOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        struct stat info = {};
        ::fstat(fd, &info);
        const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(info.st_size));
        benchmark::DoNotOptimize(::read(fd, buffer.get(), size_t(info.st_size)));
        ::close(fd);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "cp949" : "utf8");
}
BENCHMARK(BM_ReadFileOnly)->Arg(0)->Arg(1);

// One label's worth: every key of every fixed text, each read from the file again.
void BM_WholeLayout(benchmark::State& state)
{
    const QString file = FileOf(static_cast<int>(state.range(0)));
    QStringList sections;
    for (int i = 0; i < Sections; ++i)
        sections << "Fixed_txt" + QString::number(i);
    QStringList keys;
    for (const char* key : LayoutKeys)
        keys << QString::fromLatin1(key);
    for (auto _ : state) {
        for (const QString& section : sections) {
            for (const QString& key : keys)
                benchmark::DoNotOptimize(kvl::settings::GetIniValue(section, key, file));
        }
    }
    state.SetItemsProcessed(state.iterations() * sections.size() * keys.size());
    state.SetLabel(FileLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_WholeLayout)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The same reads as a label request makes them: one version of the file taken, then every
// read from it. A file just edited costs two reads 20 ms apart.
void BM_WholeLayoutInRequest(benchmark::State& state)
{
    const QString file = FileOf(static_cast<int>(state.range(0)));
    QStringList sections;
    for (int i = 0; i < Sections; ++i)
        sections << "Fixed_txt" + QString::number(i);
    QStringList keys;
    for (const char* key : LayoutKeys)
        keys << QString::fromLatin1(key);
    for (auto _ : state) {
        const kvl::settings::IniRequest request(file);
        for (const QString& section : sections) {
            for (const QString& key : keys)
                benchmark::DoNotOptimize(kvl::settings::requestIniValue(section, key, file));
        }
    }
    state.SetItemsProcessed(state.iterations() * sections.size() * keys.size());
    state.SetLabel(FileLabel(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_WholeLayoutInRequest)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_FileSize(benchmark::State& state)
{
    const qint64 size = QFile(FileOf(0)).size();
    for (auto _ : state)
        benchmark::DoNotOptimize(size);
    state.counters["bytes"] = double(size);
}
BENCHMARK(BM_FileSize)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
