#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace kvl::test
{

// Collects the warnings of the process while it lives, from whatever thread writes them, and
// passes each on to the handler before it.
class WarningLog
{
public:
    WarningLog()
    {
        clear();
        s_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static QStringList lines()
    {
        QMutexLocker lock(&s_mutex);
        return s_lines;
    }

private:
    static void clear()
    {
        QMutexLocker lock(&s_mutex);
        s_lines.clear();
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtWarningMsg) {
            QMutexLocker lock(&s_mutex);
            s_lines << text;
        }
        if (s_previous)
            s_previous(type, context, text);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_lines;
};

} // namespace kvl::test
