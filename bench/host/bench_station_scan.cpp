// Scan to label at the built station under a real X server: the time from the scan's last
// byte written on the scanner line to the virtual printer holding the whole label, over a
// number of scans. The printer holds it when it has read the job to its end and written it to
// its file (the file's modification time); it reports the job a little later, once it has also
// read the label's picture out of it. The print system marks the job completed after the
// printer holds it, and the station's request is answered only after that: the request's end
// (its journal row's time, taken just before the job went to the print system, plus the
// request's milliseconds, which began a little earlier) is a bound from above. Prints the
// median and the largest of each, in ms.
#include "tests/support/StationUnderX.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

using namespace kvl::test;

namespace
{

using Wall = std::chrono::system_clock;

// When the printer wrote the job of that label picture (job-0001-1.png: job-0001.zpl).
std::optional<Wall::time_point> jobWritten(const QString& picture)
{
    const QFileInfo info(picture);
    const QString zpl = info.dir().filePath(info.fileName().section(QLatin1Char('-'), 0, 1) +
                                            QStringLiteral(".zpl"));
    struct stat st {
    };
    if (::stat(zpl.toLocal8Bit().constData(), &st) != 0)
        return std::nullopt;
    return Wall::time_point(std::chrono::duration_cast<Wall::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

// When the station's request for serial was answered, by the journal's last row for it.
std::optional<Wall::time_point> requestEnd(const StationUnderX& station, const QByteArray& serial)
{
    const QList<QStringList> rows = station.journal();
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (row->value(StationUnderX::Serial) != QString::fromLatin1(serial))
            continue;
        const QDateTime begun =
            QDateTime::fromString(row->value(StationUnderX::Time), Qt::ISODateWithMs);
        bool ok = false;
        const qint64 ms = row->value(StationUnderX::Ms).toLongLong(&ok);
        if (!begun.isValid() || !ok)
            return std::nullopt;
        return Wall::time_point(std::chrono::milliseconds(begun.toMSecsSinceEpoch() + ms));
    }
    return std::nullopt;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.0f ms, max %.0f ms\n", what, ms[ms.size() / 2], ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scans = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    if (!LabelQueue::available()) {
        std::fprintf(stderr, "needs a running CUPS scheduler with its ZPL driver, as root\n");
        return 1;
    }
    StationUnderX station;
    if (!station.problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(station.problem()));
        return 1;
    }
    std::vector<double> held;
    std::vector<double> reported;
    std::vector<double> answered;
    for (int i = 0; i <= scans; ++i) {
        const QByteArray serial = "KM450M26128" + QByteArray::number(i).rightJustified(5, '0');
        const auto written = station.scan(serial + "\r\n");
        const Wall::time_point writtenWall = Wall::now();
        const std::optional<StationUnderX::Job> job = station.nextJob(60000);
        if (!job || job->job.labels.size() != 1) {
            std::fprintf(stderr, "no label for %s\n", serial.constData());
            return 1;
        }
        const std::optional<Wall::time_point> kept = jobWritten(job->job.labels.front());
        if (!kept) {
            std::fprintf(stderr, "no job file for %s\n", serial.constData());
            return 1;
        }
        // The station's first label is not counted: the print system starts the queue's work.
        if (i == 0)
            continue;
        const std::optional<Wall::time_point> end = requestEnd(station, serial);
        if (!end) {
            std::fprintf(stderr, "no journal row for %s\n", serial.constData());
            return 1;
        }
        answered.push_back(std::chrono::duration<double, std::milli>(*end - writtenWall).count());
        held.push_back(std::chrono::duration<double, std::milli>(*kept - writtenWall).count());
        reported.push_back(std::chrono::duration<double, std::milli>(job->at - written).count());
    }
    std::printf("%d scans at the station, from the scan's last byte written\n", scans);
    report("  to the whole label held by the virtual printer", held);
    report("  to the virtual printer's report of it", reported);
    report("  to the request answered after the job completed (from above)", answered);
    return 0;
}
