/*
 * Keeps performed operations in two owning linked lists, one to undo and one to redo, and offers
 * commands that work on them. An undoable command clones itself, performs the clone and passes it
 * to the installed history, which then owns it. Undo and redo move operations between the back of
 * one list and the front of the other, notify the listeners and signal a parameter. The installed
 * history and its switch are guarded by a process-wide lock, taken before the history's own lock;
 * keep that order to avoid deadlock.
 */
#include "core/XUndo.h"

#include <cstdio>

#include "core/XGlobalObjects.h"
#include "core/XLog.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XNumericParam.h"
#include "core/XThreads.h"

// --- child lists ---

XChildList::~XChildList() {
    DeleteAll();
}

// Each object is unlinked before it is deleted, so its destructor finds no owner and leaves the
// list alone.
void XChildList::DeleteAll() {
    while (XTypedObject* object = PopFront()) delete object;
}

// The object must be in no list, and the two neighbours must be adjacent. A null neighbour means
// that end of the list, so fFirst or fLast is updated instead.
void XChildList::Link(XTypedObject* object, XTypedObject* previous, XTypedObject* next) {
    object->fOwner = this;
    object->fPrevious = previous;
    object->fNext = next;
    if (previous)
        previous->fNext = object;
    else
        fFirst = object;
    if (next)
        next->fPrevious = object;
    else
        fLast = object;
    ++fCount;
}

void XChildList::PushFront(XTypedObject* object) {
    if (!object) return;
    // Unlinking comes before fFirst is read below, so an object already in this list is moved to
    // the front without ending up as its own neighbour.
    if (object->fOwner) object->fOwner->Remove(object);
    Link(object, nullptr, fFirst);
}

void XChildList::Append(XTypedObject* object) {
    if (!object) return;
    if (object->fOwner) object->fOwner->Remove(object);
    Link(object, fLast, nullptr);
}

// Only unlinks; deleting the object is then up to the caller. Null or an object of another list is
// refused.
bool XChildList::Remove(XTypedObject* object) {
    if (!object || object->fOwner != this) return false;
    if (object->fPrevious)
        object->fPrevious->fNext = object->fNext;
    else
        fFirst = object->fNext;
    if (object->fNext)
        object->fNext->fPrevious = object->fPrevious;
    else
        fLast = object->fPrevious;
    object->fNext = object->fPrevious = nullptr;
    object->fOwner = nullptr;
    --fCount;
    return true;
}

// On an empty list Remove refuses the null and null is returned.
XTypedObject* XChildList::PopFront() {
    XTypedObject* object = fFirst;
    Remove(object);
    return object;
}

XTypedObject* XChildList::PopBack() {
    XTypedObject* object = fLast;
    Remove(object);
    return object;
}

// --- typed objects ---

namespace {

// Indexed by type code, so the order must follow the codes. A missing entry would shift later
// names and leave a null at the end.
const char* const kTypeNames[kXTypeNameCount] = {
    "MIDITRACK",       "DRUMTRACK",      "MASTERTRACK",
    "AUDIOTRACK",      "COMMENTTRACK",   "TRACK",
    "ABSTRACT",        "ATOM",           "STRING",
    "POSITION",        "REFERENCE",      "CONTAINER",
    "EVENT",           "MASTEREVENT",    "NOTE",
    "MIDIEVENT",       "SYMBOL",         "AUDIOEVENT",
    "COMPOUND",        "SONG",           "PART",
    "SELECTION",       "VECTOR",         "TABLE",
    "OPERATION",       "ADDON",          "ADDELEMENT",
    "REMOVEELEMENT",   "CONVERTTRACK",   "MOVEPART",
    "COPYPART",        "COPYGHOSTPART",  "MOVEEVENT",
    "COPYEVENT",       "CHANGENOTE",     "GLUENOTE",
    "SPLITNOTE",       "ADDTOSELECTION", "REMOVEFROMSELECTION",
    "NEWSELECTION",    "SELECTLEFT",     "SELECTRIGHT",
    "UNSELECT",        "SPLITPART",      "GLUEPARTS",
    "COPYSELECTION",   "CUTSELECTION",   "PASTESELECTION",
    "DELETESELECTION",
};

}  // namespace

const char* TypeCodeName(int32 typeCode) {
    if (typeCode < 0 || typeCode >= kXTypeNameCount) return nullptr;
    return kTypeNames[typeCode];
}

XTypedObject::~XTypedObject() {
    // An object deleted directly takes itself out of its list, so no dangling link stays behind.
    if (fOwner) fOwner->Remove(this);
}

int32 XTypedObject::TypeCode() const {
    return kXTypeCodeAtom;
}

const char* XTypedObject::ClassName() const {
    const char* name = TypeCodeName(TypeCode());
    return name ? name : "";
}

// --- operations ---

XOperation::XOperation() : fTimeStamp(TimeStampText()) {}
XOperation::~XOperation() = default;

// The clone is what gets performed and recorded, so the command object can run again while each
// history entry keeps its own state.
void UndoableCommand::Execute(XMessage* message) {
    if (!CanExecute(message)) return;
    XTypedObject* clone = Clone();
    if (!clone) return;
    // Clone answers a general typed object; the type code is checked before the downcast relies on
    // it.
    if (clone->TypeCode() != kXTypeCodeUndoableCommand) {
        delete clone;
        return;
    }
    auto* command = static_cast<UndoableCommand*>(clone);
    command->SetArgument(message ? message->GetInt32("argument") : 0);
    // A nonzero result means nothing is recorded and the clone is dropped.
    if (command->Perform() != 0) {
        delete command;
        return;
    }
    // Held from the lookup through Record, so the history can't be replaced in between. With undo
    // off, the work stays done but can't be undone.
    XAutolock hold(UndoHistoryLock());
    XUndoHistory* history = CurrentUndoHistory();
    if (history && IsUndoEnabled())
        history->Record(command);
    else
        delete command;
}

// --- the history ---

XUndoHistory::XUndoHistory(int32 maxDepth) : fMaxDepth(maxDepth) {}

XUndoHistory::~XUndoHistory() {
    fUndo.DeleteAll();
    fRedo.DeleteAll();
}

void XUndoHistory::AddListener(XHandler* listener) {
    if (!listener) return;
    XAutolock hold(fLock);
    (void)fListeners.AddItem(listener);  // a pointer list refuses only past its 2 GB limit
}

void XUndoHistory::RemoveListener(XHandler* listener) {
    XAutolock hold(fLock);
    (void)fListeners.RemoveItem(listener);  // one that is not a listener: nothing to do
}

// Callers hold fLock. The count is read anew on each pass, since a listener called directly may
// change the list. Listeners on another looper's thread get the message posted, others are called
// at once.
void XUndoHistory::Send(XMessage* message) {
    if (!message) return;
    for (int32 i = 0; i < fListeners.CountItems(); ++i) {
        auto* listener = static_cast<XHandler*>(fListeners.ItemAt(i));
        if (!listener || !listener->IsValid()) continue;
        XLooper* looper = listener->Looper();
        // A looper whose thread is not known yet is another thread too.
        if (looper && (looper->ThreadId() == 0 || !IsCurrentThread(looper->ThreadId())))
            (void)looper->PostMessageFor(message, listener, nullptr);  // refused only by a quitting looper
        else
            listener->MessageReceived(message);
    }
}

void XUndoHistory::Changed() {
    // Index of the newest undoable operation: 2 with three entries, -1 with none.
    fPosition = fUndo.Count() - 1;
    if (XNumericParam* param = HistoryChangedParam()) param->Changed(kXParamChanged);
}

// Takes ownership of the operation in either case. One that can't be undone is announced and
// deleted, leaving both lists as they were.
void XUndoHistory::Record(XOperation* op) {
    if (!op) return;
    XAutolock hold(fLock);
    // Built first, because trimming may delete the operation itself when the depth is 0.
    XMessage* notice = op->Message(0);
    if (op->IsUndoable()) {
        // A new step makes the undone ones obsolete, so the redo list is emptied. The oldest
        // entries then go: with a depth of 2, adding C to A, B leaves B, C.
        fUndo.Append(op);
        fRedo.DeleteAll();
        while (fUndo.Count() > fMaxDepth && fUndo.Count() > 0) delete fUndo.PopFront();
        Send(notice);
    } else {
        Send(notice);
        delete op;
    }
    delete notice;
    Changed();
}

void XUndoHistory::Undo(int32 n) {
    XAutolock hold(fLock);
    for (int32 i = 0; i < n && !fUndo.IsEmpty(); ++i) {
        auto* op = static_cast<XOperation*>(fUndo.PopBack());
        op->Undo();
        // The step undone last is the first to redo: from A, B, C, Undo(2) leaves A to undo and B,
        // C to redo.
        fRedo.PushFront(op);
        XMessage* notice = op->Message(1);
        Send(notice);
        delete notice;
    }
    Changed();
}

void XUndoHistory::Redo(int32 n) {
    XAutolock hold(fLock);
    for (int32 i = 0; i < n && !fRedo.IsEmpty(); ++i) {
        auto* op = static_cast<XOperation*>(fRedo.PopFront());
        op->Redo();
        fUndo.Append(op);
        // The same notice as in Record, so listeners handle a redone operation like a new one.
        XMessage* notice = op->Message(0);
        Send(notice);
        delete notice;
    }
    Changed();
    // With -1 the loop above runs no step; the call only asks listeners to refresh.
    if (n == -1) {
        XMessage refresh(kXMsgOperationsUpdate);
        Send(&refresh);
    }
}

void XUndoHistory::Clear() {
    XAutolock hold(fLock);
    fUndo.DeleteAll();
    fRedo.DeleteAll();
    fPosition = -1;
    if (XNumericParam* param = HistoryChangedParam()) param->Changed(kXParamChanged);
}

bool XUndoHistory::CanUndo() {
    XAutolock hold(fLock);
    return !fUndo.IsEmpty();
}

bool XUndoHistory::CanRedo() {
    XAutolock hold(fLock);
    return !fRedo.IsEmpty();
}

XString XUndoHistory::UndoName() {
    XAutolock hold(fLock);
    auto* op = static_cast<XOperation*>(fUndo.Last());
    return XString(op ? op->OperationName() : " ");
}

XString XUndoHistory::RedoName() {
    XAutolock hold(fLock);
    auto* op = static_cast<XOperation*>(fRedo.First());
    return XString(op ? op->OperationName() : "-");
}

// --- process-wide state and the commands ---

namespace {

// Both are guarded by UndoHistoryLock. The history is not owned: installing another one doesn't
// delete it.
XUndoHistory* gHistory = nullptr;
bool gEnabled = false;

// The history, when installed and switched on; call with the history lock held.
XUndoHistory* ActiveHistory() {
    return gEnabled ? gHistory : nullptr;
}

// Undo or redo one step of the active history; the label names the step.
class XStepCommand : public XCommand {
public:
    // Member pointers let one class serve both directions; the undo and redo objects below differ
    // only in these arguments.
    XStepCommand(const char* word, void (XUndoHistory::*step)(int32), bool (XUndoHistory::*can)(),
                 XString (XUndoHistory::*name)())
        : fWord(word), fStep(step), fCan(can), fName(name) {}
    void Execute(XMessage*) override {
        XAutolock hold(UndoHistoryLock());
        if (XUndoHistory* h = ActiveHistory()) (h->*fStep)(1);
    }
    bool CanExecute(XMessage*) override {
        XAutolock hold(UndoHistoryLock());
        XUndoHistory* h = ActiveHistory();
        return h && (h->*fCan)();
    }
    // The pointer refers to fLabel and is good only until the next call. Without an active history
    // the label is the bare word.
    const char* Label() override {
        XAutolock hold(UndoHistoryLock());
        fLabel = fWord;
        if (XUndoHistory* h = ActiveHistory()) {
            fLabel += " ";
            fLabel += (h->*fName)();
        }
        return fLabel.CStr();
    }
    // The word and the operation's name are translated apart.
    void TranslatedLabel(XString& out, XString (*translate)(const char* text)) override {
        XAutolock hold(UndoHistoryLock());
        out = translate ? translate(fWord) : XString(fWord);
        if (XUndoHistory* h = ActiveHistory()) {
            const XString name = (h->*fName)();
            out += " ";
            out += translate ? translate(name.CStr()) : name;
        }
    }
    bool HasDynamicLabel() override { return true; }

private:
    const char* fWord;
    void (XUndoHistory::*fStep)(int32);
    bool (XUndoHistory::*fCan)();
    XString (XUndoHistory::*fName)();
    XString fLabel;
};

class XClearHistoryCommand : public XCommand {
public:
    void Execute(XMessage*) override {
        XAutolock hold(UndoHistoryLock());
        if (XUndoHistory* h = ActiveHistory()) h->Clear();
    }
    bool CanExecute(XMessage*) override {
        XAutolock hold(UndoHistoryLock());
        XUndoHistory* h = ActiveHistory();
        return h && (h->CanUndo() || h->CanRedo());
    }
    const char* Label() override { return "Clear History"; }
};

// Built before main; their destructors unregister them when the process's globals go.
XStepCommand gUndoCommand("Undo", &XUndoHistory::Undo, &XUndoHistory::CanUndo, &XUndoHistory::UndoName);
XStepCommand gRedoCommand("Redo", &XUndoHistory::Redo, &XUndoHistory::CanRedo, &XUndoHistory::RedoName);
TopLevelCommand gTopLevelCommand;
XClearHistoryCommand gClearHistoryCommand;

XNumericParam* gHistoryChanged = nullptr;

}  // namespace

XLocker& UndoHistoryLock() {
    // Created on first use, so it doesn't depend on the order in which globals are built. It must
    // be re-enterable: UndoableCommand::Execute holds it while CurrentUndoHistory takes it again.
    static XLocker* lock = NewGlobalObject<XLocker>("undo history lock");
    return *lock;
}

void SetUndoHistory(XUndoHistory* history) {
    XAutolock hold(UndoHistoryLock());
    gHistory = history;
}

XUndoHistory* CurrentUndoHistory() {
    XAutolock hold(UndoHistoryLock());
    return gHistory;
}

void SetUndoEnabled(bool enabled) {
    XAutolock hold(UndoHistoryLock());
    gEnabled = enabled;
}

bool IsUndoEnabled() {
    XAutolock hold(UndoHistoryLock());
    return gEnabled;
}

XNumericParam* HistoryChangedParam() {
    // Null until RegisterUndoCommands has run, so callers check it.
    return gHistoryChanged;
}

void RegisterUndoCommands() {
    gClearHistoryCommand.Register("clearhistory", "", false);
    gUndoCommand.Register("undo", "Ctrl+Z", false);
    gRedoCommand.Register("redo", "Ctrl+Shift+Z", false);
    gTopLevelCommand.Register("topundo", "", false);
    // A repeated call keeps the existing parameter.
    if (!gHistoryChanged) {
        // Lives until the process ends, like the commands.
        gHistoryChanged = new XNumericParam();
        gHistoryChanged->Register("historychanged");
    }
}

XString FormatTimeStamp(int32 month, int32 day, int32 year, int32 hour, int32 minute, int32 second) {
    // Turns 24 hours into 12: 0 becomes 12 AM, 12 stays 12 PM, and hour 13, minute 5, second 9
    // reads "1:05.09 PM".
    int32 clock = hour % 12;
    if (clock == 0) clock = 12;
    XString text;
    text.Format("%d/%d/%d %d:%.2d.%.2d %s", month, day, year, clock, minute, second, hour < 12 ? "AM" : "PM");
    return text;
}

const char* TimeStampText() {
    // One text per thread, overwritten by the next call there, so keep a copy and not the pointer.
    static thread_local XString text;
    uint16 month, day, year, hour, minute, second;
    GetLocalDateTime(month, day, year, hour, minute, second);
    text = FormatTimeStamp(month, day, year, hour, minute, second);
    return text.CStr();
}
