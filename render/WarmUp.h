#pragma once

namespace kvl::label
{

// Does once per process what the first label would otherwise wait for: the font
// configuration, the faces that layouts name most, the image plug-ins, the PNG writer, the
// barcode encoder and the local time zone. Without a QGuiApplication it does nothing.
void warmUpRendering();

} // namespace kvl::label
