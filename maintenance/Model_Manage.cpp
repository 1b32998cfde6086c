#include "maintenance/Model_Manage.h"

#include "maintenance/MasterStatements.h"
#include "maintenance/ModelOwner.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"

#include "database/ModelStore.h"
#include "maintenance/AddModel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kvl::maintenance
{

namespace
{

thread_local bool windowOpen = false;

} // namespace

Model_Manage::Model_Manage(QWidget* parent) : QDialog(parent)
{
    createControls();
    for (int i = 0; i < int(m_command1.size()); ++i)
        connect(m_command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    for (int i = 0; i < int(m_command2.size()); ++i)
        connect(m_command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    connect(m_command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(m_command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(m_text2, &QLineEdit::returnPressed, this, [this] { Text2_KeyPress(13); });
    connect(m_grid, &FlexGrid::RowColChange, this, [this] { ShowCurrentRow(); });
    connect(m_grid, &FlexGrid::DblClick, this, [this] { Command3_Click(); });
}

Model_Manage::~Model_Manage() = default;

bool Model_Manage::showModal(ModelOwner& owner)
{
    if (windowOpen)
        return false;
    windowOpen = true;
    struct Reopenable {
        ~Reopenable() { windowOpen = false; }
    } reopenable;
    Model_Manage window;
    window.SetControl(owner);
    window.exec();
    return true;
}

void Model_Manage::SetControl(ModelOwner& owner)
{
    m_owner = &owner;
    m_ownerObject = dynamic_cast<QObject*>(&owner);
    m_ownerGuarded = !m_ownerObject.isNull();
    if (m_ownerGuarded) {
        // Without its control the window has nothing to work on.
        connect(m_ownerObject.data(), &QObject::destroyed, this, [this] {
            m_owner = nullptr;
            if (isVisible())
                reject();
        });
    }
}

ModelOwner* Model_Manage::ownerControl() const
{
    if (m_ownerGuarded && m_ownerObject.isNull())
        return nullptr;
    return m_owner;
}

QString Model_Manage::databasePath() const
{
    const ModelOwner* owner = ownerControl();
    if (!owner)
        return QString();
    return modelDatabasePath(owner->SetPath());
}

void Model_Manage::run(const std::function<void()>& handler)
{
    struct Scope {
        Model_Manage& w;
        explicit Scope(Model_Manage& window) : w(window) { ++w.m_actionDepth; }
        ~Scope()
        {
            if (--w.m_actionDepth == 0)
                w.m_reportedInAction = false;
        }
    } scope(*this);
    try {
        handler();
    } catch (const std::exception&) {
        // A read of a result set that a failed statement left closed: the statement's
        // failure has been reported already.
    }
}

void Model_Manage::report(const QString& code, const QString& reason)
{
    // One click that meets an unreachable file tells the operator once, not once per
    // statement it would have issued.
    if (code == codeText(ErrorCode::WindowDatabase) && m_actionDepth > 0) {
        if (m_reportedInAction)
            return;
        m_reportedInAction = true;
    }
    ModelOwner* owner = ownerControl();
    if (!owner)
        return;
    QString num = code;
    owner->reportFailure(num, reason);
}

bool Model_Manage::ADOconn2(const QString& path, const QString& sql, const QVariantList& values)
{
    return runOnStore(
        path, [&sql](database::Dialect) { return sql; }, values);
}

bool Model_Manage::runOnStore(const QString& path,
                              const std::function<QString(database::Dialect)>& sqlFor,
                              const QVariantList& values)
{
    return onStore(path, [&](const database::ModelStore& store) {
        database::openModelQuery(m_adoDs2, m_adoRS2, store, sqlFor(store.dialect()), values);
    });
}

bool Model_Manage::addOnStore(const QString& path)
{
    // Closed first, so that a store that cannot be had leaves no earlier rows open.
    if (m_adoRS2.State() == database::adStateOpen)
        m_adoRS2.Close();
    return onStore(path, [this](const database::ModelStore& store) {
        addModelOnce(m_adoDs2, m_adoRS2, store, boxValues(0));
    });
}

bool Model_Manage::onStore(const QString& path,
                           const std::function<void(const database::ModelStore&)>& work)
{
    try {
        const ModelOwner* owner = ownerControl();
        work(owner ? owner->modelStore().at(path) : database::ModelStore::file(path));
        return true;
    } catch (const database::DuplicateKeyError& e) {
        // Another line stored the same model between the duplicate test and this insert.
        report(codeText(ErrorCode::DuplicateModel), QString::fromUtf8(e.what()));
        return false;
    } catch (const std::exception& e) {
        m_formErrNum = codeText(ErrorCode::WindowDatabase);
        report(m_formErrNum, QString::fromUtf8(e.what()));
        return false;
    }
}

void Model_Manage::setVisible(bool visible)
{
    if (visible && !m_loaded) {
        m_loaded = true;
        Form_Load();
    }
    QDialog::setVisible(visible);
}

void Model_Manage::Form_Load()
{
    run([this] {
        try {
            ADOconn2(databasePath(), ListSql);
            if (m_adoRS2.RecordCount() > 0) {
                RebindGrid();
                const int n = m_adoRS2.FieldCount();
                for (int i = 1; i <= n; ++i) {
                    if (i <= Fields)
                        m_text1[i - 1]->setText(m_grid->TextMatrix(m_grid->Row(), i));
                    addChooserItem(m_adoRS2.FieldName(i - 1));
                }
                m_combo1->setEditText(m_adoRS2.FieldName(0));
            } else {
                m_grid->Clear();
            }
        } catch (const database::ClosedObjectError& e) {
            // A file that could not be opened has been reported by ADOconn2 already.
            if (m_formErrNum.isEmpty())
                report(codeText(ErrorCode::WindowDatabase), QString::fromUtf8(e.what()));
        }
    });
}

void Model_Manage::refresh()
{
    run([this] {
        ADOconn2(databasePath(), ListSql);
        if (m_adoRS2.RecordCount() > 0) {
            RebindGrid();
            queueLeftKey();
            showRowInBoxes(m_adoRS2.FieldCount());
            m_combo1->setEditText(m_adoRS2.FieldName(0));
        } else {
            m_grid->Clear();
        }
    });
}

void Model_Manage::RebindGrid()
{
    m_grid->setDataSource(nullptr);
    m_grid->setDataSource(&m_adoRS2);
}

void Model_Manage::ShowCurrentRow()
{
    // The grid's own copy of the rows, so that the boxes show the highlighted row even when a
    // later statement failed and left the result set closed.
    run([this] { showRowInBoxes(m_grid->Cols() - 1); });
}

void Model_Manage::showRowInBoxes(int upTo)
{
    const int row = m_grid->Row();
    for (int i = 1; i <= upTo && i <= Fields; ++i)
        m_text1[i - 1]->setText(m_grid->TextMatrix(row, i));
}

void Model_Manage::addChooserItem(const QString& name)
{
    // Appending to the list never changes the chooser's text.
    const QString text = m_combo1->currentText();
    m_combo1->addItem(name);
    m_combo1->setCurrentIndex(-1);
    m_combo1->setEditText(text);
}

void Model_Manage::queueLeftKey()
{
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != this)
        return;
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier));
}

} // namespace kvl::maintenance
