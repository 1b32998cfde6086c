/*
 * Prepares SQLite model databases for the maintenance tests and plays the operator on the model
 * window with synthetic mouse, key and input method events. A ModelFolder creates the schema, may
 * drop the unique index, then inserts its rows; exec() and rows() reopen the same file by path, so
 * a test can change or check what is stored apart from the window's own connection. The window
 * helpers work on the window's widgets and count on openWindow() having set the owner and shown
 * the window first. Failing SQL in exec() or rows() ends the program through qFatal instead of
 * failing one test.
 */
#include "tests/maintenance/ModelFixture.h"

#include "modeltools/ModelFile.h"
#include "tests/support/MasterTable.h"
#include "tests/support/SqliteFile.h"

#include "maintenance/Model_Manage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace kvl::test
{

namespace
{

void run(QSqlDatabase& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        qFatal("cannot prepare %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    // Values bind by position: the first goes to the first "?", so the list must follow the order
    // of the marks in the statement.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("cannot run %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

} // namespace

QStringList modelRow(const QString& model)
{
    QStringList row{model};
    // Element i ends in "v<i>", so modelRow("B2")[3] is "B2 v3"; the grid counts its columns from
    // 1 and shows that value in column 4.
    for (int i = 1; i <= 8; ++i)
        row << QStringLiteral("%1 v%2").arg(model).arg(i);
    return row;
}

QList<QStringList> threeModels()
{
    return {modelRow(QStringLiteral("KM-1")), modelRow(QStringLiteral("KM-2")),
            modelRow(QStringLiteral("KM-3"))};
}

ModelFolder::ModelFolder(const QList<QStringList>& rows) : ModelFolder(rows, Index::Unique) {}

ModelFolder::ModelFolder(const QList<QStringList>& rows, Index index)
{
    modeltools::createModelDatabase(path());
    // The index has to go before the rows are inserted, because a unique index on Model would
    // refuse the second of two rows with the same model.
    if (index == Index::None)
        dropModelIndex(databaseFile());
    QList<QVariantList> values;
    for (const QStringList& row : rows)
        values << QVariantList(row.begin(), row.end());
    insertRows(databaseFile(), values);
}

ModelFolder ModelFolder::withoutModelIndex(const QList<QStringList>& rows)
{
    return ModelFolder(rows, Index::None);
}

// The tag picks the constructor that creates nothing but the folder; databaseFile() still returns
// the path where the file would be.
ModelFolder ModelFolder::withoutDatabase()
{
    return ModelFolder(NoDatabase{});
}

void ModelFolder::exec(const QString& sql, const QVariantList& values) const
{
    withSqliteFile(databaseFile(), [&](QSqlDatabase& db) { run(db, sql, values); });
}

QList<QStringList> ModelFolder::rows() const
{
    QList<QStringList> result;
    withSqliteFile(databaseFile(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The explicit order makes the result comparable with the rows given to the constructor;
        // without it SQLite promises no order.
        if (!q.exec(QStringLiteral("SELECT * FROM Master ORDER BY rowid")))
            qFatal("cannot read Master: %s", qPrintable(q.lastError().text()));
        while (q.next()) {
            QStringList row;
            // toString() turns a null into an empty string, so null is tested first to keep the
            // two apart in comparisons.
            for (int i = 0; i < 9; ++i)
                row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            result << row;
        }
    });
    return result;
}

// Recording comes before the callback, so a callback that blocks in a message box or reads errors
// already finds the code there. An unset onError is skipped, since calling an empty std::function
// throws.
void RecordingOwner::ErrEvent(QString& num)
{
    errors << num;
    if (onError)
        onError(num);
}

QString message15(const QString& folder)
{
    return folder +
           QStringLiteral("\\Korvel_DB.mdb\r\n : 이미 다른 사용자가 'Master' 테이블을 단독 "
                          "사용 모드로 열었거나\r\n사용자 인터페이스를 통하여 열려 "
                          "있으므로, 프로그램적으로 조작할 수 없습니다.");
}

QString message17()
{
    return QStringLiteral(
        "현재 추가하려는 모델이 이미 DataBase에 등록되어 있습니다. : 동일 이름의 모델 저장 불가");
}

// The call blocks in the box's own event loop until the box is closed, so a test needs a
// MessageBoxCloser alive beforehand; its timer goes on firing inside that loop.
void showCriticalMessage(const QString& text)
{
    QMessageBox::critical(nullptr, QString(), text);
}

MessageBoxCloser::MessageBoxCloser() : m_timer(new QTimer)
{
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { poll(); });
    m_timer->start(20);
}

// Defined here because the header only forward-declares QTimer, and unique_ptr needs the complete
// type to delete it.
MessageBoxCloser::~MessageBoxCloser() = default;

void MessageBoxCloser::poll()
{
    // With no modal widget, or one that is not a message box, the cast gives null and the poll
    // waits for the next tick, 20 ms later.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    texts << box->text();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok)
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        box->close();
}

bool openWindow(maintenance::Model_Manage& window, maintenance::ModelOwner& owner)
{
    // The owner must be set before show(), because showing the window loads the list from the
    // owner's store.
    window.SetControl(owner);
    window.show();
    return QTest::qWaitForWindowActive(&window);
}

QStringList boxTexts(const maintenance::Model_Manage& window)
{
    QStringList texts;
    for (int k = 0; k < 9; ++k)
        texts << window.Text1(k)->text();
    return texts;
}

QStringList chooserItems(const maintenance::Model_Manage& window)
{
    QStringList items;
    for (int i = 0; i < window.Combo1()->count(); ++i)
        items << window.Combo1()->itemText(i);
    return items;
}

QList<QStringList> gridRows(const maintenance::Model_Manage& window)
{
    const maintenance::FlexGrid* grid = window.MSHFlexGrid1();
    QList<QStringList> rows;
    // Row 0 holds the field names and column 0 is the fixed column, so data starts at 1. An empty
    // result still leaves Rows() at 2 and so yields one blank row, not an empty list.
    for (int r = 1; r < grid->Rows(); ++r) {
        QStringList row;
        for (int c = 1; c < grid->Cols(); ++c)
            row << grid->TextMatrix(r, c);
        rows << row;
    }
    return rows;
}

void clickRow(maintenance::Model_Manage& window, int row, int col)
{
    maintenance::FlexGrid* grid = window.MSHFlexGrid1();
    // Scrolling comes first because a cell out of view has a rectangle outside the viewport, and
    // the click would miss it. Grid row 1, column 1 is model index (0, 0).
    grid->scrollTo(grid->model()->index(row - 1, col - 1));
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, col - 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void doubleClickRow(maintenance::Model_Manage& window, int row)
{
    maintenance::FlexGrid* grid = window.MSHFlexGrid1();
    // Unlike clickRow(), nothing is scrolled here, so the row must already be in view.
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void typeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    // Clearing by keys makes the box see an operator's edit, which setText() would not. With an
    // empty text nothing is typed afterwards and the box stays empty.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Delete);
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    // Length is tested before the character set, so a long Korean text is pasted too; exactly 200
    // characters are still typed or committed. Pasting replaces what the clipboard held.
    if (text.size() > 200) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (!ascii) {
        // Korean is composed by the input method, which commits the finished text.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
    } else {
        QTest::keyClicks(box, text);
    }
}

} // namespace kvl::test
