#pragma once

#include <optional>

namespace kvl::maintenance
{

// Where the resize rule puts the controls of the model window, in twips.
struct ResizedLayout {
    float frame1Width = 0;
    float frame1Height = 0;
    float gridWidth = 0;
    float shapeWidth = 0;
    float textWidth = 0; // every Text1 box
    float frame3Left = 0;
    float frame1Left = 0;
    float frame1Top = 0;
};

// The resize rule for a window of the given outer size (frame and title bar included), in
// twips, computed in single precision, each step reading what the steps before it set.
// Empty when any width or height would come out negative: the window then keeps its controls
// as they are.
std::optional<ResizedLayout> resizeLayout(float outerWidth, float outerHeight);

} // namespace kvl::maintenance
