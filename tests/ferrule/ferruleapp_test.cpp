// The installer's application object on its own, before it runs.
#include <gtest/gtest.h>

#include "app/Ferrule.h"
#include "core/XApplication.h"
#include "core/XRect.h"

namespace {

TEST(FerruleApp, TheDefaultWindowRectIsTheMainWindowsWholeSizeAndPlacesNoWindow) {
    XApplication::SetExitPauses(0, 0);
    char name[] = "Ferrule";
    char* argv[] = {name, nullptr};
    Ferrule app(1, argv);
    XRect rect(1, 2, 3, 4);
    EXPECT_FALSE(app.DefaultWindowRect(rect));
    EXPECT_EQ(rect, XRect(0, 0, 1028, 784));
    EXPECT_EQ(GetFerrule(), &app);
}

}  // namespace
