#pragma once

#include <QString>

#include <chrono>

namespace kvl::serial
{

class SerialPort;

// The limit of a polling wait: at most `reads` counted reads, each waiting for data for at
// most one slice, so that a wait with nothing to read spans about reads x slice. The line's
// callers use the system's limits; a caller may pass shorter ones.
struct ReadWait {
    int reads = 0;
    std::chrono::microseconds slice{0};
};

// One counted read of a polling wait: yield to the host's event processing, then, when
// nothing is waiting, wait for data for at most one slice, then take what has arrived.
// Reads keep to a schedule of one slice each from the first read on, so that a count of reads
// spans count x slice however much the system timer overshoots a single wait; a read never
// waits longer than a few slices, so the host keeps running its events.
class ReadPacer
{
public:
    ReadPacer(SerialPort& port, std::chrono::microseconds slice);

    // Throws SerialError when the line fails or is closed.
    QString read();

private:
    using Clock = std::chrono::steady_clock;

    SerialPort& m_port;
    std::chrono::microseconds m_slice;
    Clock::time_point m_due;
};

} // namespace kvl::serial
