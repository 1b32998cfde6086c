#pragma once

#include "common/Export.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kvl::database
{
class Connection;
class Recordset;
class ModelStore;
enum class Dialect : int;
} // namespace kvl::database
namespace kvl::serial
{
class SerialPort;
}
namespace kvl::render
{
class PrintingSurface;
}
namespace kvl::control
{
struct KorvelWaits;
class Journal;
struct JournalRow;
struct RequestJournal;
} // namespace kvl::control

namespace kvl
{

// Thrown by GetLabel toward the host when a column of the found model record holds no value.
// The control stays usable; the database objects stay open until the next ADOconn.
class KVLLABEL_EXPORT NullFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Labels of a line counted from its journal.
struct LabelCounts {
    int printed = 0;
    int failed = 0;
};

// The label-printing control. A host places one on a window, puts SetPath, and calls
// GetLabel for every finished module. Every fault is reported as a code through OnErrNumber;
// connect with Qt::DirectConnection (the default for same-thread objects) so that a slot's
// assignment to the argument reaches the control. Beside every by-reference event comes one
// that takes values (scanned, errorRaised, failed), for hosts that queue them to another
// thread or reach the control through its meta-object.
class KVLLABEL_EXPORT Korvel : public QWidget
{
    Q_OBJECT
    // The settings folder (SetPath); notified when a put changes it.
    Q_PROPERTY(QString folder READ SetPath WRITE setSetPath NOTIFY folderChanged)
    // The model chosen in the maintenance window, or put by the host (SelectModel).
    Q_PROPERTY(
        QString selectedModel READ SelectModel WRITE setSelectModel NOTIFY selectedModelChanged)
    // Why the last request failed, in words (lastFailure()).
    Q_PROPERTY(QString lastFailure READ lastFailure NOTIFY lastFailureChanged)
public:
    explicit Korvel(QWidget* parent = nullptr);
    ~Korvel() override;

    // The control's database connection and recordset, shared with the host.
    std::shared_ptr<database::Connection> adoDs();
    void setAdoDs(std::shared_ptr<database::Connection> connection);
    std::shared_ptr<database::Recordset> adoRS();
    void setAdoRS(std::shared_ptr<database::Recordset> recordset);

    // Opens the database file Path and runs SQL into adoRS; "16" on failure. A line whose
    // info.ini names a model server in section [Database] (Driver=PostgreSQL, Service=NAME)
    // goes to that server instead, whatever Path says.
    void ADOconn(QVariant& Path, QString& SQL);

    // Looks the model up and prints one label: "OK", "NG", or "" when the database could not
    // be opened or queried. Throws NullFieldError for a record with a null column.
    QString GetLabel(QString& Model, QString& ScanData, qint16& PrnQTY, QString& GlassID,
                     QString& Total_Weight);
    // GetLabel for a host that passes values (QMetaObject::invokeMethod, a script): the
    // arguments are copied into variables of its own, so what the label consumes of the glass
    // IDs is not handed back. A copy count outside 16 bits is refused as a count of 0 is.
    Q_INVOKABLE QString getLabel(const QString& model, const QString& scan, int copies,
                                 const QString& glassIds, const QString& weight);

    // The journal of label requests, kept when the line's info.ini has [Journal] Value=True
    // (Korvel_Journal.db beside the model file, or table label_journal on the model server,
    // shared by its lines). wasPrinted: whether a label for serial may have come out, on any
    // line of the journal (a request that printed, or was cut off while printing). reprint:
    // the journal's last request for serial again, with its model, glass IDs, weight and
    // copies (copies > 0 overrides them), answered as GetLabel; "NG" with code 100 when the
    // journal holds no request for it.
    bool wasPrinted(const QString& serial);
    QString reprint(const QString& serial, qint16 copies = 0);
    // How many labels of this line the journal holds from since on: answered OK, and answered
    // NG; requests cut off while pending count as neither. Nothing without a journal, or when
    // it cannot be read (logged).
    LabelCounts journalCounts(const QDateTime& since);

    // The settings folder; "" means the folder of the loaded library. The first put opens the
    // scanner line from section "Scanner" of info.ini ("13" on failure).
    void setSetPath(const QString& folder);
    QString SetPath() const;

    // Shows the model-maintenance window modally; afterwards SelectModel holds the choice.
    Q_INVOKABLE void SetModel();
    QString SelectModel() const;
    void setSelectModel(const QString& model);

    // Raises OnErrNumber with Num and, while the maintenance window is open, shows the
    // message for "11", "15" and "17". failed carries what the code means (codeMeaning).
    void ErrEvent(QString& Num);

    // Where labels go: the system's default printer unless the host sets another surface
    // (previewSurface of Preview.h writes PDF or PNG previews); nullptr goes back to the
    // default printer.
    void setPrintingSurface(std::unique_ptr<render::PrintingSurface> surface);

    // A second surface on which every label is drawn as well, from the same request as it goes
    // to the printer (no second status check, the glass IDs taken once): a station shows the
    // last label as printed from a previewSurface file. Its document ends only after the label
    // went out whole, so the file holds the last label that was printed. Its faults are logged
    // and never fail a label. nullptr draws no picture (the default).
    void setLabelMirror(std::unique_ptr<render::PrintingSurface> surface);

    // Makes the next label as quick as the ones after it: lays the folder's label out once on
    // the current surface with stand-in module data, printing nothing, so that what a label
    // loads the first time (fonts at their sizes, pictures, the barcode encoder, the printer's
    // page) is ready. Writes no file, sends no job and nothing on the serial lines, raises no
    // code; a fault of the layout is left to the label that meets it. A host calls it once
    // its folder and surface are set, before the first module arrives.
    Q_INVOKABLE void prepareLabel();

    // Whether the model store of the line in folder answers now: "" when it does, else why.
    // Opens a read-only connection of its own by the line's info.ini, asks table Master and
    // closes it, within the store's own bounds (2 s to connect, 5 s to answer). Callable from
    // any thread: a station asks from a worker, so that a server that does not answer never
    // holds its window.
    static QString modelStoreProblem(const QString& folder);

    // The printer status check that every label runs first: the condition list, or "" (also
    // after a failure of the check itself, reported as "10" and "14"). For commissioning tools.
    Q_INVOKABLE QString CheckPrinter();

    serial::SerialPort& Scanner_Comm();
    serial::SerialPort& Printer_Comm();
    bool ModelWindowOpen() const;

    // Why the last request (GetLabel, ADOconn, SetPath, CheckPrinter, ErrEvent) failed, in
    // words ("[Fixed_txt0] FONTBOLD=\"Tru\" is not a boolean"); "" after one that succeeded.
    // A scanner line lost between requests sets it too.
    QString lastFailure() const;

    // The control's log for the whole process (common categories "kvl.label", "kvl.control",
    // "kvl.serial"): off until a host turns it on here, or a line's info.ini has [Log]
    // Value=True, or QT_LOGGING_RULES enables the categories. Lines go to Qt's message
    // handler: stderr, which systemd takes to the journal.
    static void setLogging(bool on);
    static bool logging();

signals:
    // One event per scan, in arrival order, its line end included ("" for a bare line end).
    // A scan that comes while the handler of the previous one yields to the event loop is
    // raised nested in it; one that comes during GetLabel follows once GetLabel has returned.
    // A scanner line whose device goes away raises "13" and opens again by itself when the
    // device is back.
    void OnScanData(QString& Scan_Data);
    void OnErrNumber(QString& Number);
    // Emitted right after every OnScanData, with the scan as it was read (a handler's
    // assignment to OnScanData's argument does not reach it).
    void scanned(const QString& scan);
    // Emitted right after every OnErrNumber, with the code as the control raised it (a
    // handler's assignment to OnErrNumber's argument does not reach it); then failed.
    void errorRaised(const QString& code);
    // Emitted right after every errorRaised: the same code and why.
    void failed(const QString& code, const QString& reason);
    void folderChanged(const QString& folder);
    void selectedModelChanged(const QString& model);
    void lastFailureChanged(const QString& reason);

private:
    // Private members stay out of the library's interface, so that they may change freely.
    class Host;
    class Owner;
    friend struct control::KorvelWaits;
    // Where this line keeps its models, from section [Database] of info.ini, read at each
    // use: the folder's Korvel_DB.mdb, or the server of a libpq service. Throws
    // database::DatabaseError for a Driver or Service that names no usable store.
    Q_DECL_HIDDEN database::ModelStore modelStore() const;
    // ErrEvent for a fault whose cause is known: failed and lastFailure carry reason, the
    // message box keeps the code's own text.
    Q_DECL_HIDDEN void reportFailure(QString& Num, const QString& reason);
    // Emits number by reference, then the code as it was and the reason by value.
    Q_DECL_HIDDEN void emitCode(QString& number, const QString& reason);
    Q_DECL_HIDDEN void setLastFailure(const QString& reason);
    // Stores code in ErrCode and raises it with its reason.
    Q_DECL_HIDDEN void raiseError(const QString& code, const QString& reason);
    // Raises number (not ErrCode) with its reason.
    Q_DECL_HIDDEN void raiseEvent(QString& number, const QString& reason);
    Q_DECL_HIDDEN void readLineLogging() const;
    Q_DECL_HIDDEN void logRequest(const QString& model, const QString& serial, qint16 copies,
                                  const std::optional<QString>& answer, qint64 ms);
    Q_DECL_HIDDEN void showOperatorMessage(const QString& code);
    Q_DECL_HIDDEN QString iniValue(const QString& section, const QString& key) const;
    // Returns the recordset it opened, which stays valid whatever the host's handler of a
    // code does to the members. line is the line's model store when already read; without it
    // the store is read now.
    Q_DECL_HIDDEN std::shared_ptr<database::Recordset>
    adoConnect(const QString& path, const QString& sql, const QVariantList& values,
               const database::ModelStore* line = nullptr);
    Q_DECL_HIDDEN void deliverScan(const QString& collected);
    Q_DECL_HIDDEN void onScannerLost(const QString& reason);
    Q_DECL_HIDDEN render::PrintingSurface& surface();
    // The line's journal, made for the folder and model store of the moment. Throws when the
    // line names no usable store.
    Q_DECL_HIDDEN control::Journal& journal();
    Q_DECL_HIDDEN bool journalKept() const;
    Q_DECL_HIDDEN control::RequestJournal& requestJournal();
    // Writes the running request's row: pending before its label job, or its end.
    Q_DECL_HIDDEN void journalRequest(control::JournalRow row, bool pending);

    struct Members;
    std::unique_ptr<Members> m;
};

} // namespace kvl
