// The control registry: layout keywords to view creators, widget class names to widget
// creators, and the GUI module's start-up that fills them.
//
// Layout templates name the view of a block by a keyword ("view:button") and embed plain
// toolkit widgets by class name ("widget:QLabel"). Keywords are stored and looked up
// lower-cased (ASCII only), so "PanelContainer" and "panelcontainer" name the same control;
// a keyword nobody registered builds a plain XView. Widget class names compare exactly;
// a name that is not registered goes to Qt's designer widget factory (QUiLoader), which
// builds the standard widget of that class or nothing.
//
// framework/qt registers its own controls. The libraries above it (the widget set, the
// file browser) add registrars (AddRegistrar, models/XKeywordTable.h): functions that
// RegisterBuiltins runs, in the order they were added, after the controls of framework/qt.
// A registrar added after RegisterBuiltins ran is run at once.
//
// GUI thread only (checked in debug builds). Both registries are process-wide objects, destroyed at exit (see
// core/XGlobalObjects.h).
#pragma once

#include "core/XTypes.h"
#include "models/XKeywordTable.h"
#include "editions/XQtEdition.h"

class QWidget;
class XView;

typedef XView* (*XViewCreator)();
typedef QWidget* (*XWidgetCreator)(QWidget* parent, const char* name);

// The creator of a keyword whose class is built with new: null when memory runs out.
template <class T>
XView* XMakeView() {
    return XNewOrNull<XView, T>();
}

// Register, Find, Count and AddRegistrar; an empty keyword is a keyword like any other.
class XControlRegistry : public XKeywordRegistry<XViewCreator, kQtKeywordRegistryEdition> {
public:
    // The controls of framework/qt ("colorpicker", "text", "basic", "window"), then every
    // registrar in the order added.
    static void RegisterBuiltins();
    static bool BuiltinsRegistered();
};

// A new view of the keyword's class; a plain XView for a keyword nobody registered; null
// when a creator cannot allocate. The caller attaches and configures it.
XView* CreateViewByKeyword(const char* keyword);

// Enters or replaces a widget class.
void RegisterWidgetClass(const char* className, XWidgetCreator creator);
// A registered class's widget (with an empty object name), else Qt's designer widget of
// that class name, else null.
QWidget* CreateWidgetByClassName(const char* className, QWidget* parent);

// The GUI module's start-up, run once by the GUI application's framework start: the
// control registry, the template attributes and constants, the view monitors, the window
// module and the text-entry dialog's start-up, in that order. Later calls do nothing.
void InitGuiModule();
// The window module's start-up that InitGuiModule runs: InitWindowModule unless another
// is set.
void SetWindowModuleInit(void (*init)());

// The GUI application's text output: a queue of lines that the idle work hands, in order,
// to the output's append operation. None exists unless a program installs one.
class XTextOutput {
public:
    virtual ~XTextOutput() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual int32 CountLines() = 0;
    virtual const char* LineAt(int32 index) = 0;
    virtual void AppendLine(const char* line) = 0;
};
void SetTextOutput(XTextOutput* output);
// Under the output's lock, appends every queued line to the output's text widget (the
// lines stay queued); nothing without an output.
void FlushQueuedTextLines();
