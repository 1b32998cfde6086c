#pragma once

#include <cups/raster.h>

namespace kvl::print
{

// The page header of a CUPS raster as a queue's driver expects it.
struct RasterHeader {
    cups_page_header2_t header{};
    // The driver cannot have the printer repeat a page: every copy is a page of its own.
    bool manualCopies = false;
};

} // namespace kvl::print
