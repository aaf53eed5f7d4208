// XSkinSearch: the skins a resource manager of either edition looks in, in list order.
//
// Skin i keeps its templates in "<system folder>\Skins\<name>\" and its pictures in the
// "Images" sub-folder; the system folder is the manager's own.
#pragma once

#include <functional>

#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"

class XObjectList;

class XSkinSearch {
public:
    virtual ~XSkinSearch() = default;
    XSkinSearch(const XSkinSearch&) = delete;
    XSkinSearch& operator=(const XSkinSearch&) = delete;

    // Appends a skin to the search list; an empty name is ignored.
    void AddSkin(const char* name);
    int32 CountSkins() const { return skins_.CountItems(); }
    // out = system folder + "\" [+ "Skins\<name>\" for skin i] [+ "Images\" when images].
    void SkinFolder(int32 i, XString& out, bool images);

    virtual const XString& SystemFolder() = 0;

protected:
    XSkinSearch() = default;

    // out = for n = 1..count the first of base<n>.png, base<nn>.png, base<n>.bmp that find
    // gives (a picture the manager owns); numbers without a picture add nothing.
    static void CollectImageArray(const char* base, unsigned count, XObjectList& out,
                                  const std::function<void*(const char*)>& find);

private:
    XStringList skins_;
};
