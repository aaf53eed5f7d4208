// Names and folders of skin material, shared by both editions' resource managers.
#pragma once

#include "core/XString.h"
#include "core/XTypes.h"

// The cache key of a resource name: lower case, every ":" turned into "\".
void NormalizeResourceName(const char* name, XString& out);

// out = the system folder + "\"; for a skin (null: none) then "Skins\<skin>\" when its
// name is not empty, and "Images\" when images is set.
void SkinFolderPath(const char* systemFolder, const char* skin, bool images, XString& out);

// The names under which frame n of a numbered picture is looked for, in order:
// base<n>.png, base<nn>.png (two digits), base<n>.bmp.
void ImageArrayNames(const char* base, unsigned n, XString (&out)[3]);
