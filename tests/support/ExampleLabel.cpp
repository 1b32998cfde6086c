/*
 * Feeds the default values of ExampleRequest to the control's GetLabel and passes its answer back
 * unchanged.
 */
#include "tests/support/ExampleLabel.h"

#include "control/Korvel.h"
#include "tests/support/ExampleLine.h"

namespace kvl::test
{

QString printExampleLabel(Korvel& control)
{
    ExampleRequest request;
    return control.GetLabel(request.model, request.serial, request.qty, request.glass,
                            request.weight);
}

} // namespace kvl::test
