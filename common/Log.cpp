#include "common/Log.h"

#include <QMutex>

#include <atomic>
#include <cstring>

namespace kvl
{

// Silent by default: only levels from critical up are on, and the control writes none.
Q_LOGGING_CATEGORY(labelLog, "kvl.label", QtCriticalMsg)
Q_LOGGING_CATEGORY(controlLog, "kvl.control", QtCriticalMsg)

namespace
{

std::atomic<bool> hostSwitch{false};
std::atomic<bool> lineSwitch{false};
QMutex filterLock;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
bool filterInstalled = false;

bool isControlCategory(const QLoggingCategory* category)
{
    const char* name = category->categoryName();
    return name && std::strncmp(name, "kvl.", 4) == 0;
}

// The rules (QT_LOGGING_RULES, the host's own filter rules) decide first; a switch that is on
// adds info and warning lines of the control's categories to what they allow.
void controlFilter(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    if (isControlCategory(category) && loggingOn()) {
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
    }
}

void applySwitches()
{
    const QMutexLocker lock(&filterLock);
    // Installing the filter again has Qt run it over every category, so the change reaches
    // the categories already made. A filter the host installed meanwhile is kept beneath it.
    const QLoggingCategory::CategoryFilter old = QLoggingCategory::installFilter(controlFilter);
    if (!filterInstalled || old != controlFilter)
        previousFilter = old;
    filterInstalled = true;
}

} // namespace

void setLogging(bool on)
{
    if (hostSwitch.exchange(on) != on || !filterInstalled)
        applySwitches();
}

bool loggingOn()
{
    return hostSwitch.load() || lineSwitch.load();
}

void setLineLogging(bool on)
{
    if (lineSwitch.exchange(on) != on)
        applySwitches();
}

} // namespace kvl
