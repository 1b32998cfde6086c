#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace kvl
{
class Korvel;
}

namespace kvl::tools
{

class HostWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HostWindow(const QString& folder, QWidget* parent = nullptr);

private:
    void applyFolder();
    void printLabel();
    void chooseModel();
    void log(const QString& line);

    Korvel* m_control;
    QLineEdit* m_folder;
    QLineEdit* m_model;
    QLineEdit* m_serial;
    QSpinBox* m_qty;
    QLineEdit* m_glass;
    QLineEdit* m_weight;
    QPlainTextEdit* m_log;
};

} // namespace kvl::tools
