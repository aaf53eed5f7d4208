/*
 * Tells whether the caller is on the GUI thread, taking the application's thread id first and the
 * main thread's when that is 0.
 */
#include "core/XGuiThread.h"

#include <cstdio>
#include <cstdlib>

#include "core/XApplication.h"
#include "core/XThreads.h"

bool XIsGuiThread() {
    uint32 gui = 0;
    if (XApplication* app = GetApplication()) gui = app->ThreadId();
    if (gui == 0) gui = MainThreadId();
    return gui == 0 || IsCurrentThread(gui);
}

#ifndef NDEBUG
void XStopOffGuiThread(const char* what) {
    std::fprintf(stderr, "%s is used on the GUI thread only: entered from another thread\n", what);
    std::abort();
}
#endif
