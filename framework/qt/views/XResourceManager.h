// XResourceManager: finds every skin picture and layout template by name.
//
// A name is looked up first in the caches, which the two resource packs of the system
// folder ("Resources\Images.rsc" and "Resources\templates.rsc") fill at start-up, and then
// in the folders of the skins on the search list, in list order: skin i keeps templates in
// "<system folder>\Skins\<name>\" and pictures in its "Images" sub-folder. Pictures found
// in skin folders stay cached, so each picture file is decoded once. Names are normalised
// (lower case, ":" read as "\"); on Linux the files themselves are matched without regard
// to case.
//
// A resource pack is a sequence of records without a file header: the name ended by LF or
// CR LF, the data length in decimal digits ended by LF, CR LF or directly by a NUL, any
// further header text, one NUL byte, then the data. Reading stops at the first malformed
// record; the records before it stay cached.
//
// Pictures and template texts handed out stay owned by the manager. GUI thread only (Global
// checks it in debug builds).
#pragma once

#include "models/XSkinSearch.h"
#include "core/XString.h"
#include "core/XTypes.h"

class QPixmap;
class XMessage;
class XObjectList;
class XStringDictionary;
class XTextFile;

// Packs and pack records longer than this are ignored.
constexpr int64 kXMaxPackSize = 99999999;

class XResourceManager : public XSkinSearch {
public:
    XResourceManager();
    ~XResourceManager() override;

    // The process's resource manager.
    static XResourceManager& Global();

    // Reads the picture pack, then the template pack, into the caches.
    void LoadResourcePacks();
    // A cached picture, else the first skin's loadable picture of that name; null for a
    // null or empty name or when no skin has it.
    QPixmap* ImageByName(const char* name);
    // The picture a template names: the message "imageDesc" (its "imagePath") at index,
    // else the string "imagename" at index.
    QPixmap* ImageFromDesc(const XMessage& attrs, int index);
    // out = the cached template text, else the file of the first skin that has it (not
    // cached); left empty when none has it.
    void FindTemplate(XTextFile& out, const char* name);
    // out = for n = 1..count the first of base<n>.png, base<nn>.png, base<n>.bmp found;
    // numbers without a picture add nothing.
    void LoadImageArray(const char* base, unsigned count, XObjectList& out);
    // Deletes every cached picture and template text.
    void FlushCaches();
    // Enter one pack record under its normalised name unless the name is cached already.
    void AddPackedTemplate(const char* name, const char* data, int size);
    void AddPackedImage(const char* name, const char* data, int size);

    int32 CachedImageCount() const;
    int32 CachedTemplateCount() const;
    // The system folder is read again (GetSystemFolder) when next needed.
    void ForgetSystemFolder() { systemFolder_ = ""; }

    // Lower case, every ":" turned into "\".
    static void NormalizeName(const char* name, XString& out);

private:
    const XString& SystemFolder() override;
    void LoadPack(const char* fileName, bool images);
    QPixmap* LoadFromSkins(const XString& key);

    XStringDictionary* templates_;
    XStringDictionary* images_;
    XString systemFolder_;
};

// FlushCaches of the process's resource manager.
void FlushResourceCaches();
