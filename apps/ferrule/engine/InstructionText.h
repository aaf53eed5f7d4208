// A package's instructions (SHOW_INSTRUCTIONS) as the installer shows them: the start of the
// file, at most kMaxInstructionBytes of it.
#pragma once

#include <cstddef>

#include "core/XString.h"

// The most of an instructions file that is read and shown.
constexpr size_t kMaxInstructionBytes = 256 * 1024;
// The line that ends instructions that were cut.
constexpr const char* kInstructionsCutLine = "(The instructions are longer than 256 KB; the rest is not shown.)";

// Reads the instructions from the open file into text: all of it when it holds at most
// kMaxInstructionBytes, else no more than that and one byte besides; the text ends at a NUL
// byte, as the dialog shows it. A longer text is cut at its last line break in the bound
// (when that lies in the bound's second half), else before the UTF-8 character the bound
// splits, and kInstructionsCutLine is added on a line of its own (with the text's own line
// break, CR LF or LF); the log then says so, naming the file as name. False when nothing
// could be read (an empty file, or a read error); text is then left as it was.
bool ReadInstructionText(int fd, const char* name, XString& text);
