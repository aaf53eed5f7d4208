// The drawing state every graphics port keeps, whatever toolkit draws it: fore and back
// colours, font, origin, pen position, opacity, bounds and the clip with its offset.
//
// The toolkits hold the clip differently (a region object or a handle) and have fonts of
// their own, so both are parameters. Applying a clip is the port's own business: SetClip is
// left to it, and RestoreAttributes and ResetAttributes go through it.
#pragma once

#include "core/XColor.h"
#include "core/XRect.h"
#include "core/XTypes.h"

template <typename FontT, typename ClipT>
class XPortAttributes {
public:
    // The part of the state that is saved and put back around drawing that changes it.
    struct State {
        ClipT clip{};
        int32 clipX = 0;
        int32 clipY = 0;
        int32 originX = 0;
        int32 originY = 0;
        FontT* font = nullptr;
    };

    XPortAttributes() = default;
    virtual ~XPortAttributes() = default;
    XPortAttributes(const XPortAttributes&) = delete;
    XPortAttributes& operator=(const XPortAttributes&) = delete;

    // Records the clip and its offset and applies them as the port does.
    virtual void SetClip(ClipT clip, int32 dx, int32 dy) = 0;

    void SetForeColor(const XColor& colour) { fore_ = colour; }
    const XColor& ForeColor() const { return fore_; }
    void SetBackColor(const XColor& colour) { back_ = colour; }
    const XColor& BackColor() const { return back_; }
    void SetFont(FontT* font) { font_ = font; }
    FontT* Font() const { return font_; }
    // Added to every coordinate a drawing operation receives.
    void SetOrigin(int32 x, int32 y) {
        originX_ = x;
        originY_ = y;
    }
    int32 OriginX() const { return originX_; }
    int32 OriginY() const { return originY_; }
    // The start of the next LineTo.
    void MoveTo(int32 x, int32 y) {
        penX_ = x;
        penY_ = y;
    }
    int32 PenX() const { return penX_; }
    int32 PenY() const { return penY_; }
    const XRect& Bounds() const { return bounds_; }
    int32 ClipOffsetX() const { return clipX_; }
    int32 ClipOffsetY() const { return clipY_; }

    void SaveAttributes(State& out) const {
        out.clip = clip_;
        out.clipX = clipX_;
        out.clipY = clipY_;
        out.originX = originX_;
        out.originY = originY_;
        out.font = font_;
    }
    // The clip first (through SetClip), then the origin and the font.
    void RestoreAttributes(const State& state) {
        SetClip(state.clip, state.clipX, state.clipY);
        SetOrigin(state.originX, state.originY);
        SetFont(state.font);
    }
    // No clip (through SetClip), origin 0, 0, fully opaque; colours, font and pen are kept.
    void ResetAttributes() {
        SetClip(ClipT{}, 0, 0);
        SetOrigin(0, 0);
        opacity_ = 255;
    }

protected:
    ClipT clip_{};
    XRect bounds_{0, 0, 0, 0};
    int32 clipX_ = 0;
    int32 clipY_ = 0;
    XColor fore_{0, 0, 0, 255};
    XColor back_{0, 0, 0, 255};
    FontT* font_ = nullptr;
    int32 originX_ = 0;
    int32 originY_ = 0;
    int32 penX_ = 0;
    int32 penY_ = 0;
    uint8 opacity_ = 255;
};
