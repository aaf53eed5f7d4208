// The GUI style registry of the Qt edition: untyped styles in the shared registry.
#include "qt/views/XGuiStyle.h"

#include "models/XGuiStyleRegistry.h"

void* FindGuiStyle(const char* name) {
    return XGuiStyleRegistry::Find(name);
}

void RegisterGuiStyle(void* style, const char* name) {
    XGuiStyleRegistry::Register(style, name);
}
