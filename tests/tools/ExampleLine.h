#pragma once

#include "tests/support/TestFolder.h"

namespace kvl::test
{

// The example line folder with its own model file, made and filled by the command line.
struct ExampleLine {
    ExampleLine();
    TestFolder folder;
};

} // namespace kvl::test
