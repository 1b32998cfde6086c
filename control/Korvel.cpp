#include "control/Korvel.h"

#include "control/Journal.h"
#include "control/KorvelWaits.h"
#include "control/ProgramFolder.h"
#include "settings/IniFile.h"
#include "settings/IniRequest.h"

#include "common/ErrorCode.h"
#include "common/FolderFiles.h"
#include "common/Log.h"
#include "common/OperatorMessage.h"
#include "common/PortDevice.h"
#include "common/ValueText.h"

#include "database/Connection.h"
#include "database/MasterSchema.h"
#include "database/ModelStore.h"
#include "database/Recordset.h"
#include "label/LabelHost.h"
#include "label/PrintJob.h"
#include "maintenance/ModelOwner.h"
#include "maintenance/Model_Manage.h"
#include "print/PrinterSurface.h"
#include "render/MirroredSurface.h"
#include "render/QtSurface.h"
#include "serial/LineRecovery.h"
#include "serial/PortSettings.h"
#include "serial/PrinterCheck.h"
#include "serial/QtSerialPort.h"
#include "serial/ScanDelivery.h"
#include "serial/ScanText.h"
#include "serial/ScannerLine.h"
#include "serial/SerialLog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>

#include <chrono>
#include <limits>
#include <optional>

namespace kvl
{

using namespace control;

// What the label job sees of the control.
class Q_DECL_HIDDEN Korvel::Host : public label::LabelHost
{
public:
    explicit Host(Korvel& control) : m_control(control) {}
    QString iniValue(const QString& section, const QString& key) override
    {
        return m_control.iniValue(section, key);
    }
    QString iniPath() const override { return iniFilePath(m_control.SetPath()); }
    QString folder() const override { return m_control.SetPath(); }
    QString checkPrinter() override { return m_control.CheckPrinter(); }
    void raiseError(const QString& code, const QString& reason) override
    {
        m_control.raiseError(code, reason);
    }

private:
    Korvel& m_control;
};

// What the maintenance window needs of the control. A QObject, so that the window notices
// when the control (and with it this object) is destroyed while it is shown.
class Q_DECL_HIDDEN Korvel::Owner : public QObject, public maintenance::ModelOwner
{
public:
    explicit Owner(Korvel& control) : m_control(control) {}
    QString SetPath() const override { return m_control.SetPath(); }
    void ErrEvent(QString& num) override { m_control.ErrEvent(num); }
    void reportFailure(QString& num, const QString& reason) override
    {
        m_control.reportFailure(num, reason);
    }
    void setSelectModel(const QString& model) override { m_control.setSelectModel(model); }
    database::ModelStore modelStore() const override { return m_control.modelStore(); }

private:
    Korvel& m_control;
};

struct Q_DECL_HIDDEN Korvel::Members {
    std::shared_ptr<database::Connection> adoDs;
    std::shared_ptr<database::Recordset> adoRS;
    QString selectModel;
    QString errCode;
    QString lastFailure;
    QString folder;
    bool modelWindowOpen = false;
    bool requestRunning = false;
    // The codes the running label request raised, for its log line.
    QStringList requestCodes;
    // Where its label went: the queue and scheduler job, when it got so far.
    QString requestQueue;
    int requestJob = 0;
    // The running request's model server did not answer it: its journal, on the same server,
    // is not tried again (that would only add the server's bound to the answer).
    bool storeUnanswered = false;
    std::unique_ptr<serial::SerialPort> scanner;
    std::unique_ptr<serial::SerialPort> printer;
    std::unique_ptr<serial::ScanDelivery> scans;
    std::unique_ptr<serial::LineRecovery> scannerRecovery;
    std::unique_ptr<render::PrintingSurface> surface;
    std::unique_ptr<render::PrintingSurface> mirror;
    serial::ReadWait replyWait = serial::kReplyWait;
    control::RequestJournal journal;
    std::unique_ptr<Owner> owner;
};

Korvel::Korvel(QWidget* parent) : QWidget(parent), m(std::make_unique<Members>())
{
    m->owner = std::make_unique<Owner>(*this);
    // COMn is the device named in section PortMap of info.ini, else /dev/ttyS(n-1); read at
    // every opening so that the map follows the folder of that moment.
    const serial::PortResolver resolve = [this](int n) {
        return portDevice(n, iniValue(portMapSection(), portMapKey(n)));
    };
    m->scanner = std::make_unique<serial::QtSerialPort>(resolve);
    m->printer = std::make_unique<serial::QtSerialPort>(resolve);
    m->scans = std::make_unique<serial::ScanDelivery>(
        *m->scanner, [this](const QString& collected) { deliverScan(collected); });
    connect(m->scanner.get(), &serial::SerialPort::OnComm, m->scans.get(),
            &serial::ScanDelivery::notified);
    // The scanner line comes back by itself while info.ini still names its port.
    m->scannerRecovery =
        std::make_unique<serial::LineRecovery>(*m->scanner, QStringLiteral("scanner line"), [this] {
            try {
                return serial::portNumberFromSetting(
                           iniValue(QStringLiteral("Scanner"), QStringLiteral("PORT"))) ==
                       m->scanner->CommPort();
            } catch (const std::exception&) {
                return false;
            }
        });
    // From the event loop: the loss is seen deep inside the port's own reading.
    connect(m->scanner.get(), &serial::SerialPort::deviceLost, this, &Korvel::onScannerLost,
            Qt::QueuedConnection);
}

Korvel::~Korvel()
{
    if (m->scanner->PortOpen())
        m->scanner->setPortOpen(false);
    if (m->adoDs && m->adoDs->State() == database::adStateOpen)
        m->adoDs->Close();
    if (m->adoRS && m->adoRS->State() == database::adStateOpen)
        m->adoRS->Close();
}

std::shared_ptr<database::Connection> Korvel::adoDs()
{
    return m->adoDs;
}

void Korvel::setAdoDs(std::shared_ptr<database::Connection> connection)
{
    m->adoDs = std::move(connection);
}

std::shared_ptr<database::Recordset> Korvel::adoRS()
{
    return m->adoRS;
}

void Korvel::setAdoRS(std::shared_ptr<database::Recordset> recordset)
{
    m->adoRS = std::move(recordset);
}

void Korvel::raiseError(const QString& code, const QString& reason)
{
    m->errCode = code;
    setLastFailure(reason);
    raiseEvent(m->errCode, reason);
}

void Korvel::raiseEvent(QString& number, const QString& reason)
{
    if (m->requestRunning)
        m->requestCodes << number;
    else
        qCWarning(controlLog).noquote() << "code" << number << "-" << reason;
    emitCode(number, reason);
}

void Korvel::emitCode(QString& number, const QString& reason)
{
    // Copied first: a handler of OnErrNumber may change the text it is given, or end the
    // control.
    const QString code = number;
    const QString why = reason;
    const QPointer<Korvel> alive(this);
    emit OnErrNumber(number);
    if (!alive)
        return;
    emit errorRaised(code);
    if (!alive)
        return;
    emit failed(code, why);
}

void Korvel::setLastFailure(const QString& reason)
{
    if (reason == m->lastFailure)
        return;
    m->lastFailure = reason;
    emit lastFailureChanged(reason);
}

void Korvel::readLineLogging() const
{
    setLineLogging(
        toBoolean(iniValue(QStringLiteral("Log"), QStringLiteral("Value"))).value_or(false));
}

void Korvel::setLogging(bool on)
{
    kvl::setLogging(on);
}

bool Korvel::logging()
{
    return loggingOn();
}

QString Korvel::iniValue(const QString& section, const QString& key) const
{
    return settings::requestIniValue(section, key, iniFilePath(m->folder));
}

std::shared_ptr<database::Recordset> Korvel::adoConnect(const QString& path, const QString& sql,
                                                        const QVariantList& values,
                                                        const database::ModelStore* line)
{
    if (!m->adoDs)
        m->adoDs = std::make_shared<database::Connection>();
    if (!m->adoRS)
        m->adoRS = std::make_shared<database::Recordset>();
    // Held here: the host's handler of the code below may replace or drop the members.
    const std::shared_ptr<database::Connection> connection = m->adoDs;
    const std::shared_ptr<database::Recordset> recordset = m->adoRS;
    bool server = false;
    try {
        if (connection->State() == database::adStateOpen)
            connection->Close();
        if (recordset->State() == database::adStateOpen)
            recordset->Close();
        const database::ModelStore store = (line ? *line : modelStore()).at(path);
        server = !store.isFile();
        database::openModelQuery(*connection, *recordset, store, sql, values);
    } catch (const std::exception& e) {
        // Not reached, refused, or cut off by the answer bound: the connection is down.
        if (server && connection->State() != database::adStateOpen)
            m->storeUnanswered = true;
        raiseError(codeText(ErrorCode::Database), QString::fromUtf8(e.what()));
    }
    return recordset;
}

void Korvel::ADOconn(QVariant& Path, QString& SQL)
{
    setLastFailure(QString());
    adoConnect(Path.toString(), SQL, {});
}

QString Korvel::GetLabel(QString& Model, QString& ScanData, qint16& PrnQTY, QString& GlassID,
                         QString& Total_Weight)
{
    // A call from inside a running request (a host event during the printer status check, a
    // handler of this control's events) would talk over the same printer line and reopen the
    // shared database objects under the running call. It is refused without touching either,
    // and its code is its own, so the running call's ErrCode stays as it was.
    if (m->requestRunning) {
        setLastFailure(QStringLiteral("a label request is already running"));
        QString refused = codeText(ErrorCode::PrintFailed);
        qCInfo(labelLog).nospace()
            << "label model=" << Model << " serial=" << ScanData << " outcome=NG codes=" << refused
            << " reason=" << m->lastFailure;
        emitCode(refused, m->lastFailure);
        return QStringLiteral("NG");
    }
    QElapsedTimer taken;
    taken.start();
    // Every value of info.ini that the request reads comes from this one version of it.
    const settings::IniRequest iniVersion(iniFilePath(m->folder));
    readLineLogging();
    m->requestRunning = true;
    m->requestCodes.clear();
    m->requestQueue.clear();
    m->requestJob = 0;
    m->storeUnanswered = false;
    setLastFailure(QString());
    // Scans that arrive meanwhile are handed over after the request, so that a host printing
    // from its scan handler is never refused.
    m->scans->hold();
    QString result;
    std::optional<QString> answered;
    // The request as the host gave it: the label job consumes the glass IDs.
    control::JournalRow given;
    given.model = Model;
    given.serial = ScanData;
    given.copies = PrnQTY;
    given.glassIds = GlassID;
    given.totalWeight = Total_Weight;
    given.reprintOf = m->journal.reprintOf;
    m->journal.reprintOf = 0;
    m->journal.row = 0;
    m->journal.on = journalKept();
    const auto done = qScopeGuard([&] {
        m->requestRunning = false;
        if (m->journal.on && m->storeUnanswered && m->journal.row == 0) {
            // No label came out: the model look-up failed before the label job.
            qCWarning(labelLog).noquote()
                << "journal: request not written, the model server did not answer it";
        } else if (m->journal.on) {
            control::JournalRow end = given;
            end.queue = m->requestQueue;
            end.jobId = m->requestJob;
            end.outcome = answered && *answered == QLatin1String("OK") ? QStringLiteral("OK")
                                                                       : QStringLiteral("NG");
            end.codes = m->requestCodes.join(QLatin1Char(' '));
            end.reason = m->lastFailure;
            end.ms = taken.elapsed();
            journalRequest(end, false);
        }
        logRequest(Model, ScanData, PrnQTY, answered, taken.elapsed());
        m->scans->release();
    });

    m->errCode.clear();
    // Read once for the whole request. A line that names no usable store has no engine; the
    // query below then reports it.
    std::optional<database::ModelStore> line;
    try {
        line = modelStore();
    } catch (const std::exception&) {
    }
    // The file matters only to a line that keeps its models in it; only a file is the
    // database, a folder of that name is as good as none.
    const QString dbPath = line ? line->location() : QString();
    if (line && line->isFile() && !QFileInfo(dbPath).isFile()) {
        raiseError(codeText(ErrorCode::DatabaseMissing),
                   QStringLiteral("no model database %1").arg(dbPath));
        answered = QStringLiteral("NG");
        return *answered;
    }

    // The model reaches the database only as a bound value.
    const std::shared_ptr<database::Recordset> found = adoConnect(
        dbPath, database::selectModelSql(line ? line->dialect() : database::Dialect::File), {Model},
        line ? &*line : nullptr);

    database::Recordset& rs = *found;
    if (rs.State() == database::adStateOpen) {
        if (rs.RecordCount() != 0) {
            QStringList modelFields;
            const int n = rs.FieldCount();
            for (int i = 0; i < n; ++i) {
                const QVariant value = rs.Value(i);
                if (value.isNull()) {
                    const QString why = QStringLiteral("column %1 of model %2 holds no value")
                                            .arg(rs.FieldName(i), Model);
                    setLastFailure(why);
                    throw NullFieldError(why.toStdString());
                }
                modelFields << value.toString();
            }
            Host host(*this);
            // How long the label may take to come out, read for every label as the layout is.
            auto* printer = dynamic_cast<print::PrinterSurface*>(&surface());
            if (printer)
                printer->setJobTimeoutSetting(
                    iniValue(QStringLiteral("PRINTER"), QStringLiteral("JOB_TIMEOUT")));
            const int jobBefore = printer ? printer->lastJobId() : 0;
            // On record before the print system has the label: a request cut off while printing
            // stays in the journal as pending.
            if (m->journal.on)
                journalRequest(given, true);
            // The picture of the label is drawn from this very request, beside the label.
            std::optional<render::MirroredSurface> mirrored;
            if (m->mirror)
                mirrored.emplace(surface(), *m->mirror, [](const QString& why) {
                    qCWarning(controlLog).noquote() << "no picture of the label:" << why;
                });
            label::PrintLabel(
                host, mirrored ? static_cast<render::PrintingSurface&>(*mirrored) : surface(),
                modelFields, ScanData, PrnQTY, GlassID, Total_Weight);
            // A label that never reached the queue leaves the last label's job as it was.
            if (printer && printer->lastJobId() != jobBefore) {
                m->requestQueue = printer->lastQueue();
                m->requestJob = printer->lastJobId();
            } else if (printer && m->errCode.isEmpty()) {
                m->requestQueue = printer->lastQueue();
            }
            if (m->errCode.isEmpty()) {
                result = QStringLiteral("OK");
            } else {
                result = QStringLiteral("NG");
                if (m->lastFailure.isEmpty())
                    setLastFailure(codeMeaning(m->errCode));
                raiseEvent(m->errCode, m->lastFailure);
            }
        } else {
            raiseError(codeText(ErrorCode::Database),
                       QStringLiteral("model \"%1\" is not in table Master of %2")
                           .arg(Model, line ? line->describe() : dbPath));
            result = QStringLiteral("NG");
        }
    }
    if (m->adoDs && m->adoDs->State() == database::adStateOpen)
        m->adoDs->Close();
    if (m->adoRS && m->adoRS->State() == database::adStateOpen)
        m->adoRS->Close();
    answered = result;
    return result;
}

QString Korvel::getLabel(const QString& model, const QString& scan, int copies,
                         const QString& glassIds, const QString& weight)
{
    QString Model = model;
    QString ScanData = scan;
    qint16 PrnQTY = 0;
    if (copies >= std::numeric_limits<qint16>::min() &&
        copies <= std::numeric_limits<qint16>::max())
        PrnQTY = static_cast<qint16>(copies);
    QString GlassID = glassIds;
    QString Total_Weight = weight;
    return GetLabel(Model, ScanData, PrnQTY, GlassID, Total_Weight);
}

void Korvel::logRequest(const QString& model, const QString& serial, qint16 copies,
                        const std::optional<QString>& answer, qint64 ms)
{
    if (!labelLog().isInfoEnabled())
        return;
    const QString& queue = m->requestQueue;
    const int job = m->requestJob;
    // One line a journal search can take apart: key=value, texts quoted as C strings.
    QString text;
    {
        QDebug line(&text);
        line.nospace() << "label model=" << model << " serial=" << serial << " copies=" << copies
                       << " queue=" << queue << " job=";
        if (job > 0)
            line << job;
        else
            line << "-";
        line << " outcome=" << (answer ? *answer : QStringLiteral("failed")).toUtf8().constData()
             << " codes=" << m->requestCodes.join(QLatin1Char(' ')) << " reason=" << m->lastFailure
             << " ms=" << ms;
    } // the line is written into text as it ends
    qCInfo(labelLog).noquote() << text;
}

void Korvel::setSetPath(const QString& folder)
{
    const QString before = m->folder;
    m->folder = folder.isEmpty() ? programFolder() : folder;
    setLastFailure(QString());
    const QPointer<Korvel> alive(this);
    readLineLogging();
    try {
        // An open line keeps the settings of its first opening.
        if (!m->scanner->PortOpen())
            serial::openScannerLine(*m->scanner, [this](const QString& key) {
                return iniValue(QStringLiteral("Scanner"), key);
            });
    } catch (const std::exception& e) {
        raiseError(codeText(ErrorCode::ScannerLine),
                   QStringLiteral("the scanner line cannot be opened: %1")
                       .arg(QString::fromStdString(e.what())));
    }
    // Told once the put is done, the scanner line opened or its failure raised.
    if (alive && m->folder != before)
        emit folderChanged(m->folder);
}

void Korvel::prepareLabel()
{
    if (m->folder.isEmpty())
        return;
    Host host(*this);
    label::RehearseLabel(host, surface());
}

QString Korvel::SetPath() const
{
    return m->folder;
}

void Korvel::deliverScan(const QString& collected)
{
    const QString text = serial::scanText(collected);
    if (text.isEmpty())
        return;
    // Each event has a text of its own: a scan handed over while the host's handler of the
    // previous one yields leaves that handler's text as it was.
    QString scan;
    if (text.size() > 2)
        scan = text;
    const QString read = scan;
    const QPointer<Korvel> alive(this);
    emit OnScanData(scan);
    if (alive)
        emit scanned(read);
}

void Korvel::onScannerLost(const QString& reason)
{
    m->scans->dropUnfinished();
    const QString why = QStringLiteral("scanner line lost: %1").arg(reason);
    qCWarning(serial::lineLog).noquote() << why;
    m->scannerRecovery->start();
    // A running label request keeps its own code and reason.
    if (m->requestRunning) {
        QString lost = codeText(ErrorCode::ScannerLine);
        emitCode(lost, why);
    } else {
        m->errCode = codeText(ErrorCode::ScannerLine);
        setLastFailure(why);
        emitCode(m->errCode, why);
    }
}

QString Korvel::CheckPrinter()
{
    m->errCode.clear();
    setLastFailure(QString());
    m->scans->hold();
    const auto done = qScopeGuard([this] { m->scans->release(); });
    try {
        m->errCode = serial::runPrinterCheck(
            *m->printer,
            [this](const QString& key) { return iniValue(QStringLiteral("PRINTER"), key); },
            m->replyWait);
        if (!m->errCode.isEmpty())
            setLastFailure(codeMeaning(m->errCode));
        return m->errCode;
    } catch (const serial::SerialError& e) {
        // A line that failed is opened afresh at the next check.
        const QString why =
            QStringLiteral("printer status check: %1").arg(QString::fromStdString(e.what()));
        qCWarning(serial::lineLog).noquote() << why;
        m->printer->setPortOpen(false);
        raiseError(codeText(ErrorCode::CheckFailed), why);
        if (e.failure() == serial::SerialFailure::InvalidPort)
            raiseError(codeText(ErrorCode::InvalidPrinterPort), why);
    } catch (const std::exception& e) {
        // A setting of the check that is no value (STATUS_CHK, PORT).
        raiseError(
            codeText(ErrorCode::CheckFailed),
            QStringLiteral("printer status check: %1").arg(QString::fromStdString(e.what())));
    }
    return QString();
}

void Korvel::SetModel()
{
    // A second request while the window is up (from a scan handler, say) shows nothing and
    // must not end the message display of the window that is open.
    const bool alreadyOpen = m->modelWindowOpen;
    m->modelWindowOpen = true;
    maintenance::Model_Manage::showModal(*m->owner);
    m->modelWindowOpen = alreadyOpen;
}

QString Korvel::SelectModel() const
{
    return m->selectModel;
}

void Korvel::setSelectModel(const QString& model)
{
    if (model == m->selectModel)
        return;
    m->selectModel = model;
    emit selectedModelChanged(model);
}

void Korvel::ErrEvent(QString& Num)
{
    reportFailure(Num, QString());
}

void Korvel::reportFailure(QString& Num, const QString& reason)
{
    setLastFailure(reason.isEmpty() ? codeMeaning(Num) : reason);
    raiseEvent(Num, m->lastFailure);
    if (m->modelWindowOpen)
        showOperatorMessage(Num);
}

void Korvel::showOperatorMessage(const QString& code)
{
    // A line that keeps its models on a server uses no file: the message names its service.
    QString service;
    try {
        const database::ModelStore store = modelStore();
        if (!store.isFile())
            service = store.location();
    } catch (const std::exception&) {
    }
    const QString message = operatorMessage(code, SetPath(), service);
    if (message.isEmpty())
        return;
    QMessageBox box(QMessageBox::Critical, QString(), message, QMessageBox::Ok,
                    QApplication::activeModalWidget());
    box.exec();
}

void Korvel::setPrintingSurface(std::unique_ptr<render::PrintingSurface> surface)
{
    m->surface = std::move(surface);
}

void Korvel::setLabelMirror(std::unique_ptr<render::PrintingSurface> surface)
{
    m->mirror = std::move(surface);
}

render::PrintingSurface& Korvel::surface()
{
    if (!m->surface)
        m->surface = print::PrinterSurface::forDefaultPrinter();
    return *m->surface;
}

serial::SerialPort& Korvel::Scanner_Comm()
{
    return *m->scanner;
}

serial::SerialPort& Korvel::Printer_Comm()
{
    return *m->printer;
}

bool Korvel::ModelWindowOpen() const
{
    return m->modelWindowOpen;
}

QString Korvel::lastFailure() const
{
    return m->lastFailure;
}

control::RequestJournal& Korvel::requestJournal()
{
    return m->journal;
}

void control::KorvelWaits::setReplyWait(Korvel& control, const serial::ReadWait& wait)
{
    control.m->replyWait = wait;
}

} // namespace kvl
