#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace kvl::test
{

// Saves bytes to path as many editors save: the file is emptied, then written in two halves
// pause apart, so that a reader meanwhile meets an empty or half-written file.
void saveInPlace(const QString& path, const QByteArray& bytes,
                 std::chrono::microseconds pause = std::chrono::milliseconds(2));

// Saves in place, alternating two versions (first, then second), every interval until it is
// destroyed; saves counts the saves done.
class InPlaceSaver
{
public:
    InPlaceSaver(const QString& path, QByteArray first, QByteArray second,
                 std::chrono::milliseconds interval,
                 std::chrono::microseconds pause = std::chrono::milliseconds(2));
    ~InPlaceSaver();
    InPlaceSaver(const InPlaceSaver&) = delete;
    InPlaceSaver& operator=(const InPlaceSaver&) = delete;

    std::atomic<int> saves{0};

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace kvl::test
