// Scan to label at the built station under a real X server: the time from the scan's last
// byte written on the scanner line to the virtual printer holding the whole label (its job
// taken, read and kept), over a number of scans. Prints the median and the largest, in ms.
#include "tests/support/StationUnderX.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kvl::test;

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
    std::vector<double> ms;
    for (int i = 0; i <= scans; ++i) {
        const QByteArray serial = "KM450M26128" + QByteArray::number(i).rightJustified(5, '0');
        const auto written = station.scan(serial + "\r\n");
        const std::optional<StationUnderX::Job> job = station.nextJob(60000);
        if (!job) {
            std::fprintf(stderr, "no label for %s\n", serial.constData());
            return 1;
        }
        // The first label of the station is not counted: it sets the print system's queue up.
        if (i > 0)
            ms.push_back(std::chrono::duration<double, std::milli>(job->at - written).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("scan to label at the virtual printer, %d scans: median %.0f ms, max %.0f ms\n",
                scans, ms[ms.size() / 2], ms.back());
    return 0;
}
