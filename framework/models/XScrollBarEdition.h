// XScrollBarEdition: how an edition's bitmap scroll bar differs from the other's. Each
// edition fills one with designated initialisers and hands it to its bar's state
// (XScrollBarState) when the bar is built.
#pragma once

struct XScrollBarEdition {
    // Each arrow also holds the pixel just past its square (a press there is on the arrow),
    // so the track starts one pixel after the start arrow's square; else each arrow is its
    // square and the track is everything between the two.
    bool arrowsHoldTheirEdge;
    // The thumb travels one pixel further than the free track (the track less the thumb),
    // so at the maximum its last pixel is cut off by the track's end; else the thumb at the
    // maximum ends with the track.
    bool thumbTravelsOnePixelMore;
    // The press's own first step counts as a change of the press, so that the release sends
    // the value message once more (else changed is cleared after that step).
    bool firstStepIsChange;
};
