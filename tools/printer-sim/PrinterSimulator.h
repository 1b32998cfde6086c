#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// Plays a label printer on the master side of a pseudo-terminal: every "~HS" that arrives is
// answered with the configured reply.
class PrinterSimulator
{
public:
    struct Options {
        QByteArray reply;    // what one answer sends
        bool silent = false; // never answers
        int paceBaud = 0;    // 0: the answer at once; else one character after the other
        int delayMs = 0;     // before each answer
        bool once = false;   // end after the first query
    };

    explicit PrinterSimulator(Options options);
    ~PrinterSimulator();
    PrinterSimulator(const PrinterSimulator&) = delete;
    PrinterSimulator& operator=(const PrinterSimulator&) = delete;

    // The device path of the printer line; false (with a reason) when no terminal was had.
    bool open(QString* error);
    QString slavePath() const { return m_slavePath; }

    // Serves until stop is set or, with once, the first query has been handled.
    void serve(const std::atomic<bool>& stop);

private:
    bool sleepFor(long long nanoseconds, const std::atomic<bool>& stop) const;
    void answer(const std::atomic<bool>& stop);

    Options m_options;
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
};
