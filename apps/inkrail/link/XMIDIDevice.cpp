/*
 * Opens the computer's MIDI ports through the platform layer, hands what arrives to registered
 * handlers and sends short messages and SysEx out. On input, the port's receiver passes short
 * messages straight to Callback, while SysEx bytes are first collected by ReceiveSysEx in queued
 * records, which Callback delivers to the clients and then queues again. An input must be opened
 * and then started before SysEx gets through. On output, each SysEx is copied into a record that a
 * cleanup thread frees once it is reported done. Opens are counted in both directions, so a port
 * closes only with the last matching Close. The device manager lists the ports once, keeps those
 * that open and finds them by name.
 */
#include "link/XMIDIDevice.h"

#include "link/XMIDIHandler.h"

#include "core/XLog.h"
#include "platform/Time.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The array is taken by reference, so sizeof gives 128 and not the size of a pointer: at most 127
// characters and the NUL are written, and a longer text is cut.
void CopyErrorText(char (&text)[128], int32 error) {
    std::snprintf(text, sizeof(text), "%s", platform::MidiErrorText(error).c_str());
}

// A short message's length in bytes by its status.
uint32 ShortMessageLength(uint8 status) {
    if (status < 0x80) return 0;
    if (status < 0xF0) {
        // The low four bits are the channel: C5 masks to C0 and gives 2 bytes, 93 masks to 90 and
        // gives 3.
        const uint8 kind = status & 0xF0;
        return (kind == 0xC0 || kind == 0xD0) ? 2 : 3;
    }
    // From F0 up the low four bits belong to the status itself, so the whole byte is matched.
    switch (status) {
        case 0xF1:
        case 0xF3: return 2;
        case 0xF2: return 3;
        case 0xF6:
        case 0xF8:
        case 0xF9:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFD:
        case 0xFE:
        case 0xFF: return 1;
        default: return 0;  // F0, F7 and the undefined F4, F5 are no short messages
    }
}

}  // namespace

XMIDIInException::XMIDIInException(int32 error) : fError(error) {
    CopyErrorText(fText, error);
}

XMIDIOutException::XMIDIOutException(int32 error) : fError(error) {
    CopyErrorText(fText, error);
}

// ---------------------------------------------------------------------------------------------
// Input device

// What the platform port reads, turned into the device's callback messages.
class XMIDIInDevice::Receiver : public platform::MidiReceiver {
public:
    // The device owns its receiver, so this plain pointer stays valid for as long as the receiver
    // lives.
    explicit Receiver(XMIDIInDevice* device) : fDevice(device) {}

    // Clients get times counted from the device's Start: with a start tick of 5000, a message
    // stamped 5200 arrives as 200.
    void MidiShortMessage(uint32 packed, uint32 timestamp) override {
        fDevice->Callback(kMIMData, packed, timestamp - fDevice->fStartTick);
    }
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32 timestamp) override {
        fDevice->ReceiveSysEx(data, length, last, timestamp - fDevice->fStartTick);
    }
    void MidiDeviceGone() override { fDevice->Callback(kMIMClose, 0, 0); }

private:
    XMIDIInDevice* fDevice;
};

XMIDIInDevice::XMIDIInDevice(uint32 deviceId, const char* name)
    : fReceiver(std::make_unique<Receiver>(this)), fDeviceId(deviceId), fName(name) {}

XMIDIInDevice::~XMIDIInDevice() {
    // Each successful Open needs its own Close: a count of 3 takes three rounds, and only the last
    // one closes the port.
    while (fState.load() != kClosed && fOpenCount > 0) {
        if (Close() != kXOk) break;
    }
    // Closes a port the loop could not, and does so before the records and buffers go, because the
    // port's input is written into them.
    if (fPort) fPort->Close();
    fPort.reset();
    FreeRecords();
    for (uint8*& buffer : fSysExBuffers) {
        delete[] buffer;
        buffer = nullptr;
    }
}

// Once the info is set, Open uses it to pick the port and no longer goes by the name.
void XMIDIInDevice::SetDeviceInfo(const platform::MidiDeviceInfo& info) {
    fInfo = std::make_unique<platform::MidiDeviceInfo>(info);
}

XResult XMIDIInDevice::Open() {
    // A further Open only raises the count; the port and its state stay as they are.
    if (fState.load() != kClosed) {
        ++fOpenCount;
        return kXOk;
    }
    if (fOpenLogged) LogPrintf("    Opening MIDI In Device: \"%s\"  ", fName.CStr());
    try {
        // Gives the exception a code even if no port comes back and the error was not set.
        int32 error = platform::kMidiErrNoDevice;
        std::unique_ptr<platform::MidiPort> port =
            fInfo ? platform::MidiPort::Open(*fInfo, platform::MidiPort::Direction::kInput, fReceiver.get(), &error)
                  : platform::MidiPort::Open(fName.CStr(), platform::MidiPort::Direction::kInput, fReceiver.get(),
                                             &error);
        // Caught just below, so the caller sees only kXErrFailed; state and count are untouched.
        if (!port) throw XMIDIInException(error);
        fPort = std::move(port);
        fState = kOpen;
        ++fOpenCount;
        return kXOk;
    } catch (const XMIDIInException&) {
        if (fOpenLogged) LogPrintf("Exception Opening MIDI In Device: \"%s\"", fName.CStr());
        return kXErrFailed;
    }
}

XResult XMIDIInDevice::Close() {
    if (fState.load() == kClosed) return kXOk;
    // The count may already be 0 here: a close that failed leaves the state unclosed, and the next
    // Close must then get through to the port again instead of taking the count below zero.
    if (fOpenCount > 0) --fOpenCount;
    // After two Opens the first Close brings the count to 1 and answers kXOk with the port still
    // open. A caller that needs it really closed repeats until State() is kClosed, as
    // IR_MIDIEngine::ReopenInputPort does.
    if (fOpenCount > 0) return kXOk;
    LogPrintf("    Closing MIDI In Device: \"%s\"  ", fName.CStr());
    try {
        // Stop runs first, so SysEx is no longer collected or delivered while the port closes, and
        // it has let go of the device lock by the time the port is closed.
        if (fState.load() == kStarted) Stop();
        // Not under the device lock: closing waits for a callback in progress to end.
        if (fPort) fPort->Close();
        fPort.reset();
        fState = kClosed;
        return kXOk;
    } catch (const XMIDIInException&) {
        LogPrintf("Exception Closing MIDI In Device: \"%s\"", fName.CStr());
        return kXErrFailed;
    }
}

void XMIDIInDevice::Start() {
    // On a closed or already started device this does nothing and throws nothing.
    if (fState.load() != kOpen) return;
    // Buffers left by a Start that failed are used again; after a Stop the pointers are null and
    // new ones are made.
    for (uint8*& buffer : fSysExBuffers) {
        if (!buffer) buffer = new (std::nothrow) uint8[kSysExBufferSize];
        if (!buffer) {
            LogPrintf("Exception: XMIDIInMemFailure");
            throw XMIDIInMemFailure();
        }
    }
    try {
        for (uint8* buffer : fSysExBuffers) AddSysExBuffer(buffer, kSysExBufferSize);
    } catch (...) {
        // Removes the records queued before the failure. The buffers themselves stay, for the next
        // Start or the destructor.
        FreeRecords();
        throw;
    }
    fStartTick = platform::TickCount();
    fState = kStarted;
    // The device may have gone away since Open. The port then stays open in state kOpen, and it is
    // for the caller to Close it, as OpenInputPort does when it catches the exception.
    if (!fPort || !fPort->IsConnected()) {
        fState = kOpen;
        throw XMIDIInException(platform::kMidiErrGone);
    }
}

void XMIDIInDevice::AddSysExBuffer(uint8* buffer, uint32 length) {
    if (!fPort || !buffer || length == 0) {
        LogPrintf("XMIDIInDevice::AddSysExBuffer");
        throw XMIDIInException(fPort ? platform::kMidiErrNoDevice : platform::kMidiErrNotOpen);
    }
    auto* record = new (std::nothrow) XMIDIBufferRecord;
    if (!record) {
        LogPrintf("Exception: XMIDIInMemFailure");
        throw XMIDIInMemFailure();
    }
    // The record only borrows the buffer: FreeRecords deletes records without their data, and the
    // bytes are freed through fSysExBuffers.
    record->data = buffer;
    record->bufferLength = length;
    record->prepared = true;
    std::lock_guard<std::mutex> lock(fQueueLock);
    fSystemQueue.push_back(record);
    // fRecords also holds a record while it is being filled or delivered and so is in no queue;
    // FreeRecords finds it here.
    fRecords.push_back(record);
}

void XMIDIInDevice::Stop() {
    if (fState.load() != kStarted) return;
    // Changed before the queue is emptied: ReceiveSysEx and Callback check the state under the
    // queue lock, so after the swap below no buffer is claimed or queued again.
    fState = kOpen;
    // The system gives every queued buffer back through the callback; in the open state the
    // callback neither hands them to clients nor queues them again.
    std::deque<XMIDIBufferRecord*> returned;
    {
        // The queue is only swapped out under this lock. Callback takes the device lock first and
        // the queue lock inside it, so calling it from in here would take the two in the opposite
        // order and could deadlock with the MIDI thread.
        std::lock_guard<std::mutex> lock(fQueueLock);
        returned.swap(fSystemQueue);
        fFilling = nullptr;
        fContinuing = false;
    }
    for (XMIDIBufferRecord* record : returned) Callback(kMIMLongData, reinterpret_cast<uintptr_t>(record), 0);
    {
        // The device lock waits for a callback that is still running on the MIDI thread.
        XAutolock autolock(fLock);
        FreeRecords();
        for (uint8*& buffer : fSysExBuffers) {
            delete[] buffer;
            buffer = nullptr;
        }
    }
}

// Goes through fRecords, the list that holds each record, then clears the queue and fFilling,
// which point to the same ones. It takes the queue lock itself, so a caller must not hold it.
void XMIDIInDevice::FreeRecords() {
    std::lock_guard<std::mutex> lock(fQueueLock);
    for (XMIDIBufferRecord* record : fRecords) {
        record->prepared = false;
        delete record;
    }
    fRecords.clear();
    fSystemQueue.clear();
    fFilling = nullptr;
    fContinuing = false;
}

void XMIDIInDevice::AddClient(XMIDIHandler* handler) {
    // Callback holds the same lock while it walks the clients, so the list cannot change under it
    // from another thread. A handler added twice is called twice for each message.
    XAutolock autolock(fLock);
    (void)fClients.AddItem(handler);  // a pointer list refuses only past its 2 GB limit
}

void XMIDIInDevice::RemoveClient(XMIDIHandler* handler) {
    // Waits for a callback running on another thread, so after the return no call into the handler
    // is still in progress there and it may be destroyed. Every entry of a handler added more than
    // once is removed.
    XAutolock autolock(fLock);
    while (fClients.HasItem(handler)) (void)fClients.RemoveItem(handler);  // known to be there
}

// SysEx bytes go into the oldest buffer queued with the system; a buffer goes back to the
// device through the callback when its message ends or it is full (a longer message goes on
// in the next buffer). Without a queued buffer the message is dropped, as the system drops it.
// A message cut short (no F7 at its end) comes back as a long error.
void XMIDIInDevice::ReceiveSysEx(const uint8* data, size_t length, bool last, uint32 timestamp) {
    size_t pos = 0;
    // One round per buffer. If a buffer held 100 bytes, a 250-byte message arriving in one call
    // would take three rounds and reach the clients as pieces of 100, 100 and 50 bytes.
    for (;;) {
        XMIDIBufferRecord* done = nullptr;
        bool end = false;
        bool cutShort = false;
        {
            std::lock_guard<std::mutex> lock(fQueueLock);
            // Checked in every round, because Stop can run while Callback is called below without
            // the queue lock.
            if (fState.load() != kStarted) return;
            if (!fFilling) {
                // An empty last piece can finish a buffer that is being filled but does not claim
                // a new one.
                if (pos >= length) return;
                // Only the start of a message, or the rest of one that filled a buffer, may
                // claim a buffer.
                const bool claim = data[pos] == 0xF0 || fContinuing;
                // Used up even when no buffer is waiting: the later pieces of that message then
                // have neither an F0 at their start nor this flag, and are dropped.
                fContinuing = false;
                if (!claim || fSystemQueue.empty()) return;
                fFilling = fSystemQueue.front();
                fSystemQueue.pop_front();
                fFilling->recordedLength = 0;
            }
            XMIDIBufferRecord* record = fFilling;
            const size_t n = std::min<size_t>(record->bufferLength - record->recordedLength, length - pos);
            std::memcpy(record->data + record->recordedLength, data + pos, n);
            record->recordedLength += uint32(n);
            pos += n;
            const bool full = record->recordedLength == record->bufferLength;
            end = last && pos >= length;
            if (!full && !end) return;  // waits for more bytes
            done = record;
            fFilling = nullptr;
            // A message that ends exactly where the buffer does is both full and at its end, so
            // nothing continues and the next buffer needs an F0 again.
            fContinuing = full && !end;
            // Judged only at the end of the message, since a full buffer in the middle of a long
            // one rightly has no F7. At least one byte was stored when the buffer was claimed, so
            // the index is valid.
            cutShort = end && done->data[done->recordedLength - 1] != 0xF7;
        }
        // Called with the queue lock released, because Callback takes it again to put the record
        // back in the queue.
        Callback(cutShort ? kMIMLongError : kMIMLongData, reinterpret_cast<uintptr_t>(done), timestamp);
        if (end || pos >= length) return;
    }
}

void XMIDIInDevice::Callback(uint32 message, uintptr_t param1, uintptr_t param2) {
    XAutolock autolock(fLock);
    switch (message) {
        case kMIMData: {
            const uint32 packed = uint32(param1);
            // The status is in the lowest byte: 0x00403C93 gives status 93, data 3C and 40 and
            // channel 3, and the clients get the status as 90.
            uint8 status = packed & 0xFF;
            const uint8 data1 = (packed >> 8) & 0xFF;
            const uint8 data2 = (packed >> 16) & 0xFF;
            const uint8 channel = status & 0x0F;
            // System messages keep their whole status; the channel passed with them is just its
            // low four bits and means nothing (F8 gives 8).
            if (status < 0xF0) status &= 0xF0;
            int32 cursor = 0;
            while (auto* client = static_cast<XMIDIHandler*>(fClients.NextItem(cursor)))
                client->HandleMidiEvent(status, channel, data1, data2, uint32(param2));
            break;
        }
        case kMIMLongData:
        case kMIMLongError: {
            // The state comes before any look at the record: Stop may have freed it while this
            // call was waiting for the device lock.
            if (fState.load() != kStarted) break;
            auto* record = reinterpret_cast<XMIDIBufferRecord*>(param1);
            if (!record) break;
            record->prepared = false;
            int32 cursor = 0;
            while (auto* client = static_cast<XMIDIHandler*>(fClients.NextItem(cursor))) {
                if (message == kMIMLongData) {
                    // An exception from one client must not keep the message from the next ones or
                    // the record from returning to the queue.
                    try {
                        // The bytes are valid only during the call, as the buffer is filled again
                        // afterwards. A client copies what it needs, as IR_MIDIEngine does byte by
                        // byte in Store.
                        client->HandleSysEx(record->data, record->recordedLength);
                    } catch (...) {
                        const uint8* d = record->data;
                        const uint32 n = record->recordedLength;
                        LogPrintf("Exception in HandleSysEx: hdr = %x %x %x %x", n > 0 ? d[0] : 0, n > 1 ? d[1] : 0,
                                  n > 2 ? d[2] : 0, n > 3 ? d[3] : 0);
                    }
                } else {
                    client->HandleLongError(record->data, record->recordedLength, uint32(param2));
                }
            }
            // Prepared and queued with the system again.
            record->prepared = true;
            record->recordedLength = 0;
            std::lock_guard<std::mutex> lock(fQueueLock);
            // Checked again because Stop sets the state without the device lock. The record goes
            // to the back, so the buffers are used in turn.
            if (fState.load() == kStarted) fSystemQueue.push_back(record);
            break;
        }
        case kMIMError: {
            int32 cursor = 0;
            while (auto* client = static_cast<XMIDIHandler*>(fClients.NextItem(cursor)))
                client->HandleError(param1, param2);
            break;
        }
        case kMIMClose: {
            // The device went away under an open port.
            int32 cursor = 0;
            while (auto* client = static_cast<XMIDIHandler*>(fClients.NextItem(cursor))) client->DeviceGone();
            break;
        }
        default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Output device

XMIDIOutDevice::XMIDIOutDevice(uint32 deviceId, const char* name) : fDeviceId(deviceId), fName(name) {}

XMIDIOutDevice::~XMIDIOutDevice() {
    while (IsOpen()) {
        // Makes the next Close the last one, however many Opens are outstanding.
        fOpenCount = 1;
        (void)Close();  // an output's close answers 0
    }
    std::lock_guard<std::mutex> lock(fQueueLock);
    for (XMIDIBufferRecord* record : fRecords) FreeRecord(record);
    fRecords.clear();
}

void XMIDIOutDevice::SetDeviceInfo(const platform::MidiDeviceInfo& info) {
    fInfo = std::make_unique<platform::MidiDeviceInfo>(info);
}

XResult XMIDIOutDevice::Open() {
    if (IsOpen()) {
        ++fOpenCount;
        return kXOk;
    }
    try {
        int32 error = platform::kMidiErrNoDevice;
        std::unique_ptr<platform::MidiPort> port =
            fInfo ? platform::MidiPort::Open(*fInfo, platform::MidiPort::Direction::kOutput, nullptr, &error)
                  : platform::MidiPort::Open(fName.CStr(), platform::MidiPort::Direction::kOutput, nullptr, &error);
        if (!port) throw XMIDIOutException(error);
        {
            // The senders use fPort under this lock.
            std::lock_guard<std::mutex> lock(fSendLock);
            fPort = std::move(port);
        }
        // Must be set before the thread starts: CleanUpThread runs only while fOpen is 1 and would
        // otherwise end at once.
        fOpen = 1;
        ++fOpenCount;
        // Clears the signal the previous Close left behind.
        fDoneEvent.Reset();
        fCleanUpThread = std::thread(&XMIDIOutDevice::CleanUpThread, this);
        return kXOk;
    } catch (const XMIDIOutException&) {
        return kXErrFailed;
    }
}

XResult XMIDIOutDevice::Close() {
    if (!IsOpen()) return kXOk;
    if (fOpenCount > 0) --fOpenCount;
    if (fOpenCount > 0) return kXOk;
    // The order matters: the thread waits without a time limit, so it has to be woken after fOpen
    // is 0. Woken earlier, it could still see 1 and wait again, and the join would never return.
    fOpen = 0;
    fDoneEvent.Set();
    if (fCleanUpThread.joinable()) fCleanUpThread.join();
    {
        // With the thread ended, the records it did not get to are freed here.
        std::lock_guard<std::mutex> lock(fQueueLock);
        for (XMIDIBufferRecord* record : fRecords) FreeRecord(record);
        fRecords.clear();
    }
    // Waits for a send in progress. A SysEx send that gets the lock afterwards finds no port and
    // throws kMidiErrNotOpen.
    std::lock_guard<std::mutex> lock(fSendLock);
    if (fPort) fPort->Close();
    fPort.reset();
    return kXOk;
}

void XMIDIOutDevice::Callback(uint32 message) {
    if (message != kMOMDone) return;
    // Raised before the event is set, so the woken thread finds it. Two reports may merge into one
    // wake-up, but the count of 2 still frees two records.
    ++fDoneCount;
    fDoneEvent.Set();
}

// Frees the records the system is done with, oldest first, one per done report. Reports
// are counted, so records sent in quick succession never stay behind until the close.
void XMIDIOutDevice::CleanUpThread() {
    platform::SetCurrentThreadName("MIDIOutCleanUp");
    while (fOpen.load() == 1) {
        fDoneEvent.Wait(platform::kInfinite);
        while (fOpen.load() == 1 && fDoneCount.load() > 0) {
            --fDoneCount;
            XMIDIBufferRecord* record = nullptr;
            {
                std::lock_guard<std::mutex> lock(fQueueLock);
                if (!fRecords.empty()) {
                    record = fRecords.front();
                    fRecords.pop_front();
                }
            }
            if (record) FreeRecord(record);
        }
    }
}

void XMIDIOutDevice::FreeRecord(XMIDIBufferRecord* record) {
    if (!record) return;
    record->prepared = false;
    // SendSysEx marks its copies as owned, so their bytes go with the record.
    if (record->ownsData) delete[] record->data;
    delete record;
}

size_t XMIDIOutDevice::PendingRecords() {
    std::lock_guard<std::mutex> lock(fQueueLock);
    return fRecords.size();
}

XResult XMIDIOutDevice::SendShortMsg(uint8 status, uint8 data1, uint8 data2) {
    std::lock_guard<std::mutex> lock(fSendLock);
    // Tested under the send lock, because Close removes the port under it.
    if (!IsOpen() || !fPort) return kXErrFailed;
    const uint32 length = ShortMessageLength(status);
    if (length == 0) return kXErrFailed;
    // Data bytes have seven bits: C5 goes out as 45, since a set top bit would be read as a new
    // status. Of the three bytes only the first length are sent, so data2 is ignored for a C0
    // status.
    const uint8 bytes[3] = {status, uint8(data1 & 0x7F), uint8(data2 & 0x7F)};
    return fPort->Send(bytes, length) == platform::kMidiNoError ? kXOk : kXErrFailed;
}

void XMIDIOutDevice::SendSysEx(const uint8* data, uint32 length) {
    // Sending to a closed output is silently dropped, whereas bad data or a failed send on an open
    // one throws.
    if (!IsOpen()) return;
    if (!data || length == 0) throw XMIDIOutException(platform::kMidiErrNoData);
    auto* record = new (std::nothrow) XMIDIBufferRecord;
    uint8* copy = new (std::nothrow) uint8[length];
    if (!record || !copy) {
        // Either allocation may be the one that failed; deleting a null pointer does nothing.
        delete record;
        delete[] copy;
        LogPrintf("XMIDIOutDevice::SendSysEx");
        throw XMIDIOutMemFailure();
    }
    // The record gets its own copy, so the caller may reuse its array as soon as this returns.
    std::memcpy(copy, data, length);
    record->data = copy;
    record->bufferLength = length;
    record->recordedLength = length;
    record->ownsData = true;
    record->prepared = true;
    int32 error;
    {
        // Sending and queueing happen under one lock, so fRecords keeps the order of sending,
        // which the cleanup thread relies on when it frees the oldest first. The queue lock is
        // taken inside the send lock.
        std::lock_guard<std::mutex> lock(fSendLock);
        error = fPort ? fPort->Send(record->data, record->bufferLength) : platform::kMidiErrNotOpen;
        if (error == platform::kMidiNoError) {
            std::lock_guard<std::mutex> queueLock(fQueueLock);
            fRecords.push_back(record);
        }
    }
    // The record never reached fRecords, so it is freed here before the exception leaves.
    if (error != platform::kMidiNoError) {
        LogPrintf("XMIDIOutDevice::SendSysEx");
        FreeRecord(record);
        throw XMIDIOutException(error);
    }
    // The bytes are on their way: the system reports the buffer done.
    Callback(kMOMDone);
}

// ---------------------------------------------------------------------------------------------
// Device manager

XMIDIDeviceManager* XMIDIDeviceManager::Instance() {
    // Never deleted, so the device pointers SurfaceTable and IR_MIDIEngine keep do not outlive the
    // manager.
    static XMIDIDeviceManager* instance = new XMIDIDeviceManager;
    return instance;
}

void XMIDIDeviceManager::DetectDevices() {
    // Held for the whole detection, so a second thread waits for complete lists. Later calls
    // return at once, and a port that appears after the first call is not added.
    std::lock_guard<std::mutex> lock(fDetectLock);
    if (fDetected) return;
    fDetected = true;
    const std::string hyphens(67, '-');
    LogPrintf("%s", hyphens.c_str());
    LogPrintf("  Detecting MIDI Devices...");

    const std::vector<platform::MidiDeviceInfo> inputs = platform::ListMidiInputs();
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The id is the place in the platform's list, skipped entries included: with the second of
        // three unnamed, the ids are 0 and 2.
        if (inputs[i].name.empty()) continue;
        auto* device = new XMIDIInDevice(uint32(i), inputs[i].name.c_str());
        device->SetDeviceInfo(inputs[i]);
        // A trial open: only a port that opens now is listed, and the Close brings its count back
        // to 0.
        if (device->Open() == kXOk) {
            (void)device->Close();  // logs its own failure
            // The name is added only with its device, so no name is listed for a device that was
            // refused.
            if (fInputs.AddItem(device, true) == kXOk) fInputNames.AddString(inputs[i].name.c_str());
            LogPrintf("    MIDI In Device: \"%s\"  ", inputs[i].name.c_str());
        } else {
            delete device;
            LogPrintf("    Unable to Open MIDI In Device: \"%s\"  ", inputs[i].name.c_str());
        }
    }

    const std::vector<platform::MidiDeviceInfo> outputs = platform::ListMidiOutputs();
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].name.empty()) continue;
        auto* device = new XMIDIOutDevice(uint32(i), outputs[i].name.c_str());
        device->SetDeviceInfo(outputs[i]);
        // As for the inputs, though this trial also starts and ends a cleanup thread.
        if (device->Open() == kXOk) {
            (void)device->Close();  // an output's close answers 0
            if (fOutputs.AddItem(device, true) == kXOk) fOutputNames.AddString(outputs[i].name.c_str());
            LogPrintf("    MIDI Out Device: \"%s\"  ", outputs[i].name.c_str());
        } else {
            delete device;
            LogPrintf("    Unable to Open MIDI Out Device: \"%s\"  ", outputs[i].name.c_str());
        }
    }
    LogPrintf("%s", hyphens.c_str());
}

XMIDIInDevice* XMIDIDeviceManager::FindInput(const char* name) {
    if (!name) return nullptr;
    const XString wanted(name);
    int32 cursor = 0;
    // The first match in detection order wins, so a second device of the same name cannot be
    // reached by name.
    while (auto* device = static_cast<XMIDIInDevice*>(fInputs.NextItem(cursor)))
        if (XString(device->Name()).Compare(wanted, false) == 0) return device;
    return nullptr;
}

XMIDIOutDevice* XMIDIDeviceManager::FindOutput(const char* name) {
    if (!name) return nullptr;
    const XString wanted(name);
    int32 cursor = 0;
    while (auto* device = static_cast<XMIDIOutDevice*>(fOutputs.NextItem(cursor)))
        if (XString(device->Name()).Compare(wanted, false) == 0) return device;
    // Also the answer for a port that failed its trial open; OpenOutputPort then reports it as
    // missing.
    return nullptr;
}
