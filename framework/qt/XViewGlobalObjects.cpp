// The process-wide objects of the views, skins and windows, made in order before main after
// the core's (see core/XGlobalObjects.h).
#include "qt/XViewGlobalObjects.h"

#include "core/XGlobalObjects.h"
#include "core/XTemplateParser.h"
#include "core/XColorTable.h"
#include "qt/XControl.h"
#include "qt/XControlRegistry.h"
#include "qt/XFont.h"
#include "qt/XQPopupWindow.h"
#include "qt/XQView.h"
#include "qt/XRegion.h"
#include "qt/XResourceManager.h"
#include "qt/XView.h"
#include "qt/XWindow.h"

void BuildViewGlobalObjects() {
    static bool built = false;
    if (built) return;
    built = true;
    BuildCoreGlobalObjects();
    TopLevelWindows();                           // the top-level window list
    SplashShade();                               // the splash screen's shade
    GlobalColorTable();                          // the colour table
    for (int i = 0; i < 3; ++i) ViewMonitor(i);  // "update_regions", "rebuild_regions", "blit_video"
    XControlRegistry::Find("");                  // the layout keywords
    XResourceManager::Global();                  // the resource manager
    XQView::LiveHostCount();                     // the live host widgets
    XFontRegistry::FontTable();                  // the font registry
    BuildRegionPools();                          // the region pools
    XControl::PendingCount();                    // the controls waiting for an update, and their lock
    WindowIdleMonitor();                         // "gui_idle_windows"
    WindowClasses();                             // the window class names
    ShownModalWindows();                         // the shown modal windows
    TemplateAttributeId("-");                    // the template attribute table
    FindTemplateConstant("-", nullptr);          // the named template constants
}

namespace {
// Before main, right after the core's objects.
struct ViewGlobalObjects {
    ViewGlobalObjects() { BuildViewGlobalObjects(); }
};
__attribute__((init_priority(1001))) ViewGlobalObjects gViewGlobalObjects;
}  // namespace
