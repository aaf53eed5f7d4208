// The process-wide objects of the views, skins and windows, made in order before main after
// the core's (see core/XGlobalObjects.h).
#include "qt/views/XViewGlobalObjects.h"

#include "core/XGlobalObjects.h"
#include "models/XTemplateParser.h"
#include "models/XColorTable.h"
#include "qt/views/XControl.h"
#include "qt/views/XControlRegistry.h"
#include "qt/views/XFont.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XQView.h"
#include "qt/views/XRegion.h"
#include "qt/views/XResourceManager.h"
#include "qt/views/XView.h"
#include "qt/views/XWindow.h"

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
