#pragma once

#include "ZplDecoder.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// The network side of a label printer: jobs arrive on a TCP port of 127.0.0.1, one job per
// connection, as a print system's socket backend sends them. Each job is kept in the folder as
// job-NNNN.zpl, with one picture job-NNNN-K.png per printed label; numbers go on after the
// highest job already in the folder.
class RawPort
{
public:
    // dpi 0: the printer's resolution is not known (the pictures carry none).
    RawPort(QString folder, int dpi);
    ~RawPort();
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    // Listens on 127.0.0.1:port (0: a free port); false with a reason when it cannot.
    bool listen(int port, QString* error);
    int port() const { return m_port; }
    // A printer that takes connections and never reads from them, as one whose buffer is stuck:
    // nothing is kept and each connection stays open until the end.
    void setNeverRead(bool on) { m_neverRead = on; }

    // Serves jobs until stop is set; report gets the one-line summary of each job.
    void serve(const std::atomic<bool>& stop, const std::function<void(const QString&)>& report);

private:
    QString receive(int connection);

    QString m_folder;
    int m_dpi;
    int m_socket = -1;
    int m_port = 0;
    int m_nextJob = 1;
    bool m_neverRead = false;
    std::vector<int> m_held;
    ZplDecoder m_decoder;
};
