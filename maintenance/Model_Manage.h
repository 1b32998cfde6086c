#pragma once

#include "maintenance/FlexGrid.h"

#include "database/Connection.h"
#include "database/Recordset.h"

#include <QDialog>
#include <QPointer>
#include <QSize>
#include <QVariantList>

#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvl::maintenance
{

class ModelOwner;

// The model maintenance window: lists table Master of the owner's model database, adds,
// modifies and deletes models, searches by column prefix and hands the chosen model back to
// its owner. Its faults are reported through the owner's ErrEvent ("15", "17"); no handler of
// the window lets a database failure escape.
class Model_Manage : public QDialog
{
    Q_OBJECT
public:
    explicit Model_Manage(QWidget* parent = nullptr);
    ~Model_Manage() override;

    // Creates a fresh window for owner, shows it modally (no owner window) and destroys it
    // when it has closed. Returns false, showing nothing, while another model window of this
    // thread is open.
    static bool showModal(ModelOwner& owner);

    // The control the window works for. It must be set before the window is shown. When the
    // owner is a QObject, the window notices its destruction: it then never uses it again
    // and closes. Any other owner must outlive the window.
    void SetControl(ModelOwner& owner);

    // Opens the window's own connection on the file at path (on the model server instead when
    // the owner's line keeps its models there) and runs sql with the values bound in order.
    // On failure FormErrNum becomes "15" and "15" is reported through the owner (once per
    // operator action); an insert refused because the model is already stored reports "17"
    // instead. The result set then stays closed. Returns whether the statement ran.
    bool ADOconn2(const QString& path, const QString& sql,
                  const QVariantList& values = QVariantList());
    // "15" once a statement of this window has failed; never cleared while the window lives.
    const QString& FormErrNum() const { return m_formErrNum; }
    const database::Recordset& adoRS2() const { return m_adoRS2; }

    // The controls, by their names and indices.
    QGroupBox* Frame1() const { return m_frame1; }
    QGroupBox* Frame2() const { return m_frame2; }
    QGroupBox* Frame3() const { return m_frame3; }
    QGroupBox* Frame4() const { return m_frame4; }
    QLabel* Label1(int index) const { return m_label1.at(index); }
    QLineEdit* Text1(int index) const { return m_text1.at(index); }
    FlexGrid* MSHFlexGrid1() const { return m_grid; }
    QPushButton* Command1(int index) const { return m_command1.at(index); }
    QPushButton* Command2(int index) const { return m_command2.at(index); }
    QPushButton* Command3() const { return m_command3; }
    QPushButton* Command4() const { return m_command4; }
    QComboBox* Combo1() const { return m_combo1; }
    QLineEdit* Text2() const { return m_text2; }
    QFrame* Shape1() const { return m_shape1; }

    // Loading runs once, as the window is first shown.
    void setVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static constexpr int Fields = 9;

    // Controls and resizing.
    void createControls();
    void setTabOrder();
    void setStackingOrder();
    void Form_Resize();
    // The outer size as the window manager has it now, and the resize rule run again when it
    // differs from the size of the last layout.
    QSize outerSize() const;
    void followFrame();

    // The list.
    void Form_Load();
    void refresh();
    void RebindGrid();
    void ShowCurrentRow();
    void showRowInBoxes(int upTo);
    void addChooserItem(const QString& name);
    void queueLeftKey();

    // Add, modify, delete.
    void Command1_Click(int index);
    void Command2_Click(int index);
    int pendingMode() const;
    void confirmAdd();
    void confirmModify();
    void confirmDelete();
    // The end of a confirmed Modify or Delete: the reload, then back to Browse.
    void reloadAndBrowse(bool statementDone, const QString& reloadSql, int mode);
    void lockBoxes();
    void showConfirmBar(bool shown);
    QVariantList boxValues(int first) const;

    // Search and selection.
    void Command3_Click();
    void Command4_Click();
    void Text2_KeyPress(int keyAscii);

    ModelOwner* ownerControl() const;
    QString databasePath() const;
    // ADOconn2 of the statement that sqlFor makes for the engine of the store it reaches: the
    // statements that compare models differ between the file and the server. The owner's
    // store is read once for both.
    bool runOnStore(const QString& path, const std::function<QString(database::Dialect)>& sqlFor,
                    const QVariantList& values);
    // Add's duplicate test and insert of the typed values as one step (addModelOnce), reported
    // as runOnStore reports; the duplicate test's rows stay in adoRS2. False when it failed:
    // adoRS2 is then open only when the test ran and the insert failed.
    bool addOnStore(const QString& path);
    // Runs work on the store of path (the owner's, else the file), reporting its failure:
    // "17" for a model the unique index refused, else the window's "15". False when it failed.
    bool onStore(const QString& path, const std::function<void(const database::ModelStore&)>& work);
    void report(const QString& code, const QString& reason = QString());
    // Runs one handler of the window as one operator action: nothing it throws escapes.
    void run(const std::function<void()>& handler);

    // The owner; m_ownerObject guards it when it is a QObject.
    ModelOwner* m_owner = nullptr;
    QPointer<QObject> m_ownerObject;
    bool m_ownerGuarded = false;

    database::Connection m_adoDs2;
    database::Recordset m_adoRS2;
    QString m_formErrNum;
    bool m_loaded = false;
    QSize m_lastOuterSize;
    int m_actionDepth = 0;
    bool m_reportedInAction = false;

    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    QGroupBox* m_frame4 = nullptr;
    std::array<QLabel*, Fields> m_label1{};
    std::array<QLineEdit*, Fields> m_text1{};
    FlexGrid* m_grid = nullptr;
    std::array<QPushButton*, 2> m_command1{};
    std::array<QPushButton*, 4> m_command2{};
    QPushButton* m_command3 = nullptr;
    QPushButton* m_command4 = nullptr;
    QComboBox* m_combo1 = nullptr;
    QLineEdit* m_text2 = nullptr;
    QFrame* m_shape1 = nullptr;
};

} // namespace kvl::maintenance
