// The undo model: typed objects with child lists, operations with a name and a creation time
// stamp, commands that perform an operation and record it, the undo history with its undo
// and redo lists, and the commands "undo", "redo", "clearhistory" and "topundo".
//
// The history is reached through a process-wide pointer and an enabled switch; without both,
// the commands never run anything and their labels are the bare words.
#pragma once

#include "core/XCommand.h"
#include "core/XLocker.h"
#include "core/XMessageCodes.h"
#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XTypes.h"
#include "core/XNumericParam.h"

class XHandler;
class XMessage;
class XNumericParam;
class XTypedObject;

// A doubly linked list of typed objects, oldest first. It owns what it holds.
class XChildList {
public:
    XChildList() = default;
    ~XChildList();
    XChildList(const XChildList&) = delete;
    XChildList& operator=(const XChildList&) = delete;

    // Deletes every object (each through its destructor) and empties the list.
    void DeleteAll();
    int32 Count() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    XTypedObject* First() const { return fFirst; }
    XTypedObject* Last() const { return fLast; }
    void PushFront(XTypedObject* object);
    void Append(XTypedObject* object);
    // Takes the object out (not deleted); false when it is not in this list.
    bool Remove(XTypedObject* object);
    XTypedObject* PopFront();
    XTypedObject* PopBack();

private:
    // Links object (in no list) in between previous and next of this list.
    void Link(XTypedObject* object, XTypedObject* previous, XTypedObject* next);

    XTypedObject* fFirst = nullptr;
    XTypedObject* fLast = nullptr;
    int32 fCount = 0;
};

// Type codes.
enum : int32 {
    kXTypeCodeAbstract = 6,
    kXTypeCodeAtom = 7,
    kXTypeCodeUndoableCommand = 29,
    kXTypeCodeOperation = 30,
};

// The type-name table by type code (49 names: "MIDITRACK" ... "DELETESELECTION"); null past
// the end.
const char* TypeCodeName(int32 typeCode);
constexpr int32 kXTypeNameCount = 49;

class XTypedObject {
public:
    XTypedObject() = default;
    // Deletes the children.
    virtual ~XTypedObject();
    XTypedObject(const XTypedObject&) = delete;
    XTypedObject& operator=(const XTypedObject&) = delete;

    // 7 for the base.
    virtual int32 TypeCode() const;
    virtual bool IsComposite() = 0;
    virtual bool IsSelected() { return false; }
    // The type-name table's entry at TypeCode().
    virtual const char* ClassName() const;
    virtual XTypedObject* Clone() = 0;
    virtual void Attached() {}
    virtual void Detached() {}
    virtual int32 Adjust(int32 position, int32 amount) = 0;
    virtual void Apply(int32 position, int32 amount) = 0;
    virtual int32 Weight() { return 0; }
    virtual void Touch() {}
    virtual void Validate() {}

    // Children and the links within the list that holds this object.
    XChildList& Children() { return fChildren; }
    virtual void AppendChild(XTypedObject* child) { fChildren.Append(child); }
    virtual void RemoveChild(XTypedObject* child) { fChildren.Remove(child); }
    XTypedObject* Next() const { return fNext; }
    XTypedObject* Previous() const { return fPrevious; }

private:
    friend class XChildList;
    XChildList fChildren;
    XTypedObject* fNext = nullptr;
    XTypedObject* fPrevious = nullptr;
    XChildList* fOwner = nullptr;
};

// An undoable operation: a name, an undoable flag and the time it was made.
class XOperation : public XTypedObject {
public:
    XOperation();
    ~XOperation() override;

    int32 TypeCode() const override { return kXTypeCodeOperation; }
    bool IsComposite() override { return false; }
    const char* ClassName() const override { return "XOperation"; }
    int32 Adjust(int32, int32 amount) override { return amount; }
    void Apply(int32, int32) override {}

    // The notice to send after the operation was done (0) or undone (1), or null; the
    // caller deletes it.
    virtual XMessage* Message(int32 direction) = 0;
    virtual bool IsUndoable() { return fUndoable; }
    virtual void SetUndoable(bool undoable) { fUndoable = undoable; }
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual XTypedObject* Target() { return nullptr; }
    virtual XTypedObject* Source() { return nullptr; }

    const char* OperationName() const { return fName.CStr(); }
    void SetOperationName(const char* name) { fName = name; }
    const char* TimeStamp() const { return fTimeStamp.CStr(); }

private:
    XString fName;
    bool fUndoable = false;
    XString fTimeStamp;
};

// An operation that is also a command: running the command clones it, performs the clone and
// records it in the current history.
class UndoableCommand : public XOperation, public XCommand {
public:
    int32 TypeCode() const override { return kXTypeCodeUndoableCommand; }
    const char* ClassName() const override { return "UndoableCommand"; }
    XMessage* Message(int32) override { return nullptr; }
    bool IsUndoable() override { return true; }

    // 0 means success.
    virtual int32 Perform() = 0;
    virtual const char* Caption() { return Label(); }

    // CanExecute, Clone, store the argument, Perform, record.
    void Execute(XMessage* message) override;

    // The int32 field "argument" of the message that ran the command (0 without one).
    int32 Argument() const { return fArgument; }
    void SetArgument(int32 argument) { fArgument = argument; }

private:
    int32 fArgument = 0;
};

// The command "topundo": never runs.
class TopLevelCommand : public UndoableCommand {
public:
    const char* Label() override { return "Top Level"; }
    XTypedObject* Clone() override { return new TopLevelCommand; }
    void Undo() override {}
    void Redo() override {}
    int32 Perform() override { return 0; }
    bool CanExecute(XMessage*) override { return false; }
};

// Threads: any thread may record, undo, redo and ask (each such call holds the history's lock).
class XUndoHistory {
public:
    explicit XUndoHistory(int32 maxDepth = 100);
    ~XUndoHistory();
    XUndoHistory(const XUndoHistory&) = delete;
    XUndoHistory& operator=(const XUndoHistory&) = delete;

    // Takes the operation: an undoable one joins the undo list (the redo list is emptied
    // and the oldest operation beyond the depth deleted); any other is deleted after its
    // notice went out.
    void Record(XOperation* op);
    void Undo(int32 n);
    // n = -1 redoes nothing and sends 'ofup'.
    void Redo(int32 n);
    void Clear();
    bool CanUndo();
    bool CanRedo();
    // The newest undo operation's name (" " when none); the first redo operation's ("-").
    XString UndoName();
    XString RedoName();

    int32 Position() const { return fPosition; }
    int32 MaxDepth() const { return fMaxDepth; }
    int32 CountUndo() { return fUndo.Count(); }
    int32 CountRedo() { return fRedo.Count(); }

    // Listeners receive the operations' notices (not owned).
    void AddListener(XHandler* listener);
    void RemoveListener(XHandler* listener);

private:
    void Send(XMessage* message);
    void Changed();

    XLocker fLock;
    XObjectList fListeners;
    XChildList fUndo;
    XChildList fRedo;
    int32 fPosition = -1;
    int32 fMaxDepth;
};

// The current history (not owned) and the enabled switch; both unset by default.
void SetUndoHistory(XUndoHistory* history);
XUndoHistory* CurrentUndoHistory();
void SetUndoEnabled(bool enabled);
bool IsUndoEnabled();
// The lock that serialises the undo commands.
XLocker& UndoHistoryLock();
// The parameter "historychanged" (null until RegisterUndoCommands has run).
XNumericParam* HistoryChangedParam();

// Registers "clearhistory", "undo" ("Ctrl+Z"), "redo" ("Ctrl+Shift+Z") and "topundo", and
// creates and registers the parameter "historychanged".
void RegisterUndoCommands();

// "%d/%d/%d %d:%.2d.%.2d %s": month/day/year hour(12-hour clock):minutes.seconds AM|PM.
XString FormatTimeStamp(int32 month, int32 day, int32 year, int32 hour, int32 minute, int32 second);
// The local date and time in that form, in a text of the calling thread's own, valid until its
// next call.
const char* TimeStampText();
