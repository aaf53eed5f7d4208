// XKeepTemplateColors: keeps the layout templates' sticky colours as they were around the
// configuration of a view that a widget makes for itself (its content or scroll bar), so
// the template's next views take the colours of the views the template configured.
//
// GUI thread only.
#pragma once

#include "core/XColor.h"
#include "models/XTemplateDefaults.h"
#include "juce/views/XFont.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

class XKeepTemplateColors {
public:
    XKeepTemplateColors() : fore_(Defaults::Fore()), back_(Defaults::Back()), text_(Defaults::Text()) {}
    ~XKeepTemplateColors() { Defaults::SetColors(fore_, back_, text_); }
    XKeepTemplateColors(const XKeepTemplateColors&) = delete;
    XKeepTemplateColors& operator=(const XKeepTemplateColors&) = delete;

private:
    using Defaults = XTemplateDefaults<XFont, kXJustifyLeft, kXJustifyCentre, kXJustifyRight>;
    XColor fore_, back_, text_;
};

}  // namespace juce_edition
