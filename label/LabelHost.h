#pragma once

#include <QDateTime>
#include <QString>

namespace kvl::label
{

// What the label job needs of the control that runs it.
class LabelHost
{
public:
    virtual ~LabelHost() = default;

    // One value of the control's info.ini; "" when the file, section or key is missing. In a
    // label request every value comes from the one version of the file that the request took
    // when it began (settings::IniRequest); elsewhere it is read from the file at this moment.
    virtual QString iniValue(const QString& section, const QString& key) = 0;
    // Full path of the control's info.ini and of its folder (pictures are relative to it).
    virtual QString iniPath() const = 0;
    virtual QString folder() const = 0;
    // The printer status check: the condition list, or "" when the printer may print (also
    // when the check itself failed and reported its own code).
    virtual QString checkPrinter() = 0;
    // Stores the code in the control's error code and raises OnErrNumber with it; reason says
    // why in words ("[Fixed_txt0] FONTBOLD=\"Tru\" is not a boolean").
    virtual void raiseError(const QString& code, const QString& reason) = 0;
    // The time of a date stamp, asked when the stamp is printed: the system clock.
    virtual QDateTime currentDateTime() const { return QDateTime::currentDateTime(); }
};

} // namespace kvl::label
