// The toolkit side of commands: the widget toggle command and translated labels.
#include "QtTestApp.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "core/XUndo.h"
#include "qt/views/XCommandQt.h"
#include "qt/views/XMenuItem.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

// An undoable operation with a name.
class TranslatedOperation : public XOperation {
public:
    explicit TranslatedOperation(const char* name) {
        SetOperationName(name);
        SetUndoable(true);
    }
    // Only the name is carried over; the constructor marks the copy undoable again.
    XTypedObject* Clone() override { return new TranslatedOperation(OperationName()); }
    XMessage* Message(int32) override { return nullptr; }
    void Undo() override {}
    void Redo() override {}
};

}  // namespace

TEST(CommandsQt, ToggleWidgetShowsAndHides) {
    th::test::QtApp();
    auto* window = new QWidget();
    XToggleWidgetCommand toggle(window, "Show Mixer");
    EXPECT_STREQ(toggle.Label(), "Show Mixer");
    EXPECT_TRUE(toggle.CanExecute(nullptr));
    // A new QWidget starts hidden, and the check mark follows the widget's visibility.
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

    // From here on the command must notice that its widget is gone: it reads as unchecked, Execute
    // does nothing and Widget() answers null.
    delete window;  // the command does not own it
    EXPECT_FALSE(toggle.IsChecked());
    toggle.Execute(nullptr);
    EXPECT_EQ(toggle.Widget(), nullptr);
}

namespace {

// Translates a few menu words into German.
class GermanMenus : public QTranslator {
public:
    // A QTranslator without a loaded catalogue calls itself empty; this one answers from code, so
    // it has to say otherwise.
    bool isEmpty() const override { return false; }
    // A null string means "no translation here", and Qt then goes on to other translators and at
    // last to the source text.
    QString translate(const char* context, const char* text, const char*, int) const override {
        if (QString(context) != "MainMenu") return QString();
        if (QString(text) == "Undo") return QString::fromUtf8("Rückgängig");
        if (QString(text) == "Move") return QString::fromUtf8("Verschieben");
        return QString();
    }
};

}  // namespace

TEST(CommandsQt, UndoMenuLabelsTranslateTheWordAndTheOperationApart) {
    th::test::QtApp();
    RegisterUndoCommands();
    GermanMenus german;
    QCoreApplication::installTranslator(&german);
    XUndoHistory history(10);
    SetUndoHistory(&history);
    SetUndoEnabled(true);
    history.Record(new TranslatedOperation("Move"));
    XCommandMenuItem item("undo");
    // The translator knows "Undo" and "Move" but not "Undo Move", so this label can come out only
    // if the two words are looked up separately and then joined.
    EXPECT_EQ(MenuItemLabel(item), QString::fromUtf8("Rückgängig Verschieben"));
    QString label;
    TranslatedLabel(FindCommand("undo"), label);
    EXPECT_EQ(label, QString::fromUtf8("Rückgängig Verschieben"));
    SetUndoEnabled(false);
    // The history is a local object, so the global pointer to it is cleared before it goes out of
    // scope. With no operation to name, the label shrinks to the translated word alone.
    SetUndoHistory(nullptr);
    EXPECT_EQ(MenuItemLabel(item), QString::fromUtf8("Rückgängig"));
    QCoreApplication::removeTranslator(&german);
}
