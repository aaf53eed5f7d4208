// The preference document: watches the preference parameters (flag 0x20) of the parameter
// sets that the application registers, keeps the preferences-dirty flag, and can write all
// preferences as one text file (a version line, one line per preference parameter, other
// named values). The text is written only when the document has a target path.
#pragma once

#include <vector>

#include "core/XHandler.h"
#include "core/XMessage.h"
#include "core/XString.h"
#include "core/XTextFile.h"
#include "core/XTokenizer.h"
#include "core/XTypes.h"

class XParam;
class XParamSet;

class PrefDoc : public XHandler {
public:
    // The user word with which the document observes its parameters.
    static constexpr int32 kObserverTag = 1234;
    // The document version written in the version line.
    static constexpr int32 kVersion = 1;

    PrefDoc();
    // Stops observing the parameters that are still alive.
    ~PrefDoc() override;

    // Observes every parameter of the set that is not a list and has flag 0x20.
    void AddParams(XParamSet* set);
    // 1000000 / 1000001 of an observed preference parameter mark the document (and the
    // application's preferences) dirty; 1000006 drops the parameter.
    void ParamChanged(int32 code, XParam* source, int32 userWord) override;

    // kXErrFailed without a target path; otherwise the three sections in order, stopping
    // at the first error, which it answers; 0 on success.
    XResult WritePrefs();
    XResult WriteVersion();
    // Nothing (0) unless forced or dirty; a successful save clears the dirty flag.
    XResult WriteParams(bool force);
    XResult WriteOther();

    // Other named values (written in the "OTHER" section).
    void AddOther(const char* name, const XToken& value);

    bool IsDirty() const { return fDirty; }
    void SetDirty(bool dirty) { fDirty = dirty; }
    const char* TargetPath() const { return fTargetPath.CStr(); }
    void SetTargetPath(const char* path) { fTargetPath = path; }
    int32 CountObserved() const { return int32(fParams.size()); }
    // The text last built (all three sections).
    const char* Output() const { return fOutput.CStr(); }

    XMessage& Header() { return fHeader; }
    uint8 Flag() const { return fFlag; }
    void SetFlag(uint8 flag) { fFlag = flag; }

private:
    struct Other {
        XString name;
        XToken value;
    };
    XResult Save();

    std::vector<XParam*> fParams;
    bool fDirty = false;
    std::vector<Other> fOthers;
    XString fVersionSection;
    XString fParamsSection;
    XString fOtherSection;
    XTextFile fOutput;
    XString fTargetPath;
    XMessage fHeader;
    uint8 fFlag = 0;
};
