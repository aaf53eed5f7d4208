// The control registry, the widget class registry and the GUI module's start-up.
#include "qt/views/XControlRegistry.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <QtUiTools/QUiLoader>

#include "core/XDictionary.h"
#include "core/XGlobalObjects.h"
#include "core/XGuiThread.h"
#include "core/XString.h"
#include "models/XTemplateParser.h"
#include "qt/views/XColorPicker.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XTextView.h"
#include "qt/views/XView.h"
#include "qt/views/XWindow.h"

namespace {

XStringDictionary& WidgetClasses() {
    // Checked on each access, because the dictionary is used without a lock.
    X_CHECK_GUI_THREAD("the widget class registry");
    static XStringDictionary* classes = NewGlobalObject<XStringDictionary>("widget classes");
    return *classes;
}

bool gGuiModuleStarted = false;
XTextOutput* gTextOutput = nullptr;
void (*gWindowModuleInit)() = &InitWindowModule;

// Function pointers travel through the dictionaries' pointer slots.
template <class Fn>
void* ToSlot(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

template <class Fn>
Fn FromSlot(void* slot) {
    // Fn must be the very type that went into ToSlot(); calling through a different function type
    // is undefined.
    return reinterpret_cast<Fn>(slot);
}

QUiLoader* DesignerFactory() {
    static QUiLoader* loader = nullptr;
    if (!loader) {
        QCoreApplication* app = QCoreApplication::instance();
        // The missing application is not remembered, so a later call can still create the loader.
        if (!app) return nullptr;
        loader = new QUiLoader(app);
        // The loader is the application's child and dies with it. Resetting the pointer avoids a
        // dangling one and lets a later application get a new loader.
        QObject::connect(app, &QObject::destroyed, [] { loader = nullptr; });
    }
    return loader;
}

}  // namespace

// ---- control registry -------------------------------------------------------------------------

void XControlRegistry::RegisterBuiltins() {
    Register("colorpicker", &XMakeView<XColorPicker>);
    Register("text", &XMakeView<XTextView>);
    Register("basic", &XMakeView<XView>);
    Register("window", &XMakeView<XWindow>);
    // Runs last, so BuiltinsRegistered(), which asks whether the registrars have run, turns true
    // only after the keywords above are in.
    Registrars().Run();
}

bool XControlRegistry::BuiltinsRegistered() {
    return Registrars().HaveRun();
}

XView* CreateViewByKeyword(const char* keyword) {
    if (XViewCreator creator = XControlRegistry::Find(keyword)) return creator();
    // An unknown keyword yields a plain view instead of null.
    return XMakeView<XView>();
}

// ---- widget classes ---------------------------------------------------------------------------

void RegisterWidgetClass(const char* className, XWidgetCreator creator) {
    if (!className || !*className || !creator) return;
    WidgetClasses().Insert(className, ToSlot(creator));
}

QWidget* CreateWidgetByClassName(const char* className, QWidget* parent) {
    if (!className || !*className) return nullptr;
    // A registered class takes precedence over a Qt Designer widget of the same name; the loader
    // is asked only when the lookup finds nothing.
    if (void* slot = WidgetClasses().Find(className)) return FromSlot<XWidgetCreator>(slot)(parent, "");
    QUiLoader* factory = DesignerFactory();
    if (!factory) return nullptr;
    return factory->createWidget(QString::fromUtf8(className), parent, QString());
}

// ---- GUI module -------------------------------------------------------------------------------

void SetWindowModuleInit(void (*init)()) {
    // Null restores the default. The choice counts only before InitGuiModule(), which calls the
    // function once.
    gWindowModuleInit = init ? init : &InitWindowModule;
}

void InitGuiModule() {
    if (gGuiModuleStarted) return;
    // Set before the work starts, so a nested call from one of the steps returns at once.
    gGuiModuleStarted = true;
    XControlRegistry::RegisterBuiltins();
    RegisterTemplateAttributes();
    RegisterViewMonitors();
    gWindowModuleInit();
    TextEntryDialog_Init();
}

void SetTextOutput(XTextOutput* output) {
    gTextOutput = output;
}

void FlushQueuedTextLines() {
    XTextOutput* output = gTextOutput;
    if (!output) return;
    output->Lock();
    // The count is read once, so lines that AppendLine() might add do not lengthen the loop. The
    // lock is held throughout to keep the indexes valid.
    const int32 n = output->CountLines();
    for (int32 i = 0; i < n; ++i) output->AppendLine(output->LineAt(i));
    output->Unlock();
}
