// XTemplateReader: views, widgets and the parent stack of a layout template.
#include "qt/views/XTemplateReader.h"

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QVariant>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/XLog.h"
#include "core/XTextFile.h"
#include "models/XColorTable.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XQView.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XView.h"
#include "qt/views/XWindow.h"

namespace {

QColor ToQColor(const XColor& c) {
    return QColor(c.red, c.green, c.blue, c.alpha);
}

// A colour property: a name of the colour table or a colour value.
bool PropertyColor(const XToken& value, XColor& out) {
    // A colour token is taken as it stands; a word or string is looked up in the colour table. For
    // other kinds, or an unknown name, the result is false and ApplyProperty leaves the widget as
    // it was.
    if (value.kind == kXTokColor) {
        out = value.color;
        return true;
    }
    if (value.kind == kXTokIdent || value.kind == kXTokString || value.kind == kXTokProperty ||
        value.kind == kXTokTypeKeyword)
        return GlobalColorTable().GetColor(value.text.CStr(), out) == kXOk;
    return false;
}

void SetPaletteColor(QWidget* widget, QPalette::ColorRole role, const XColor& c) {
    // Works on a copy of the widget's palette, so the other roles keep their colours.
    QPalette pal = widget->palette();
    pal.setColor(role, ToQColor(c));
    widget->setPalette(pal);
}

// "frame" and the two colours get special handling; any other name is set as a Qt property with a
// value chosen by the token's kind. Qt stores a name the widget's class does not declare as a
// dynamic property.
void ApplyProperty(QWidget* widget, const XTemplateProperty& property) {
    const XToken& v = property.value;
    const char* name = property.name.CStr();
    if (!strcmp(name, "frame")) {
        if (v.kind != kXTokRect) return;
        const XRect& r = v.rect;
        // Right and bottom are exclusive: (10, 20, 110, 50) gives a size of 100 x 30. With swapped
        // edges the size stays positive, but the position is still taken from left and top.
        widget->setGeometry(r.left, r.top, std::abs(r.right - r.left), std::abs(r.bottom - r.top));
        return;
    }
    if (!strcmp(name, "forecolor") || !strcmp(name, "backcolor")) {
        XColor c;
        if (!PropertyColor(v, c)) return;
        const bool fore = name[0] == 'f';
        // Qt 6 has no palette colour properties: the palette roles take the colour.
        const char* qtName = fore ? "paletteForegroundColor" : "paletteBackgroundColor";
        if (widget->metaObject()->indexOfProperty(qtName) >= 0) {
            widget->setProperty(qtName, ToQColor(c));
        } else if (fore) {
            // Widgets draw their text with different roles, so all three are set; the background
            // below does the same.
            SetPaletteColor(widget, QPalette::WindowText, c);
            SetPaletteColor(widget, QPalette::Text, c);
            SetPaletteColor(widget, QPalette::ButtonText, c);
        } else {
            SetPaletteColor(widget, QPalette::Window, c);
            SetPaletteColor(widget, QPalette::Base, c);
            SetPaletteColor(widget, QPalette::Button, c);
        }
        return;
    }
    QVariant value;
    switch (v.kind) {
        case kXTokInt: value = int(v.intValue); break;
        case kXTokString: value = QString::fromUtf8(v.text.CStr()); break;
        case kXTokBool: value = v.boolValue != 0; break;
        case kXTokRect:
            value = QRect(v.rect.left, v.rect.top, v.rect.right - v.rect.left, v.rect.bottom - v.rect.top);
            break;
        case kXTokColor: value = ToQColor(v.color); break;
        default: return;
    }
    widget->setProperty(name, value);
}

// The number of ancestors of view, counted no further than just past the nesting bound.
int32 DepthInTree(const XView* view) {
    int32 depth = 0;
    // Stopping one past the bound is enough for NestingAllowed to refuse the depth, and it limits
    // the walk up a very deep tree.
    for (const XView* v = view->Parent(); v && depth <= kXTemplateMaxNesting; v = v->Parent()) ++depth;
    return depth;
}

}  // namespace

XTemplateReader::XTemplateReader(const char* templateName) : templateName_(templateName ? templateName : "") {}

XTemplateReader::~XTemplateReader() = default;

void XTemplateReader::ApplyTemplate(XView* view, XView* parent) {
    if (!view || !parent || !parent->HasWindow()) return;
    // AddToView passes the same view twice; a view must not become its own child.
    if (!view->Parent() && view != parent) parent->AddChild(view);
    // BeginBuild reads these request fields. ResetBuild does not clear them, so they are set
    // before Build and cleared after it.
    requestedView_ = view;
    requestedParent_ = parent;
    requestedHost_ = nullptr;
    Build(templateName_.CStr());
    requestedView_ = requestedParent_ = nullptr;
}

void XTemplateReader::ApplyTemplateToHost(XQView* host) {
    if (!host) return;
    requestedView_ = requestedParent_ = nullptr;
    requestedHost_ = host;
    Build(templateName_.CStr());
    requestedHost_ = nullptr;
}

void XTemplateReader::ResetBuild() {
    parents_.clear();
    presetView_ = nullptr;
    host_ = nullptr;
    keeper_ = nullptr;
    lastView_ = nullptr;
    lastDepth_ = 0;
    pendingContainer_ = nullptr;
    pendingDepth_ = 0;
    hostConfigured_ = false;
    container_ = nullptr;
    origin_ = XPoint(0, 0);
    // The default font is static state of XView rather than of this reader, so it has to be reset
    // separately.
    XView::SetDefaultFont(nullptr);
}

bool XTemplateReader::FetchTemplate(const char* name, XString& out) {
    XTextFile text;
    XResourceManager::Global().FindTemplate(text, name);
    out = text;
    // A missing template and an empty one give the same answer, false.
    return !out.IsEmpty();
}

bool XTemplateReader::BeginBuild() {
    // With a host there is no preset view, so the first keyword in BuildView configures the host
    // itself.
    if (requestedHost_) {
        host_ = requestedHost_;
        container_ = host_;
        keeper_ = host_;
        return true;
    }
    if (!requestedView_) return false;
    presetView_ = requestedView_;
    // ApplyTemplate sets view and parent together, so the parent is valid here. BuildWindow may
    // change container_ later, while keeper_ stays the widget the template was applied in.
    container_ = requestedView_->IsWindow() ? requestedView_->Window() : requestedParent_->Window();
    keeper_ = IViewContainer::Widget(container_);
    return true;
}

QWidget* XTemplateReader::HostWidget() const {
    if (host_) return host_;
    return IViewContainer::Widget(container_);
}

void XTemplateReader::PushEntry(const ParentEntry& entry) {
    parents_.push_back(entry);
    // origin_ follows view entries; pushing a host container leaves it unchanged.
    if (!entry.hostContainer && entry.view) origin_ = entry.view->FrameOrigin();
}

// The first keyword configures the preset view or the host, whatever the keyword is; later ones
// create views. A view that cannot be created or placed is dropped and the result is still true,
// so the build goes on. False is returned just for a preset view nested too deep.
bool XTemplateReader::BuildView(const char* keyword, const XMessage& attrs, int32 index) {
    XView* view = nullptr;
    bool preset = false;
    bool configureHost = false;
    if (presetView_) {
        view = presetView_;
        presetView_ = nullptr;
        preset = true;
    } else if (host_ && !hostConfigured_) {
        configureHost = true;
        hostConfigured_ = true;
    } else {
        view = CreateViewByKeyword(keyword);
        if (!view) return true;
    }

    // The window is set before Configure, because a new view is attached to its parent further
    // down.
    if (view && !view->IsWindow() && !view->HasWindow()) view->window_ = container_;
    // view is null here just in the host case, so host_ is valid in the else branch.
    if (view)
        view->Configure(attrs);
    else
        host_->Configure(attrs);
    // From here a following PushParent takes this view, not a widget created earlier.
    pendingContainer_ = nullptr;

    int32 depth = 0;
    // A new window is not added to the entry on top of the stack; it starts its own tree at depth
    // 0.
    if (view && view->IsWindow() && !preset) {
        BuildWindow(view);
        PushEntry({false, nullptr, view, 0});
    } else if (view && !preset) {
        if (parents_.empty()) {
            LogPrintf("XTemplateReader: no parent for a \"%s\" view in template \"%s\"; it is dropped", keyword,
                      TemplateName().CStr());
            // The view was not attached to anything, so its window pointer is taken back before it
            // is deleted.
            view->window_ = nullptr;
            delete view;
            return true;
        }
        const ParentEntry& top = parents_.back();
        if (top.hostContainer) {
            // A host container can also be a plain widget made by CreateWidget, which cannot hold
            // views; the view is then dropped.
            XQView* hostWidget = qobject_cast<XQView*>(top.widget);
            if (!hostWidget) {
                view->window_ = nullptr;
                delete view;
                return true;
            }
            hostWidget->AddView(view);
        } else {
            top.view->AddChild(view);
        }
        depth = top.depth + 1;
    } else if (view) {
        // Measured in the real view tree, so a template applied through AddToView counts on from
        // where its view hangs. Starting at 0 would let templates that include each other nest
        // without end.
        depth = DepthInTree(view);
    }

    if (preset && !NestingAllowed(depth)) {
        lastView_ = view;
        lastDepth_ = depth;
        return false;
    }
    // The preset view becomes a parent at once, so the views after it are its children without a
    // PushParent.
    if (preset) PushEntry({false, nullptr, view, depth});
    if (configureHost) {
        // Depth -1 puts the host's direct views at depth 0. The host is also left pending, so a
        // PushParent right after it pushes it again at the same depth.
        PushEntry({true, host_, nullptr, -1});
        pendingContainer_ = host_;
        pendingDepth_ = -1;
    }

    if (view && ArraySize() != 1) {
        std::string label = view->Label().toStdString();
        if (ExpandArrayLabel(label, index, ScratchText().CStr())) view->SetLabelTranslated(label.c_str());
    }
    if (view) {
        lastView_ = view;
        lastDepth_ = depth;
    }
    return true;
}

void XTemplateReader::BuildWindow(XView* view) {
    auto* window = dynamic_cast<XWindowBase*>(view);
    if (!window) {
        container_ = view->Window();
        return;
    }
    // Build runs before HostView is asked for below.
    window->Build();
    // Built outside every tree, it goes with the host the template was applied in.
    if (keeper_) keeper_->KeepWindow(window);
    auto* topLevel = dynamic_cast<XWindow*>(window);
    if (topLevel && topLevel->HostView())
        container_ = topLevel->HostView();
    else
        container_ = window;
}

bool XTemplateReader::PushParent() {
    // A pending widget or host goes before the last view. With neither, nothing is pushed and the
    // build continues.
    if (pendingContainer_) {
        if (!NestingAllowed(pendingDepth_)) return false;
        PushEntry({true, pendingContainer_, nullptr, pendingDepth_});
    } else if (lastView_) {
        if (!NestingAllowed(lastDepth_)) return false;
        PushEntry({false, nullptr, lastView_, lastDepth_});
    }
    return true;
}

// An extra pop on an empty stack does no harm. Otherwise origin_ is taken again from the view now
// on top.
bool XTemplateReader::PopParent() {
    if (!parents_.empty()) parents_.pop_back();
    if (parents_.empty())
        origin_ = XPoint(0, 0);
    else if (!parents_.back().hostContainer && parents_.back().view)
        origin_ = parents_.back().view->FrameOrigin();
    return true;
}

bool XTemplateReader::CreateWidget(const char* className, const char* properties, int32) {
    QWidget* parent = nullptr;
    int32 depth = 0;
    // A view on top of the stack is no widget, so the new widget then goes into the container's
    // widget, and origin_ places it relative to that view.
    if (!parents_.empty() && parents_.back().hostContainer) {
        parent = parents_.back().widget;
        depth = parents_.back().depth + 1;
    }
    if (!parent) {
        parent = HostWidget();
        depth = 0;
    }
    if (!parent) return true;
    QWidget* widget = CreateWidgetByClassName(className, parent);
    if (!widget) return true;
    std::vector<XTemplateProperty> list;
    ReadTemplateProperties(properties, list);
    for (const XTemplateProperty& property : list) ApplyProperty(widget, property);
    // Must follow the properties, since "frame" sets an absolute position that would undo the
    // move. A frame with left 5 and an origin of x 20 ends at x 25.
    widget->move(widget->pos() + QPoint(origin_.x, origin_.y));
    // A PushParent that comes next makes this widget the parent.
    pendingContainer_ = widget;
    pendingDepth_ = depth;
    return true;
}

// The nested template's first keyword configures the last view again, and its further views become
// children of that view. The nested reader has its own parent stack, so this one's is untouched.
// ApplyTemplate returns nothing, so LimitReached carries a nesting failure out to this build.
bool XTemplateReader::AddToView(const char* templateName) {
    if (!lastView_) return true;
    XTemplateReader nested(templateName);
    nested.ApplyTemplate(lastView_, lastView_);
    return !nested.LimitReached();
}
