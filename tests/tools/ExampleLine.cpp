#include "tests/tools/ExampleLine.h"

#include "tests/tools/CliRun.h"

namespace kvl::test
{

ExampleLine::ExampleLine()
{
    folder.copyExample(QStringLiteral("line1/info.ini"));
    folder.copyExample(QStringLiteral("line1/logo.png"));
    kvllabel({"db", "init", folder.path()});
    kvllabel({"db", "import", folder.path(), examplesDir() + "/models.csv"});
}

} // namespace kvl::test
