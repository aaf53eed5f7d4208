// XPaintedControl: a control that a painter of the look-and-feel draws. It answers the
// painter's questions about every view (XPaintedView) from the control itself; Painted is
// XPaintedView or the kind a painter of one widget reads (XPaintedButton, XPaintedSlider).
#pragma once

#include "core/XColor.h"
#include "core/XString.h"
#include "juce/views/XControl.h"
#include "juce/views/XLookAndFeel.h"

inline namespace juce_edition {

template <class Painted>
class XPaintedControl : public XControl, public Painted {
public:
    bool IsTransparent() const override { return XView::IsTransparent(); }
    bool IsDisabled() const override { return IsDisabledByParam(); }
    XString Label() const override { return XView::Label(); }
    XColor TextColor() const override { return XView::TextColor(); }
};

}  // namespace juce_edition
