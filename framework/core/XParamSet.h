// Parameter sets: a handler that owns a group of parameters built from descriptor rows,
// registers them under "<group>\<name>", finds them by id, name or path, saves their values
// in the application's preference key and loads them back, and carries their values inside
// messages.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/XHandler.h"
#include "core/XParam.h"
#include "core/XString.h"
#include "core/XTypes.h"

class XDataStream;
class XMessage;

// Serialisation flags: values are written only when one of these bits is set; bit 1 (2)
// also writes each parameter's name, min and max.
enum : int32 {
    kXSerialDescription = 0x2,
    kXSerialValues = 0x4,
    kXSerialMask = 0x6,
};

class XParamSet : public XHandler {
public:
    explicit XParamSet(const char* name);
    // Deletes the owned parameters (their observers are told 1000006, their paths freed).
    ~XParamSet() override;

    const char* Name() const override { return fName.CStr(); }

    // Maps id -> param when id is not -1; appends the entry.
    virtual void AddParam(XParam* param, int32 id, bool owned);
    // Enters the parameter's path (when it has one) in the by-path map.
    virtual void MapByPath(XParam* param);
    // CreateFromDescriptor for each row up to the first with an empty name; the rows are
    // registered when group is a non-empty text.
    virtual void RegisterAll(const XParamDesc* rows, const char* group);
    // Values of the listed ids (ending with -1) as "version" and "serialMem"; without a
    // list, SerialiseAll.
    virtual void SerialiseSome(XMessage* message, int32 flags, const int32* ids);
    virtual void SerialiseAll(XMessage* message, int32 flags);
    // Applies values carried by "serialMem" or by "param" sub-messages.
    virtual void Restore(XMessage* message, int32 flags);
    // The factory: 1000 time, 1001 text, 1002 list, any other unit a number.
    virtual XParam* CreateParam(const XParamDesc* row);

    // A parameter from a row, kept (and owned) by the set and, with registerIt, registered
    // under group + "\" + name (just the name for an empty group). Null for a null row, an
    // empty name or a path already taken.
    XParam* CreateFromDescriptor(const XParamDesc* row, const char* group, bool registerIt);

    int32 CountParams() const { return int32(fEntries.size()); }
    XParam* ParamAt(int32 index) const;
    XParam* ParamById(int32 id) const;
    // The first parameter whose name or path equals the text ignoring case.
    XParam* FindParamByName(const char* text) const;

    // Loads every number and text parameter from the application's preference key (the
    // value name is the parameter's path; a missing value gives the default), reading them
    // all in one transaction.
    void LoadFromRegistry();
    // Saves every number and text parameter without the not-saved flag, all in one
    // transaction: on a failure nothing is written and the failure is answered.
    XResult SaveToRegistry();

private:
    struct Entry {
        XParam* param;
        int32 id;
        bool owned;
    };
    void WriteEntry(XDataStream& out, XParam* param, int32 id, int32 flags);

    XString fName;
    XString fSecondName;
    std::vector<Entry> fEntries;
    std::map<int32, XParam*> fById;
    std::map<std::string, XParam*> fByPath;
};
