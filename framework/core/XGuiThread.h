// The GUI thread: the thread the application's looper runs on while an application exists,
// else the thread registered as "Main" (RegisterMainThread). The GUI thread's registries and
// models that a second thread could reach (the control registries' keyword tables, the
// resource managers) say so with X_CHECK_GUI_THREAD at their entry points: debug builds stop
// there at once, naming what was entered, when another thread enters them; release builds
// check nothing.
#pragma once

// Whether the calling thread is the GUI thread; true while neither an application's looper
// thread nor a "Main" thread is known.
bool XIsGuiThread();

#ifdef NDEBUG
#define X_CHECK_GUI_THREAD(what) ((void)0)
#else
// Prints that what was entered off the GUI thread, and aborts.
[[noreturn]] void XStopOffGuiThread(const char* what);
#define X_CHECK_GUI_THREAD(what) (XIsGuiThread() ? (void)0 : XStopOffGuiThread(what))
#endif
