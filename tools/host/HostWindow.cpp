#include "HostWindow.h"

#include "control/Korvel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

namespace kvl::tools
{

HostWindow::HostWindow(const QString& folder, QWidget* parent)
    : QWidget(parent), m_control(new Korvel(this)), m_folder(new QLineEdit(folder)),
      m_model(new QLineEdit), m_serial(new QLineEdit), m_qty(new QSpinBox), m_glass(new QLineEdit),
      m_weight(new QLineEdit), m_log(new QPlainTextEdit)
{
    setWindowTitle(QStringLiteral("KvlLabel host"));
    m_qty->setRange(1, 99);
    m_log->setReadOnly(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Line folder"), m_folder);
    form->addRow(QStringLiteral("Model"), m_model);
    form->addRow(QStringLiteral("Serial"), m_serial);
    form->addRow(QStringLiteral("Copies"), m_qty);
    form->addRow(QStringLiteral("Glass IDs (A;B;)"), m_glass);
    form->addRow(QStringLiteral("Total weight"), m_weight);

    auto* apply = new QPushButton(QStringLiteral("Set folder"));
    auto* print = new QPushButton(QStringLiteral("Print label"));
    auto* models = new QPushButton(QStringLiteral("Models..."));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(apply);
    buttons->addWidget(print);
    buttons->addWidget(models);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_log);

    connect(apply, &QPushButton::clicked, this, &HostWindow::applyFolder);
    connect(print, &QPushButton::clicked, this, &HostWindow::printLabel);
    connect(models, &QPushButton::clicked, this, &HostWindow::chooseModel);
    // The operator reads why beside the code.
    connect(m_control, &Korvel::failed, this, [this](const QString& code, const QString& reason) {
        log(QStringLiteral("error code %1: %2").arg(code, reason));
    });
    connect(m_control, &Korvel::OnScanData, this, [this](QString& scan) {
        const QString serial = scan.trimmed();
        log(QStringLiteral("scan ") + serial);
        if (!serial.isEmpty())
            m_serial->setText(serial);
    });

    if (!folder.isEmpty())
        applyFolder();
}

void HostWindow::applyFolder()
{
    m_control->setSetPath(m_folder->text());
    // The first module's label then costs what every label costs.
    m_control->prepareLabel();
    m_folder->setText(m_control->SetPath());
    log(QStringLiteral("folder ") + m_control->SetPath());
}

void HostWindow::printLabel()
{
    QString model = m_model->text();
    QString serial = m_serial->text();
    qint16 qty = static_cast<qint16>(m_qty->value());
    QString glass = m_glass->text();
    QString weight = m_weight->text();
    try {
        const QString answer = m_control->GetLabel(model, serial, qty, glass, weight);
        log(QStringLiteral("label %1: %2").arg(model, answer.isEmpty() ? "(no answer)" : answer));
    } catch (const std::exception& e) {
        log(QStringLiteral("label %1 failed: %2").arg(model, QString::fromUtf8(e.what())));
    }
    m_glass->setText(glass);
}

void HostWindow::chooseModel()
{
    m_control->SetModel();
    if (!m_control->SelectModel().isEmpty())
        m_model->setText(m_control->SelectModel());
}

void HostWindow::log(const QString& line)
{
    m_log->appendPlainText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + line);
}

} // namespace kvl::tools
