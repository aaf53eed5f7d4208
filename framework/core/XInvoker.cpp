/*
 * Sends a private copy of a message, tagged with this invoker's address, to a target chosen
 * beforehand. SetMessage settles what is sent and who deletes it, SetTarget where it goes, and
 * Invoke joins the two with the reply handler.
 */
#include "core/XInvoker.h"

#include "core/XHandler.h"
#include "core/XLooper.h"
#include "core/XMessage.h"
#include "core/XPort.h"

XInvoker::XInvoker(XHandler* target) : fTarget(target, nullptr) {}

XInvoker::~XInvoker() {
    if (fOwnsMessage) delete fMessage;
    fMessage = nullptr;
}

XResult XInvoker::SetMessage(XMessage* message, bool owned) {
    // Passing the current message again deletes nothing and only changes who owns it.
    if (message != fMessage) {
        if (fOwnsMessage) delete fMessage;
        fMessage = message;
    }
    fOwnsMessage = owned;
    return kXOk;
}

bool XInvoker::IsTargetValid() {
    if (!fTarget.IsValid() || PortCapacity(fTarget.PortId()) < 0) return false;
    // A target that names no handler needs only its port; otherwise its token must still be found
    // in the looper.
    if (!fTarget.HasHandler()) return true;
    XLooper* looper = FindLooperByPort(fTarget.PortId());
    return looper != nullptr && looper->FindHandler(fTarget.HandlerToken()) != nullptr;
}

XResult XInvoker::SetTarget(const XMessenger& target) {
    fTarget = target;
    fTarget.Resolve();
    return fTarget.PortId() != -1 ? kXOk : kXErrFailed;
}

XResult XInvoker::SetTarget(XHandler* handler, XLooper* looper) {
    return SetTarget(XMessenger(handler, looper));
}

XResult XInvoker::SetReplyHandler(XHandler* handler) {
    fReplyHandler = handler;
    return kXOk;
}

XResult XInvoker::Invoke(XMessage* message) {
    const XMessage* model = message != nullptr ? message : fMessage;
    if (model == nullptr) return kXErrFailed;
    XMessage copy(*model);
    // A copy that memory did not allow whole is not sent (and is counted).
    if (copy.CopyFailed()) return kXErrFailed;
    if (copy.AddPointer("source", this) != 0) {
        XMessage::CountLostCopy();
        return kXErrFailed;
    }
    return fTarget.SendMessage(&copy, fReplyHandler);
}
