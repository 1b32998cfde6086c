// Search and model selection in the model window.
#include "maintenance/Model_Manage.h"

#include "maintenance/MasterStatements.h"
#include "maintenance/ModelOwner.h"

#include "common/ErrorCode.h"

#include <QComboBox>
#include <QLineEdit>

namespace kvl::maintenance
{

// Searches Master by the chosen column and the typed text. On a match it refills the grid, the
// Text1 boxes and the chooser from m_adoRS2; the early returns leave all three untouched.
void Model_Manage::Command4_Click()
{
    run([this] {
        const QString chosen = m_combo1->currentText();
        const QString typed = m_text2->text();
        if (chosen.isEmpty() || typed.isEmpty()) {
            if (chosen.isEmpty())
                m_combo1->setFocus();
            // Tested second, so with both inputs empty the focus ends in Text2.
            if (typed.isEmpty())
                m_text2->setFocus();
            return;
        }
        // Only a column of Master, as the table spells it, ever becomes part of the statement.
        const QString column = masterColumnNamed(chosen);
        if (column.isEmpty()) {
            m_formErrNum = codeText(ErrorCode::WindowDatabase);
            report(m_formErrNum,
                   QStringLiteral("\"%1\" is not a column of table Master").arg(chosen));
            return;
        }
        // Typed "AB" is bound as "AB%", a prefix pattern in SQL's LIKE.
        runOnStore(databasePath(), [&column](database::Dialect d) { return searchSql(column, d); },
                   {QVariant(typed + QLatin1Char('%'))});
        if (m_adoRS2.RecordCount() > 0) {
            RebindGrid();
            queueLeftKey();
            // Emptied before the loop refills it, or each search would add the field names again.
            m_combo1->clear();
            m_combo1->clearEditText();
            const int n = m_adoRS2.FieldCount();
            for (int i = 1; i <= n; ++i) {
                // Grid columns count from 1 here, boxes and fields from 0: column 1 fills
                // m_text1[0]. Fields past the last box still reach the chooser.
                if (i <= Fields)
                    m_text1[i - 1]->setText(m_grid->TextMatrix(m_grid->Row(), i));
                addChooserItem(m_adoRS2.FieldName(i - 1));
            }
        } else {
            m_grid->Clear();
        }
    });
}

void Model_Manage::Text2_KeyPress(int keyAscii)
{
    // 13 is the carriage return.
    if (keyAscii == 13)
        Command4_Click();
}

void Model_Manage::Command3_Click()
{
    run([this] {
        // Without an owner the window still closes, and the model is handed to nobody.
        if (ModelOwner* owner = ownerControl())
            owner->setSelectModel(m_text1[0]->text());
        accept();
    });
}

} // namespace kvl::maintenance
