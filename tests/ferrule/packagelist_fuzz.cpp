// libFuzzer target: the package-list reader on arbitrary bytes, in list and single mode.
// Every record it makes must be complete (name, texts, version and script not empty) and
// carry only the known flags. The lists are read as the installer reads them, with its
// edition installed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "juce/base/XInstallJuceEdition.h"
#include "engine/PackageList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    InstallJuceEdition();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (int single = 0; single < 2; ++single) {
        PackageRecordList list;
        ParsePackageText(text, uint32_t(size), "Install.txt", list, single == 1);
        if (single && list.Count() > 1) std::abort();
        for (int32 i = 0; i < list.Count(); ++i) {
            const PackageRecord* r = list.At(i);
            if (r->name.IsEmpty() || r->text2.IsEmpty() || r->text3.IsEmpty() || r->version.IsEmpty() ||
                r->script.IsEmpty() || (r->flags & ~0xFu) != 0)
                std::abort();
            if ((r->flags & kPackageExtra) && !(r->flags & kPackageInstaller)) std::abort();
            ParseVersion(r->version.CStr());
        }
    }
    return 0;
}
