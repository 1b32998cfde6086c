/*
 * Builds a complete example line in a test folder, the layout first and then the model database
 * with its imported models; a failing database step aborts the test program.
 */
#include "tests/support/ExampleLine.h"

#include "common/FileStamp.h"
#include "modeltools/ModelFile.h"

#include <QThread>

#include <exception>

namespace kvl::test
{

void makeExampleModelFile(const TestFolder& folder)
{
    try {
        modeltools::createModelDatabase(folder.path());
        modeltools::importModels(folder.path(), examplesDir() + QStringLiteral("/models.csv"));
    } catch (const std::exception& e) {
        qFatal("cannot make the example model file: %s", e.what());
    }
}

void makeExampleLine(const TestFolder& folder)
{
    folder.copyExampleLayout();
    makeExampleModelFile(folder);
}

ExampleLine::ExampleLine(Files files)
{
    makeExampleLine(folder);
    // The extra 100 ms puts the files clearly past the limit, not just on it.
    if (files == Files::Settled)
        QThread::msleep(kvl::RacyChangeNanoseconds / 1'000'000 + 100);
}

} // namespace kvl::test
