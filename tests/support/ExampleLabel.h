#pragma once

#include <QString>

namespace kvl
{
class Korvel;
}

namespace kvl::test
{

// Asks the control for the example label (ExampleRequest); the control's answer.
QString printExampleLabel(Korvel& control);

} // namespace kvl::test
