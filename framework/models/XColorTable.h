// XColorTable: the global table of named colours.
//
// Skins name their colours instead of repeating numbers: the application fills the table
// from the colour file "GlobalColors.dat" of its system folder at start, and views, widgets
// and the layout reader look colours up by name. Names are stored upper-cased, so lookups
// ignore case; a name set twice keeps the last colour.
//
// GUI thread only.
#pragma once

#include <map>
#include <string>

#include "core/XColor.h"
#include "core/XTypes.h"

class XString;

// Reads the text of a skin table from where the edition keeps its skins: 0 with the text,
// else a failure and out empty.
typedef XResult (*XTableTextReader)(const char* path, XString& out);

class XColorTable {
public:
    XColorTable();
    virtual ~XColorTable();

    // 0 and out = the colour; for an unknown name out = red (255, 0, 0, 255) and kXErrFailed.
    XResult GetColor(const char* name, XColor& out) const;
    // Enters or replaces the colour under the upper-cased name.
    void SetColor(const char* name, const XColor& colour);
    // Reads a colour file and enters its colours (LoadText). The text comes through read,
    // the reader of the edition that loads the table (the JUCE edition's looks in
    // "System.rsc" first); null reads the file on disk. kXErrFailed when there is no text,
    // else 0 (also when the reading stopped early, which is logged with the file and the
    // line).
    XResult LoadFile(const char* path, XTableTextReader read);
    // The same reading from a text in memory: a sequence of entries of three tokens each,
    // an identifier (the name), any one token (a separator such as "=") and a colour
    // (r,g,b; alpha 255). Reading stops quietly at the first entry that does not have that
    // form. Answers the line (from 1) of the token where it stopped, 0 when it read to the
    // end of the text.
    int32 LoadText(const char* text, uint32 length);

    int32 CountColors() const { return static_cast<int32>(colors_.size()); }
    void Clear() { colors_.clear(); }

private:
    std::map<std::string, XColor> colors_;
};

// The one global colour table.
XColorTable& GlobalColorTable();
