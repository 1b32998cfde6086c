#pragma once

#include "tests/support/SqliteFile.h"
#include "tests/support/TestFolder.h"

#include "database/Connection.h"
#include "database/ModelStore.h"
#include "maintenance/ModelOwner.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>

class QLineEdit;
class QTimer;

namespace kvl::maintenance
{
class Model_Manage;
}

namespace kvl::test
{

// The nine values of a model row: the model, then "<model> v1" .. "<model> v8".
QStringList modelRow(const QString& model);
// The rows of KM-1, KM-2 and KM-3, in that order.
QList<QStringList> threeModels();

// A line folder whose Korvel_DB.mdb is made by the product's own schema, as `kvllabel db init`
// makes it, and filled with the given rows in that order straight through QtSql.
class ModelFolder
{
public:
    explicit ModelFolder(const QList<QStringList>& rows = {});
    // The same in a file made before Master had its unique index on Model: it may hold a model
    // twice.
    static ModelFolder withoutModelIndex(const QList<QStringList>& rows);
    // A folder without a database file.
    static ModelFolder withoutDatabase();

    QString path() const { return m_folder.path(); }
    QString databaseFile() const { return m_folder.file(QStringLiteral("Korvel_DB.mdb")); }
    void write(const QString& name, const QByteArray& bytes) const { m_folder.write(name, bytes); }
    // Runs a statement on the file from a connection of the test's own.
    void exec(const QString& sql, const QVariantList& values = {}) const;
    // Every row in storage order; a null column reads as "<null>".
    QList<QStringList> rows() const;

private:
    enum class Index { Unique, None };
    ModelFolder(const QList<QStringList>& rows, Index index);
    struct NoDatabase {
    };
    explicit ModelFolder(NoDatabase) {}
    TestFolder m_folder;
};

// A lock of the test's own (ExclusiveLock of SqliteFile.h) lasts until the test drops it, so
// a statement under it fails after any busy wait; shortBusyWait makes that failure quick
// (RecordingOwner::busyWait).
constexpr std::chrono::milliseconds shortBusyWait{50};

// A control for the window: it records every ErrEvent and selection. Its store is the file
// of the folder, as the control's, waiting busyWait for a locked file.
class RecordingOwner : public maintenance::ModelOwner
{
public:
    explicit RecordingOwner(const QString& folder) : folder(folder) {}
    QString SetPath() const override { return folder; }
    void ErrEvent(QString& num) override;
    void setSelectModel(const QString& model) override { selections << model; }
    database::ModelStore modelStore() const override
    {
        return ModelOwner::modelStore().withBusyWait(busyWait);
    }

    QString folder;
    std::chrono::milliseconds busyWait = database::fileBusyWait;
    QStringList errors;
    QStringList selections;
    // Runs inside ErrEvent, after the code is recorded.
    std::function<void(const QString&)> onError;
};

// The operator's message for "15" and "17", as the control shows it.
QString message15(const QString& folder);
QString message17();

// Shows the message the way the control does: a modal critical box with one OK button.
void showCriticalMessage(const QString& text);

// Until stop() or destruction, closes every message box that opens by pressing its OK button,
// and records the texts.
class MessageBoxCloser
{
public:
    MessageBoxCloser();
    ~MessageBoxCloser();
    QStringList texts;

private:
    void poll();
    std::unique_ptr<QTimer> m_timer;
};

// Sets the owner, shows the window (which loads the list) and waits until it is active.
bool openWindow(maintenance::Model_Manage& window, maintenance::ModelOwner& owner);
// The nine boxes' texts.
QStringList boxTexts(const maintenance::Model_Manage& window);
// The chooser's list.
QStringList chooserItems(const maintenance::Model_Manage& window);
// The grid's data cells (rows 1.., columns 1..).
QList<QStringList> gridRows(const maintenance::Model_Manage& window);
// Clicks a data cell of the list as the operator does.
void clickRow(maintenance::Model_Manage& window, int row, int col = 1);
void doubleClickRow(maintenance::Model_Manage& window, int row);
// Replaces the text of a box as the operator does: select all, then type it, or paste it when
// it is long.
void typeInto(QLineEdit* box, const QString& text);

} // namespace kvl::test
