// XTemplateDefaults: the sticky attributes of layout templates.
//
// The framework keeps one set of the most recent view attributes: a view configured with
// a font, a justification or colours makes them the defaults of the views configured
// after it, and a view whose block leaves one out takes the default. Each toolkit edition
// has its own set (its own font class and justification codes): Font is the edition's
// font class, and kLeft, kCentre and kRight its codes for "left", "center" and "right";
// the set starts with no font, left justification and black colours.
//
// GUI thread only.
#pragma once

#include <cstring>

#include "core/XColor.h"
#include "core/XTypes.h"

template <class Font, uint8 kLeft, uint8 kCentre, uint8 kRight>
class XTemplateDefaults {
public:
    // The font a view configures: a configured font becomes the default; without one the
    // default, or current when there is no default yet.
    static Font* TakeFont(Font* configured, Font* current) {
        if (configured) {
            font_ = configured;
            return configured;
        }
        return font_ ? font_ : current;
    }
    // The justification of a "textjustify" word (null when the key is missing): "left",
    // "center" and "right" as written; another word keeps current. A present word makes
    // the result the default; a missing one takes the default.
    static uint8 TakeJustification(const char* word, uint8 current) {
        if (!word) return justify_;
        if (!std::strcmp(word, "left"))
            current = kLeft;
        else if (!std::strcmp(word, "center"))
            current = kCentre;
        else if (!std::strcmp(word, "right"))
            current = kRight;
        justify_ = current;
        return current;
    }

    static Font* DefaultFont() { return font_; }
    static void SetDefaultFont(Font* font) { font_ = font; }
    static uint8 Justification() { return justify_; }
    static XColor Fore() { return fore_; }
    static XColor Back() { return back_; }
    static XColor Text() { return text_; }
    static void SetColors(const XColor& fore, const XColor& back, const XColor& text) {
        fore_ = fore;
        back_ = back;
        text_ = text;
    }
    // Back to the start.
    static void Reset() {
        font_ = nullptr;
        justify_ = kLeft;
        fore_ = back_ = text_ = XColor();
    }

private:
    static inline Font* font_ = nullptr;
    static inline uint8 justify_ = kLeft;
    static inline XColor fore_;
    static inline XColor back_;
    static inline XColor text_;
};
