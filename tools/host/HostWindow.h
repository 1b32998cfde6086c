#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace kvl
{
class Korvel;
}

namespace kvl::tools
{

// The line station: carries the control, prints a label for every scanned module, lists the
// labels of this session and shows the state of the line.
class HostWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HostWindow(const QString& folder, QWidget* parent = nullptr);

    Korvel* control() const { return m_control; }
    // Prints the label of serial for the chosen model, as a scan does: "" (an empty serial, or
    // a repeated one the operator did not want again) prints nothing.
    void printSerial(const QString& serial);
    // The model of the next labels, as the operator would choose it.
    void setChosenModel(const QString& model);
    QString chosenModel() const;

private:
    void applyFolder();
    // The line's models in the model field, the one chosen kept.
    void fillModels();
    void printTyped();
    void reprintChosen();
    void chooseModel();
    void switchJournalOn();
    void showJournalState();
    void refreshState();
    void showScannerState();
    // The line's model store; code is that of the last label, which tells whether it answered.
    void showStoreState(const QString& code);
    bool statusChecked() const;
    void addRow(const QString& serial, const QString& model, const QString& answer,
                const QString& reason, bool reprint);
    // A row at the top of the list, for a scan that printed nothing too.
    void listRow(const QString& serial, const QString& model, const QString& outcome,
                 const QString& why);
    bool askRepeat(const QString& serial);
    void showCounts();
    // Counts from the line's journal for today and the running shift (from nothing for a line
    // without one), when the folder is applied and when a day or a shift begins.
    void recount();
    void printNext(const QString& serial);
    // Runs a label request and records it in the list and the picture.
    void runRequest(const QString& serial, const QString& model, bool reprint,
                    const std::function<QString()>& request);
    // The picture of the last label printed, from the control's mirror of it.
    void showLabelPicture();
    // Asks the model store whether it answers, from a worker: the window never waits for it.
    void probeStore();
    void storeProbed(const QString& folder, const QString& problem);

    Korvel* m_control;
    QLineEdit* m_folder;
    QComboBox* m_model;
    QLineEdit* m_serial;
    QSpinBox* m_qty;
    QLineEdit* m_glass;
    QLineEdit* m_weight;
    QLabel* m_journalNotice;
    QPushButton* m_journalOn;
    QLabel* m_printerState;
    QLabel* m_scannerState;
    QLabel* m_storeState;
    QTableWidget* m_labels;
    QLabel* m_counts;
    QLabel* m_picture;
    QTemporaryDir m_pictureDir;
    QTimer* m_refresh;
    // A label request is running: the state refresh waits, the codes raised belong to it.
    bool m_busy = false;
    // The repeat question is open; the serials scanned meanwhile, in order.
    bool m_asking = false;
    QStringList m_waiting;
    QString m_requestCode;
    QString m_requestReason;
    // The scanner line as last seen: never opened, open, lost (code 13), open again.
    enum class ScannerState { Unknown, Open, Lost, Back };
    ScannerState m_scanner = ScannerState::Unknown;
    QTime m_scannerBack;
    int m_printerTicks = 0;
    QDate m_countDay;
    int m_goodToday = 0;
    int m_failedToday = 0;
    QList<QTime> m_shiftStarts;
    QDateTime m_shiftStart;
    int m_goodShift = 0;
    int m_failedShift = 0;
    // The model store as last heard: from the worker's probe or from a label, the later one.
    QString m_storeNews;
    // What the last probe said was wrong; "" when it answered (or before the first probe).
    QString m_storeProblem;
    bool m_probing = false;
};

} // namespace kvl::tools
