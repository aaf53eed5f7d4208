/*
 * Turns the blocks that the template parser delivers into a tree of views. ApplyTo names the
 * target view and starts the build; BeginBuild hands that view to the first BuildView call, which
 * configures it instead of creating one. Later blocks hang their views below the top of the parent
 * stack, which PushParent and PopParent change between blocks. Returning false from a build step
 * stops the build.
 */
#include "juce/views/XTemplateReader.h"

#include <string>

#include "core/XLog.h"
#include "juce/views/XResourceManager.h"
#include "juce/views/XView.h"

inline namespace juce_edition {

namespace {

XTemplateReader::TextSource gTextSource = nullptr;

// The number of ancestors of view, counted no further than just past the nesting bound.
int32 DepthInTree(XView* view) {
    int32 depth = 0;
    for (XView* v = view->ParentView(); v && depth <= kXTemplateMaxNesting; v = v->ParentView()) ++depth;
    return depth;
}

}  // namespace

XTemplateReader::XTemplateReader(const char* templateName) : templateName_(templateName ? templateName : "") {}

XTemplateReader::~XTemplateReader() = default;

void XTemplateReader::SetTextSource(TextSource source) {
    gTextSource = source;
}

void XTemplateReader::ApplyTo(XView* view) {
    if (!view) return;
    requested_ = view;
    Build(templateName_.CStr());
    requested_ = nullptr;
}

void XTemplateReader::ResetBuild() {
    parents_.clear();
    preset_ = nullptr;
    lastView_ = nullptr;
    lastDepth_ = 0;
}

bool XTemplateReader::FetchTemplate(const char* name, XString& out) {
    // A source set by the host (a test or a fuzzer) replaces the skins' templates.
    if (gTextSource) return gTextSource(name, out) && !out.IsEmpty();
    XResourceManager::Global().TemplateText(out, name);
    return !out.IsEmpty();
}

bool XTemplateReader::BeginBuild() {
    if (!requested_) return false;
    preset_ = requested_;
    return true;
}

bool XTemplateReader::BuildView(const char* keyword, const XMessage& attrs, int32 index) {
    XView* view = preset_;
    const bool preset = view != nullptr;
    // Cleared at once so that only the first block gets the target view; the following ones create
    // their own.
    preset_ = nullptr;
    if (!view) view = XView::CreateView(keyword);
    if (!view) return true;  // out of memory: the block is skipped

    view->Configure(attrs);
    int32 depth = 0;
    // A view that already has a parent after Configure is not added a second time; its depth is
    // counted from the tree instead.
    if (!preset && !view->ParentView()) {
        if (parents_.empty()) {
            LogPrintf("XTemplateReader: no parent for a \"%s\" view in template \"%s\"; it is dropped", keyword,
                      TemplateName().CStr());
            delete view;
            return true;
        }
        parents_.back().view->AddChild(view);
        depth = parents_.back().depth + 1;
    } else {
        depth = DepthInTree(view);
    }
    lastView_ = view;
    lastDepth_ = depth;
    // The target becomes the first parent without a "pushparent", so the next block's view already
    // has a place to go.
    if (preset) {
        if (!NestingAllowed(depth)) return false;
        parents_.push_back({view, depth});
    }

    if (ArraySize() != 1) {
        std::string label = view->Label().CStr();
        if (ExpandArrayLabel(label, index, ScratchText().CStr())) view->SetLabelTranslated(label.c_str(), 0);
    }
    return true;
}

bool XTemplateReader::PushParent() {
    if (!lastView_) return true;
    if (!NestingAllowed(lastDepth_)) return false;
    parents_.push_back({lastView_, lastDepth_});
    return true;
}

bool XTemplateReader::PopParent() {
    if (!parents_.empty()) parents_.pop_back();
    return true;
}

bool XTemplateReader::AddToView(const char* templateName) {
    if (!lastView_) return true;
    // A separate reader keeps its own parent stack, so the nested template cannot disturb this
    // one. Its depth is counted from the real tree, and a limit it hits stops this build too.
    XTemplateReader nested(templateName);
    nested.ApplyTo(lastView_);
    return !nested.LimitReached();
}

}  // namespace juce_edition
