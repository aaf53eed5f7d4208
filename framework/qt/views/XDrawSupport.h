// Drawing support: the colours of the three-dimensional frames. The drawing helpers
// themselves are operations of XView (XView.h): fills, translucent fills, pictures, lines,
// text placement and measuring, bevels with gradient edges and 3-D frames. The colour
// operations that derive shades (AdjustBrightness, ScalePercent, TowardGrey, BlendColor)
// are XColor's (core/XColor.h).
#pragma once

#include "core/XColor.h"

// The light and dark edges of XView::DrawFrame3D.
inline const XColor kFrameLight(245, 245, 245, 255);
inline const XColor kFrameDark(16, 16, 16, 255);
