// The toolkit side of commands: the widget toggle command and translated labels.
#include "QtTestApp.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "qt/XCommandQt.h"

TEST(CommandsQt, ToggleWidgetShowsAndHides)
{
    th::test::QtApp();
    auto* window = new QWidget();
    XToggleWidgetCommand toggle(window, "Show Mixer");
    EXPECT_STREQ(toggle.Label(), "Show Mixer");
    EXPECT_TRUE(toggle.CanExecute(nullptr));
    EXPECT_FALSE(toggle.IsChecked());
    toggle.Execute(nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(toggle.IsChecked());
    toggle.Execute(nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(toggle.IsChecked());

    QString label;
    TranslatedLabel(&toggle, label);
    EXPECT_EQ(label, QString("Show Mixer"));  // no translator installed

    delete window;  // the command does not own it
    EXPECT_FALSE(toggle.IsChecked());
    toggle.Execute(nullptr);
    EXPECT_EQ(toggle.Widget(), nullptr);
}
