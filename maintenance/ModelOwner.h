#pragma once

#include <QString>

namespace kvl::database
{
class ModelStore;
}

namespace kvl::maintenance
{

// What the maintenance window needs of the control that opened it.
class ModelOwner
{
public:
    virtual ~ModelOwner() = default;
    // The control's folder; read anew before every statement.
    virtual QString SetPath() const = 0;
    // Raises OnErrNumber and, while the window is open, shows the operator's message.
    virtual void ErrEvent(QString& num) = 0;
    // The same for a fault of the window whose cause is known ("Database file not found:
    // ..."): the message stays the code's own, the cause goes to the host beside the code.
    virtual void reportFailure(QString& num, const QString& reason)
    {
        static_cast<void>(reason);
        ErrEvent(num);
    }
    virtual void setSelectModel(const QString& model) = 0;
    // Where the line keeps its models, read anew before every statement: by default the file
    // Korvel_DB.mdb of SetPath. Throws database::DatabaseError when the line names no usable
    // store.
    virtual database::ModelStore modelStore() const;
};

} // namespace kvl::maintenance
