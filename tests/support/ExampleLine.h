#pragma once

#include "tests/support/TestFolder.h"

#include <QString>

namespace kvl::test
{

// The folder's model file, made by the product's own schema as `kvllabel db init` makes it and
// filled with the models of examples/models.csv as `kvllabel db import` fills it.
void makeExampleModelFile(const TestFolder& folder);

// Makes folder the example line: the example layout (TestFolder::copyExampleLayout) and the
// example model file.
void makeExampleLine(const TestFolder& folder);

// The example line in a folder of its own.
struct ExampleLine {
    enum class Files {
        Fresh,   // as just written
        Settled, // older than the time in which the settings reader reads a changed file afresh
                 // at every read, as the files of a line in use are; waits that long
    };
    explicit ExampleLine(Files files = Files::Fresh);
    TestFolder folder;
};

// The example label's request: model KM-450M-144H of the example models with its serial
// number, two glass IDs and the weight, one copy.
struct ExampleRequest {
    QString model = QStringLiteral("KM-450M-144H");
    QString serial = QStringLiteral("KM450M2612000123");
    qint16 qty = 1;
    QString glass = QStringLiteral("GL2612A0001;GL2612B0002;");
    QString weight = QStringLiteral("24.5");
};

} // namespace kvl::test
