/*
 * Rewrites an existing file in place with a deliberate gap in the middle, once through saveInPlace
 * or repeatedly on the thread that InPlaceSaver owns. The atomic m_stop and saves are what that
 * thread shares with the test.
 */
#include "tests/support/InPlaceSave.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace kvl::test
{

namespace
{

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so the loop goes on from done.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

void saveInPlace(const QString& path, const QByteArray& bytes, std::chrono::microseconds pause)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return;
    writeAll(fd, bytes.left(bytes.size() / 2));
    std::this_thread::sleep_for(pause);
    writeAll(fd, bytes.mid(bytes.size() / 2));
    ::close(fd);
}

InPlaceSaver::InPlaceSaver(const QString& path, QByteArray first, QByteArray second,
                           std::chrono::milliseconds interval, std::chrono::microseconds pause)
    : m_thread([this, path, first = std::move(first), second = std::move(second), interval, pause] {
          for (int n = 0; !m_stop; ++n) {
              saveInPlace(path, n % 2 ? second : first, pause);
              ++saves;
              std::this_thread::sleep_for(interval);
          }
      })
{
}

InPlaceSaver::~InPlaceSaver()
{
    // The flag is read between saves, so join waits for a running save and its interval to end.
    m_stop = true;
    m_thread.join();
}

} // namespace kvl::test
