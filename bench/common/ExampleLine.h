#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kvl
{
class Korvel;
}

namespace kvl::bench
{

// The example line in a temporary folder: the files of examples/line1 and a model database of
// examples/models.csv.
struct ExampleLine {
    // aged: waits until the files are older than the 2 s in which the settings reader reads a
    // changed file afresh at every read, as the settings of a line in use are.
    explicit ExampleLine(bool aged = true);
    QTemporaryDir dir;
};

// The example label's request: model KM-450M-144H with its serial number, two glass IDs and
// the weight, one copy. The control's answer.
QString printExampleLabel(Korvel& control);

} // namespace kvl::bench
