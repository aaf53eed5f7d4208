// The registry of GUI styles by name: a program may register the style objects that views
// name with "guiStyle". Names are kept upper-cased, so lookups ignore case. The framework
// itself registers none.
#pragma once

// The style registered under name (case ignored); null when none is, or for an empty name.
void* FindGuiStyle(const char* name);
// Enters (or replaces) the style under the upper-cased name; nothing for an empty name.
void RegisterGuiStyle(void* style, const char* name);
