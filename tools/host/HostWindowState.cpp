// The line's state at a glance: the printer's condition, the scanner line and the model store,
// refreshed between labels only.
#include "HostWindow.h"

#include "StationLog.h"
#include "StationWords.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/ValueText.h"
#include "control/Korvel.h"
#include "serial/SerialPort.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>

namespace kvl::tools
{

bool HostWindow::statusChecked() const
{
    // Read as the label's own check reads it; a value that is no Boolean is left to the check,
    // whose failure then says why.
    return toBoolean(settings::GetIniValue(QStringLiteral("PRINTER"), QStringLiteral("STATUS_CHK"),
                                           iniFilePath(m_control->SetPath())))
        .value_or(true);
}

void HostWindow::showScannerState()
{
    const bool open = m_control->Scanner_Comm().PortOpen();
    if (open && m_scanner == ScannerState::Lost) {
        m_scanner = ScannerState::Back;
        m_scannerBack = QTime::currentTime();
    } else if (open && m_scanner == ScannerState::Unknown) {
        m_scanner = ScannerState::Open;
    }
    QString text;
    switch (m_scanner) {
    case ScannerState::Unknown:
        text = tr("열 수 없음 (코드 13)");
        break;
    case ScannerState::Open:
        text = tr("연결됨");
        break;
    case ScannerState::Lost:
        text = tr("연결 끊김 (코드 13): 장치가 다시 연결되면 자동으로 열립니다");
        break;
    case ScannerState::Back:
        text = tr("다시 연결됨 (%1)").arg(m_scannerBack.toString(QStringLiteral("HH:mm:ss")));
        break;
    }
    m_scannerState->setText(text);
}

void HostWindow::showStoreState(const QString& code)
{
    const QString folder = m_control->SetPath();
    const QString ini = iniFilePath(folder);
    const QString driver =
        settings::GetIniValue(QStringLiteral("Database"), QStringLiteral("Driver"), ini);
    QString text;
    if (driver.isEmpty() || driver.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0) {
        text = tr("파일 Korvel_DB.mdb");
    } else {
        text = tr("서버 %1 (%2)")
                   .arg(settings::GetIniValue(QStringLiteral("Database"), QStringLiteral("Service"),
                                              ini),
                        driver);
    }
    // A label refused by the store (a model it does not hold, or a store that does not answer)
    // has the store asked at once: its answer tells which.
    if (code == codeText(ErrorCode::Database) || code == codeText(ErrorCode::DatabaseMissing))
        probeStore();
    if (!m_storeNews.isEmpty())
        text += QStringLiteral(": ") + m_storeNews;
    m_storeState->setText(text);
}

void HostWindow::probeStore()
{
    if (m_probing)
        return;
    m_probing = true;
    const QString folder = m_control->SetPath();
    QPointer<HostWindow> window(this);
    QThreadPool::globalInstance()->start([window, folder] {
        const QString problem = Korvel::modelStoreProblem(folder);
        QMetaObject::invokeMethod(
            qApp,
            [window, folder, problem] {
                if (window)
                    window->storeProbed(folder, problem);
            },
            Qt::QueuedConnection);
    });
}

void HostWindow::storeProbed(const QString& folder, const QString& problem)
{
    m_probing = false;
    // The answer of a folder left meanwhile says nothing of this one.
    if (folder != m_control->SetPath())
        return;
    // The log tells the changes, not every answer.
    if (problem != m_storeProblem) {
        if (problem.isEmpty())
            qCInfo(stationLog).noquote() << "model store of" << folder << "answers";
        else
            qCWarning(stationLog).noquote()
                << "model store of" << folder << "does not answer:" << problem;
        m_storeProblem = problem;
    }
    m_storeNews = problem.isEmpty() ? tr("응답함") : tr("응답 없음: %1").arg(problem);
    showStoreState(QString());
}

void HostWindow::refreshState()
{
    // A running label owns the lines, and the operator's question the window: the state waits
    // for the next tick.
    if (m_busy || m_asking)
        return;
    showScannerState();
    if (m_printerTicks++ % 5 != 0)
        return;
    probeStore();
    if (!statusChecked()) {
        m_printerState->setText(tr("상태 확인 안 함 (STATUS_CHK=False)"));
        return;
    }
    const QString conditions = m_control->CheckPrinter();
    if (!conditions.isEmpty())
        m_printerState->setText(codeWords(conditions));
    else if (m_control->lastFailure().isEmpty())
        m_printerState->setText(tr("정상"));
    else
        m_printerState->setText(tr("상태 확인 실패: ") + m_control->lastFailure());
}

} // namespace kvl::tools
