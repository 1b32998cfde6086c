#include "HostWindow.h"

#include "LabelPicture.h"
#include "LineJournal.h"
#include "ShiftClock.h"
#include "StationLog.h"
#include "StationWords.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/ValueText.h"
#include "control/Korvel.h"
#include "control/Preview.h"
#include "database/Recordset.h"
#include "serial/SerialPort.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kvl::tools
{

namespace
{

enum Column { Time, Serial, Model, Outcome, Reason, Columns };

// The picture of the last label, as wide as it is shown.
constexpr int kPictureWidth = 260;

// Scanners end a scan with CR, LF or both, some with other control characters: none of them
// is part of a serial.
QString cleanScan(const QString& scan)
{
    QString serial;
    for (const QChar c : scan)
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            serial += c;
    return serial;
}

} // namespace

HostWindow::HostWindow(const QString& folder, QWidget* parent)
    : QWidget(parent), m_control(new Korvel(this)), m_folder(new QLineEdit(folder)),
      m_model(new QComboBox), m_serial(new QLineEdit), m_qty(new QSpinBox), m_glass(new QLineEdit),
      m_weight(new QLineEdit), m_journalNotice(new QLabel),
      m_journalOn(new QPushButton(tr("기록 켜기"))), m_printerState(new QLabel),
      m_scannerState(new QLabel), m_storeState(new QLabel), m_labels(new QTableWidget(0, Columns)),
      m_counts(new QLabel), m_picture(new QLabel), m_refresh(new QTimer(this)),
      m_countDay(QDate::currentDate())
{
    setWindowTitle(tr("KvlLabel 라벨 스테이션"));
    setMinimumSize(640, 480);
    resize(1000, 720);
    m_control->hide();
    m_model->setEditable(true);
    m_model->setInsertPolicy(QComboBox::NoInsert);
    m_model->setMinimumContentsLength(20);
    m_qty->setRange(1, 99);
    m_serial->setObjectName(QStringLiteral("serial"));
    m_model->setObjectName(QStringLiteral("model"));
    m_glass->setObjectName(QStringLiteral("glass"));
    m_weight->setObjectName(QStringLiteral("weight"));
    m_journalOn->setObjectName(QStringLiteral("journalOn"));
    m_journalNotice->setObjectName(QStringLiteral("journalNotice"));
    m_journalNotice->setWordWrap(true);
    m_journalNotice->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold;"));
    m_labels->setObjectName(QStringLiteral("labels"));
    m_labels->setHorizontalHeaderLabels(
        {tr("시간"), tr("제조번호"), tr("모델"), tr("결과"), tr("사유")});
    m_labels->horizontalHeader()->setStretchLastSection(true);
    for (const int column : {Time, Serial, Model, Outcome})
        m_labels->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_labels->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_labels->setSelectionMode(QAbstractItemView::SingleSelection);
    m_labels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the reprint button: the arrow keys choose the row.
    m_labels->setTabKeyNavigation(false);
    m_labels->verticalHeader()->hide();
    m_counts->setObjectName(QStringLiteral("counts"));
    m_printerState->setObjectName(QStringLiteral("printerState"));
    m_scannerState->setObjectName(QStringLiteral("scannerState"));
    m_storeState->setObjectName(QStringLiteral("storeState"));
    m_storeState->setWordWrap(true);
    m_picture->setObjectName(QStringLiteral("lastLabel"));
    m_picture->setFixedWidth(kPictureWidth);
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setText(tr("인쇄한 라벨 없음"));
    // The last label as it went to the printer, drawn from the same request.
    try {
        if (m_pictureDir.isValid())
            m_control->setLabelMirror(
                previewSurface(m_pictureDir.filePath(QStringLiteral("last-label.png")),
                               PreviewFormat::Png, labelPictureDpi(), labelPicturePage()));
    } catch (const std::exception& e) {
        m_picture->setText(tr("라벨 그림을 그릴 수 없음"));
        qCWarning(stationLog).noquote() << "no picture of the labels:" << e.what();
    }

    auto* apply = new QPushButton(tr("폴더 적용"));
    auto* models = new QPushButton(tr("모델 관리..."));
    auto* print = new QPushButton(tr("라벨 인쇄"));
    auto* reprint = new QPushButton(tr("재인쇄"));
    reprint->setObjectName(QStringLiteral("reprint"));
    // Enter in the serial field prints; no button takes it from there.
    for (QPushButton* button : {apply, models, print, reprint, m_journalOn})
        button->setAutoDefault(false);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(apply);
    auto* modelRow = new QHBoxLayout;
    modelRow->addWidget(m_model, 1);
    modelRow->addWidget(models);
    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(m_serial, 1);
    serialRow->addWidget(print);

    auto* form = new QFormLayout;
    form->addRow(tr("라인 폴더"), folderRow);
    form->addRow(tr("모델"), modelRow);
    form->addRow(tr("제조번호"), serialRow);
    form->addRow(tr("매수"), m_qty);
    form->addRow(tr("유리 ID (A;B;)"), m_glass);
    form->addRow(tr("총중량"), m_weight);

    auto* journalRow = new QHBoxLayout;
    journalRow->addWidget(m_journalNotice, 1);
    journalRow->addWidget(m_journalOn);

    auto* state = new QGroupBox(tr("라인 상태"));
    auto* stateForm = new QFormLayout(state);
    stateForm->addRow(tr("프린터"), m_printerState);
    stateForm->addRow(tr("스캐너"), m_scannerState);
    stateForm->addRow(tr("모델 저장소"), m_storeState);

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_counts, 1);
    listRow->addWidget(reprint);

    auto* listSide = new QVBoxLayout;
    listSide->addWidget(m_labels, 1);
    listSide->addLayout(listRow);
    auto* lastRow = new QHBoxLayout;
    lastRow->addLayout(listSide, 1);
    lastRow->addWidget(m_picture);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(journalRow);
    layout->addLayout(form);
    layout->addWidget(state);
    layout->addLayout(lastRow, 1);

    // The operator's way through the window: the serial first, then what goes with it.
    setTabOrder(m_serial, print);
    setTabOrder(print, m_model);
    setTabOrder(m_model, models);
    setTabOrder(models, m_qty);
    setTabOrder(m_qty, m_glass);
    setTabOrder(m_glass, m_weight);
    setTabOrder(m_weight, m_labels);
    setTabOrder(m_labels, reprint);
    setTabOrder(reprint, m_folder);
    setTabOrder(m_folder, apply);
    setTabOrder(apply, m_journalOn);

    connect(apply, &QPushButton::clicked, this, &HostWindow::applyFolder);
    connect(m_folder, &QLineEdit::returnPressed, this, &HostWindow::applyFolder);
    connect(print, &QPushButton::clicked, this, &HostWindow::printTyped);
    connect(m_serial, &QLineEdit::returnPressed, this, &HostWindow::printTyped);
    connect(models, &QPushButton::clicked, this, &HostWindow::chooseModel);
    connect(reprint, &QPushButton::clicked, this, &HostWindow::reprintChosen);
    connect(m_journalOn, &QPushButton::clicked, this, &HostWindow::switchJournalOn);
    connect(m_control, &Korvel::scanned, this, [this](const QString& scan) {
        const QString serial = cleanScan(scan);
        showScannerState();
        if (serial.isEmpty())
            return;
        m_serial->setText(serial);
        printSerial(serial);
    });
    connect(m_control, &Korvel::failed, this, [this](const QString& code, const QString& reason) {
        // A line that was open and is no longer; one that never opened stays so.
        if (code == codeText(ErrorCode::ScannerLine) && m_scanner != ScannerState::Unknown &&
            !m_control->Scanner_Comm().PortOpen())
            m_scanner = ScannerState::Lost;
        if (m_busy) {
            m_requestCode = code;
            m_requestReason = reason;
        }
        showScannerState();
    });
    connect(m_refresh, &QTimer::timeout, this, &HostWindow::refreshState);
    m_refresh->start(2000);

    recount();
    m_serial->setFocus();
    if (!folder.isEmpty())
        applyFolder();
    else
        showJournalState();
}

void HostWindow::applyFolder()
{
    m_control->setSetPath(m_folder->text());
    // The first module's label then costs what every label costs.
    m_control->prepareLabel();
    m_folder->setText(m_control->SetPath());
    m_scanner = ScannerState::Unknown;
    m_printerTicks = 0;
    m_storeNews.clear();
    m_storeProblem.clear();
    fillModels();
    showJournalState();
    recount();
    refreshState();
}

void HostWindow::fillModels()
{
    const QString chosen = m_model->currentText();
    m_model->clear();
    // The file the labels read, found as the control finds it (letter case aside).
    QVariant path = modelDatabasePath(m_control->SetPath());
    QString sql = QStringLiteral("SELECT Model FROM Master ORDER BY Model");
    try {
        // A line without its models raises its code here, shown as the store's state.
        m_control->ADOconn(path, sql);
        const std::shared_ptr<database::Recordset> rows = m_control->adoRS();
        if (rows && rows->State() != 0)
            for (int row = 0; row < rows->RecordCount(); ++row)
                m_model->addItem(rows->Value(row, 0).toString());
    } catch (const std::exception&) {
        // The list stays empty: the model is typed or chosen in the model window.
    }
    m_model->setCurrentText(chosen.isEmpty() ? m_control->SelectModel() : chosen);
}

void HostWindow::showJournalState()
{
    const bool on = lineJournalOn(m_control->SetPath());
    m_journalNotice->setText(on ? QString()
                                : tr("이 라인은 라벨 기록(저널)이 꺼져 있습니다: 인쇄한 제조번호가 "
                                     "남지 않고, 재인쇄와 중복 확인을 할 수 없습니다."));
    m_journalNotice->setVisible(!on);
    m_journalOn->setVisible(!on);
}

void HostWindow::switchJournalOn()
{
    const QString problem = switchLineJournalOn(m_control->SetPath());
    if (!problem.isEmpty()) {
        qCWarning(stationLog).noquote() << "journal not switched on:" << problem;
        QMessageBox::warning(this, windowTitle(), tr("라벨 기록을 켤 수 없습니다.\n") + problem);
    }
    showJournalState();
}

void HostWindow::printTyped()
{
    printSerial(cleanScan(m_serial->text()));
}

bool HostWindow::askRepeat(const QString& serial)
{
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    tr("제조번호 %1 의 라벨은 이미 인쇄되었습니다.\n다시 "
                       "인쇄하시겠습니까?")
                        .arg(serial),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("repeatQuestion"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(tr("예"));
    box.button(QMessageBox::No)->setText(tr("아니요"));
    return box.exec() == QMessageBox::Yes;
}

void HostWindow::printSerial(const QString& serial)
{
    if (serial.isEmpty())
        return;
    // A module scanned while the operator is asked about the one before it (or while a label
    // runs) is printed after it: labels come out in the order of the modules.
    m_waiting << serial;
    if (m_busy || m_asking)
        return;
    while (!m_waiting.isEmpty())
        printNext(m_waiting.takeFirst());
}

void HostWindow::printNext(const QString& serial)
{
    // Without a model the label would be refused by the model store after all: the operator
    // is told what is missing, and nothing goes to the journal.
    if (m_model->currentText().trimmed().isEmpty()) {
        qCWarning(stationLog).noquote() << "scan" << serial << "not printed: no model is chosen";
        listRow(serial, QString(), tr("인쇄 안 함"), tr("모델을 먼저 고르십시오"));
        return;
    }
    if (m_control->wasPrinted(serial)) {
        m_asking = true;
        const bool again = askRepeat(serial);
        m_asking = false;
        if (!again)
            return;
    }
    QString model = m_model->currentText().trimmed();
    QString glass = m_glass->text();
    runRequest(serial, model, false, [&] {
        QString scan = serial;
        qint16 qty = static_cast<qint16>(m_qty->value());
        QString weight = m_weight->text();
        return m_control->GetLabel(model, scan, qty, glass, weight);
    });
    // What the label consumed of the glass IDs is gone from the field.
    m_glass->setText(glass);
    m_serial->selectAll();
}

void HostWindow::runRequest(const QString& serial, const QString& model, bool reprint,
                            const std::function<QString()>& request)
{
    const QString picture = m_pictureDir.filePath(QStringLiteral("last-label.png"));
    // The mirror writes the file only for a label that went out: one left from before would
    // show an earlier label as this one.
    QFile::remove(picture);
    m_busy = true;
    m_requestCode.clear();
    m_requestReason.clear();
    QString answer;
    try {
        answer = request();
    } catch (const std::exception& e) {
        m_requestReason = QString::fromUtf8(e.what());
    }
    m_busy = false;
    showLabelPicture();
    addRow(serial, model, answer, m_requestReason, reprint);
}

void HostWindow::showLabelPicture()
{
    const QImage page(m_pictureDir.filePath(QStringLiteral("last-label.png")));
    if (page.isNull())
        return;
    m_picture->setPixmap(QPixmap::fromImage(labelInk(page).scaledToWidth(
        m_picture->width() - 2 * m_picture->frameWidth(), Qt::SmoothTransformation)));
}

void HostWindow::reprintChosen()
{
    const int row = m_labels->currentRow();
    if (row < 0 || m_busy)
        return;
    const QString serial = m_labels->item(row, Serial)->text();
    runRequest(serial, m_labels->item(row, Model)->text(), true,
               [&] { return m_control->reprint(serial); });
}

void HostWindow::addRow(const QString& serial, const QString& model, const QString& answer,
                        const QString& reason, bool reprint)
{
    const bool ok = answer == QLatin1String("OK");
    // A day or a shift begun since the last label counts from the journal again, which holds
    // this label already when the line keeps one.
    const bool begun = QDate::currentDate() != m_countDay ||
                       shiftStart(QDateTime::currentDateTime(), m_shiftStarts) != m_shiftStart;
    if (begun)
        recount();
    if (!begun || !lineJournalOn(m_control->SetPath())) {
        ++(ok ? m_goodToday : m_failedToday);
        ++(ok ? m_goodShift : m_failedShift);
    }
    showCounts();

    // The label's own status check tells the printer's state: no second check for it.
    if (!m_requestCode.isEmpty() && !errorCodeFromText(m_requestCode))
        m_printerState->setText(codeWords(m_requestCode));
    else if (ok && statusChecked())
        m_printerState->setText(tr("정상"));
    showStoreState(m_requestCode);

    QString outcome = ok ? tr("정상") : tr("실패");
    if (reprint)
        outcome += tr(" (재인쇄)");
    QString why;
    if (!ok) {
        why = codeWords(m_requestCode);
        const QString detail = reason.isEmpty() ? m_control->lastFailure() : reason;
        if (!detail.isEmpty())
            why = why.isEmpty() ? detail : why + QStringLiteral(": ") + detail;
    }
    listRow(serial, model, outcome, why);
}

void HostWindow::listRow(const QString& serial, const QString& model, const QString& outcome,
                         const QString& why)
{
    m_labels->insertRow(0);
    const QStringList cells{QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), serial,
                            model, outcome, why};
    for (int column = 0; column < Columns; ++column)
        m_labels->setItem(0, column, new QTableWidgetItem(cells[column]));
    // The list is of this session's last labels, not all of them.
    while (m_labels->rowCount() > 200)
        m_labels->removeRow(m_labels->rowCount() - 1);
}

void HostWindow::recount()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_shiftStarts = lineShiftStarts(m_control->SetPath());
    m_shiftStart = shiftStart(now, m_shiftStarts);
    m_countDay = now.date();
    // The journal holds the labels of this station's earlier runs and of the line's other
    // hosts; without one, only this run's labels count.
    const LabelCounts today = m_control->journalCounts(m_countDay.startOfDay());
    const LabelCounts shift = m_control->journalCounts(m_shiftStart);
    m_goodToday = today.printed;
    m_failedToday = today.failed;
    m_goodShift = shift.printed;
    m_failedShift = shift.failed;
    showCounts();
}

void HostWindow::showCounts()
{
    m_counts->setText(tr("오늘: 정상 %1 / 실패 %2   근무조 (%3부터): 정상 %4 / 실패 %5")
                          .arg(m_goodToday)
                          .arg(m_failedToday)
                          .arg(m_shiftStart.toString(QStringLiteral("HH:mm")))
                          .arg(m_goodShift)
                          .arg(m_failedShift));
}

void HostWindow::chooseModel()
{
    m_control->SetModel();
    const QString model = m_control->SelectModel();
    if (model.isEmpty())
        return;
    if (m_model->findText(model) < 0)
        m_model->addItem(model);
    m_model->setCurrentText(model);
}

void HostWindow::setChosenModel(const QString& model)
{
    m_model->setCurrentText(model);
}

QString HostWindow::chosenModel() const
{
    return m_model->currentText().trimmed();
}

} // namespace kvl::tools
