// Add, modify and delete in the model window.
#include "maintenance/Model_Manage.h"

#include "maintenance/MasterStatements.h"

#include "common/ErrorCode.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace kvl::maintenance
{

namespace
{

enum Mode { Add = 0, Modify = 1, Delete = 2, Refresh = 3 };

// A box's text as a text value: an empty box stores an empty text, never a null.
QVariant textValue(const QLineEdit* box)
{
    const QString text = box->text();
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

} // namespace

void Model_Manage::Command2_Click(int index)
{
    run([this, index] {
        if (index == Refresh) {
            refresh();
            return;
        }
        if (index == Add) {
            for (QLineEdit* box : m_text1) {
                box->setText(QString());
                box->setReadOnly(false);
            }
        } else if (index == Modify) {
            for (int k = 1; k < Fields; ++k)
                m_text1[k]->setReadOnly(false);
        }
        m_command2[index]->setEnabled(false);
        showConfirmBar(true);
        // In Delete the operator may still pick another row: that one is deleted.
        if (index != Delete)
            m_grid->setEnabled(false);
        // The operator types next into the first box that is open for it; without this the
        // focus would leave the hidden mode bar for the search bar's chooser.
        if (index == Add)
            m_text1[0]->setFocus();
        else if (index == Modify)
            m_text1[1]->setFocus();
    });
}

void Model_Manage::Command1_Click(int index)
{
    run([this, index] {
        const int mode = pendingMode();
        if (index == 1) {
            lockBoxes();
            if (mode >= 0)
                m_command2[mode]->setEnabled(true);
            showConfirmBar(false);
            m_grid->setEnabled(true);
            return;
        }
        if (mode == Add)
            confirmAdd();
        else if (mode == Modify)
            confirmModify();
        else if (mode == Delete)
            confirmDelete();
    });
}

int Model_Manage::pendingMode() const
{
    for (int i = 0; i < int(m_command2.size()); ++i) {
        if (!m_command2[i]->isEnabledTo(m_frame4))
            return i;
    }
    return -1;
}

void Model_Manage::confirmAdd()
{
    if (trimSpaces(m_text1[0]->text()).isEmpty()) {
        m_text1[0]->setFocus();
        return;
    }
    // The duplicate test and the insert are one step, so that two windows adding the same
    // model store it once also on a file without the unique index.
    const bool done = addOnStore(databasePath());
    // Without a duplicate test nothing may be inserted; the typed values stay for another try.
    if (m_adoRS2.State() != database::adStateOpen)
        return;
    if (done && m_adoRS2.RecordCount() > 0) {
        report(codeText(ErrorCode::DuplicateModel));
    } else {
        const bool reloaded = ADOconn2(databasePath(), ReloadAfterInsertSql);
        // The file cannot be reached at all: stay in Add with the typed values.
        if (!done && !reloaded)
            return;
        if (reloaded)
            RebindGrid();
    }
    lockBoxes();
    m_command2[Add]->setEnabled(true);
    refresh();
    showConfirmBar(false);
    m_grid->setEnabled(true);
}

void Model_Manage::confirmModify()
{
    QVariantList values = boxValues(1);
    values << textValue(m_text1[0]);
    const bool updated = runOnStore(
        databasePath(), [](database::Dialect d) { return updateSql(d); }, values);
    reloadAndBrowse(updated, ListSql, Modify);
}

void Model_Manage::confirmDelete()
{
    const bool deleted = runOnStore(
        databasePath(), [](database::Dialect d) { return deleteSql(d); }, {textValue(m_text1[0])});
    reloadAndBrowse(deleted, ReloadAfterDeleteSql, Delete);
}

void Model_Manage::reloadAndBrowse(bool statementDone, const QString& reloadSql, int mode)
{
    const bool reloaded = ADOconn2(databasePath(), reloadSql);
    // Neither reached the file: stay in the mode with the typed values for another try.
    if (!statementDone && !reloaded)
        return;
    if (reloaded) {
        if (m_adoRS2.RecordCount() > 0)
            RebindGrid();
        else
            m_grid->Clear();
    }
    lockBoxes();
    m_grid->setEnabled(true);
    refresh();
    showConfirmBar(false);
    m_command2[mode]->setEnabled(true);
}

void Model_Manage::lockBoxes()
{
    for (QLineEdit* box : m_text1)
        box->setReadOnly(true);
}

void Model_Manage::showConfirmBar(bool shown)
{
    m_frame2->setVisible(shown);
    // The confirm bar covers the mode bar; hidden, the covered buttons cannot be reached
    // with the keyboard either.
    m_frame4->setVisible(!shown);
}

QVariantList Model_Manage::boxValues(int first) const
{
    QVariantList values;
    for (int k = first; k < Fields; ++k)
        values << textValue(m_text1[k]);
    return values;
}

} // namespace kvl::maintenance
