#pragma once

#include <QString>

namespace kvl::test
{

// What zbarimg reads in a picture (PNG or PDF): the data of its barcodes, one a line, without
// the last line end; empty when it finds none or does not finish within a minute.
QString decodeBarcodes(const QString& picture);

} // namespace kvl::test
