// The registry of GUI styles by name, shared by both toolkit editions: a program registers
// the style objects (whatever its toolkit draws with) that views name with "guiStyle".
// Names are kept upper-cased, so lookups ignore case. The registry does not own the
// styles. GUI thread only.
#pragma once

namespace XGuiStyleRegistry {

// The style registered under name (case ignored); null when none is, or for an empty name.
void* Find(const char* name);
// Enters (or replaces) the style under the upper-cased name; nothing for an empty name.
void Register(void* style, const char* name);
// Removes every name under which the style is registered (a style that goes away).
void Forget(const void* style);

}  // namespace XGuiStyleRegistry
