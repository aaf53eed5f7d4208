// The GUI style registry of the Qt edition: untyped styles in the shared registry.
#include "qt/XGuiStyle.h"

#include "core/XGuiStyleRegistry.h"

void* FindGuiStyle(const char* name) {
    return XGuiStyleRegistry::Find(name);
}

void RegisterGuiStyle(void* style, const char* name) {
    XGuiStyleRegistry::Register(style, name);
}
