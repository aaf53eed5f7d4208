// The MIDI device layer: input devices that hand short and SysEx messages to their clients
// through one callback path, output devices that send short and SysEx messages, the device
// manager that detects every device once and finds one by name, and the layer's exceptions.
// The devices sit on the platform's MIDI ports (ALSA or the virtual socket devices).
#pragma once

#include "core/XLocker.h"
#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XStringList.h"
#include "core/XTypes.h"
#include "platform/Midi.h"
#include "platform/Threads.h"

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

class XMIDIHandler;

// ---------------------------------------------------------------------------------------------
// Exceptions. Only this layer throws; its open and close operations catch them.

// The MIDI system's error text for an input error code (kept in a 128-character buffer).
class XMIDIInException : public std::exception {
public:
    explicit XMIDIInException(int32 error);
    const char* what() const noexcept override { return fText; }
    int32 Error() const { return fError; }

private:
    char fText[128];
    int32 fError;
};

// The same for output error codes.
class XMIDIOutException : public std::exception {
public:
    explicit XMIDIOutException(int32 error);
    const char* what() const noexcept override { return fText; }
    int32 Error() const { return fError; }

private:
    char fText[128];
    int32 fError;
};

// Out of memory inside an input device. A std::bad_alloc (and through it a std::exception),
// so handlers of either catch it.
class XMIDIInMemFailure : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "Memory allocation within a XMIDIInDevice object failed."; }
};

class XMIDIOutMemFailure : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "Memory allocation within a XMIDIOutDevice object failed."; }
};

class XMIDIInEventFailure : public std::exception {
public:
    const char* what() const noexcept override {
        return "Unable to create a signalling event for XMIDIInDevice object.";
    }
};

class XMIDIOutEventFailure : public std::exception {
public:
    const char* what() const noexcept override {
        return "Unable to create a signalling event for XMIDIOutDevice object.";
    }
};

// ---------------------------------------------------------------------------------------------

// The messages of the input callback.
enum : uint32 {
    kMIMOpen = 961,
    kMIMClose = 962,
    kMIMData = 963,
    kMIMLongData = 964,
    kMIMError = 965,
    kMIMLongError = 966,
    kMOMDone = 969,
};

// One buffer handed to the MIDI system: its data, its size and the bytes recorded in it.
struct XMIDIBufferRecord {
    uint8* data = nullptr;
    uint32 bufferLength = 0;
    uint32 recordedLength = 0;
    uint32 flags = 0;
    bool prepared = false;
    bool ownsData = false;  // output records own a copy of what they send
};

class XMIDIInDevice {
public:
    enum { kClosed = 0, kOpen = 1, kStarted = 2 };
    static constexpr uint32 kSysExBufferSize = 256;
    static constexpr int kSysExBufferCount = 3;

    XMIDIInDevice(uint32 deviceId, const char* name);
    virtual ~XMIDIInDevice();
    XMIDIInDevice(const XMIDIInDevice&) = delete;
    XMIDIInDevice& operator=(const XMIDIInDevice&) = delete;

    XResult Open();
    XResult Close();
    // Allocates the SysEx buffers and starts the input. Throws XMIDIInMemFailure or
    // XMIDIInException (the state is then back to open).
    void Start();
    void Stop();
    void AddClient(XMIDIHandler* handler);
    // Takes a client off the list (a client that goes away before the device does).
    void RemoveClient(XMIDIHandler* handler);
    // Hands one buffer to the MIDI system. Throws XMIDIInMemFailure or XMIDIInException.
    void AddSysExBuffer(uint8* buffer, uint32 length);

    const char* Name() const { return fName.CStr(); }
    uint32 DeviceId() const { return fDeviceId; }
    int32 State() const { return fState.load(); }
    int32 OpenCount() const { return fOpenCount; }
    // Whether Open writes its lines to the log (it does unless told otherwise): a caller that
    // tries again and again while the device is away writes the first try's lines only.
    void SetOpenLogged(bool logged) { fOpenLogged = logged; }
    // Where the platform port is found (set by the device manager); by name when unset.
    void SetDeviceInfo(const platform::MidiDeviceInfo& info);

    // The system's callback: called on the MIDI thread with the device lock taken.
    void Callback(uint32 message, uintptr_t param1, uintptr_t param2);

private:
    class Receiver;
    friend class Receiver;

    void ReceiveSysEx(const uint8* data, size_t length, bool last, uint32 timestamp);
    void FreeRecords();

    std::unique_ptr<Receiver> fReceiver;
    std::unique_ptr<platform::MidiPort> fPort;
    std::unique_ptr<platform::MidiDeviceInfo> fInfo;
    std::mutex fQueueLock;                        // guards the two record queues
    std::deque<XMIDIBufferRecord*> fRecords;      // every record handed to the system
    std::deque<XMIDIBufferRecord*> fSystemQueue;  // records waiting for data, in order
    XMIDIBufferRecord* fFilling = nullptr;        // the record the current message goes into
    bool fContinuing = false;                     // a message filled a buffer and goes on
    uint8* fSysExBuffers[kSysExBufferCount] = {nullptr, nullptr, nullptr};
    uint32 fDeviceId;
    XString fName;
    XObjectList fClients;
    XLocker fLock;
    int32 fOpenCount = 0;
    bool fOpenLogged = true;
    std::atomic<int32> fState{kClosed};
    uint32 fStartTick = 0;
};

class XMIDIOutDevice {
public:
    XMIDIOutDevice(uint32 deviceId, const char* name);
    virtual ~XMIDIOutDevice();
    XMIDIOutDevice(const XMIDIOutDevice&) = delete;
    XMIDIOutDevice& operator=(const XMIDIOutDevice&) = delete;

    XResult Open();
    XResult Close();
    // 0, or kXErrFailed when not open or the system refuses.
    XResult SendShortMsg(uint8 status, uint8 data1, uint8 data2);
    // Nothing when not open. Throws XMIDIOutMemFailure or XMIDIOutException.
    void SendSysEx(const uint8* data, uint32 length);

    const char* Name() const { return fName.CStr(); }
    uint32 DeviceId() const { return fDeviceId; }
    bool IsOpen() const { return fOpen.load() == 1; }
    int32 OpenCount() const { return fOpenCount; }
    // Records sent and not yet freed by the clean-up thread.
    size_t PendingRecords();
    void SetDeviceInfo(const platform::MidiDeviceInfo& info);

    // The system's output callback.
    void Callback(uint32 message);

private:
    void CleanUpThread();
    void FreeRecord(XMIDIBufferRecord* record);

    std::unique_ptr<platform::MidiPort> fPort;
    std::unique_ptr<platform::MidiDeviceInfo> fInfo;
    platform::Event fDoneEvent{false};
    std::atomic<int32> fDoneCount{0};  // done reports not yet acted on
    std::thread fCleanUpThread;
    std::mutex fQueueLock;
    std::deque<XMIDIBufferRecord*> fRecords;
    std::mutex fSendLock;
    std::atomic<int32> fOpen{0};
    uint32 fDeviceId;
    XString fName;
    int32 fOpenCount = 0;
};

// The process-wide device list.
class XMIDIDeviceManager {
public:
    static XMIDIDeviceManager* Instance();

    // Detects every input and output once per process; later calls do nothing.
    void DetectDevices();
    // The first listed device whose name equals name without regard to case, or null.
    XMIDIInDevice* FindInput(const char* name);
    XMIDIOutDevice* FindOutput(const char* name);

    int32 CountInputs() const { return fInputs.CountItems(); }
    XMIDIInDevice* InputAt(int32 index) const { return static_cast<XMIDIInDevice*>(fInputs.ItemAt(index)); }
    int32 CountOutputs() const { return fOutputs.CountItems(); }
    const XStringList& InputNames() const { return fInputNames; }
    const XStringList& OutputNames() const { return fOutputNames; }

private:
    XMIDIDeviceManager() = default;

    XObjectList fInputs;
    XObjectList fOutputs;
    XStringList fInputNames;
    XStringList fOutputNames;
    std::mutex fDetectLock;
    bool fDetected = false;
};
