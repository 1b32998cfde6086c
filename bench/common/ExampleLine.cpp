/*
 * Sets up a throwaway folder with the example layout and its model database, and sends one fixed
 * label request to a control that the caller has prepared.
 */
#include "bench/common/ExampleLine.h"

#include "control/Korvel.h"
#include "modeltools/ModelFile.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace kvl::bench
{

ExampleLine::ExampleLine(bool aged)
{
    const QDir examples(QStringLiteral(KVL_EXAMPLES "/line1"));
    for (const QString& name : examples.entryList(QDir::Files))
        QFile::copy(examples.filePath(name), dir.filePath(name));
    // The database is made first, since the import fills it.
    database::createModelDatabase(dir.path());
    database::importModels(dir.path(), QStringLiteral(KVL_EXAMPLES "/models.csv"));
    // Waiting last lets the copied files and the database all age past 2 s.
    if (aged)
        QThread::msleep(2100);
}

QString printExampleLabel(Korvel& control)
{
    QString model = QStringLiteral("KM-450M-144H");
    QString serial = QStringLiteral("KM450M2612000123");
    QString glass = QStringLiteral("GL2612A0001;GL2612B0002;");
    QString weight = QStringLiteral("24.5");
    qint16 qty = 1;
    return control.GetLabel(model, serial, qty, glass, weight);
}

} // namespace kvl::bench
