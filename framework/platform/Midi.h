// MIDI devices: enumeration by name, opening, sending bytes and receiving them on a reader
// thread. Two backends that behave the same:
//  - the ALSA sequencer, when "/dev/snd/seq" exists (ports are devices by their port name);
//  - virtual devices, always on: each device is a Unix-domain stream socket in
//    "<machine root>/midi/" whose file name is the device's name. The device side listens
//    (see MidiServer.h), the program connects; one socket is both the input and the output of
//    that name. A closed connection is a device that went away.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Error codes of the MIDI layer: 0 is success, a negative value is -errno of a failed system
// call, a positive value one of these.
enum : int32 {
    kMidiNoError = 0,
    kMidiErrNoDevice = 1,   // no device of that name (or it can no longer be reached)
    kMidiErrBadName = 2,    // the name cannot name a device
    kMidiErrNotOpen = 3,    // the port is closed
    kMidiErrGone = 4,       // the device went away
    kMidiErrBusy = 5,       // a device of that name is already being served
    kMidiErrNoBackend = 6,  // the backend is not available on this machine
    kMidiErrTimeout = 7,    // the device did not take the bytes in time
    kMidiErrNoData = 8,     // nothing to send (no bytes, or none given)
};

// The text for a MIDI layer error code (never empty).
std::string MidiErrorText(int32 error);

enum class MidiBackend { kAlsa, kVirtual };

struct MidiDeviceInfo {
    std::string name;
    MidiBackend backend = MidiBackend::kVirtual;
    int alsaClient = -1;  // ALSA sequencer address
    int alsaPort = -1;
};

// The folder of the virtual devices: "<machine root>/midi".
std::filesystem::path MidiDeviceFolder();

// Every device that can be opened now, ALSA ports first (in sequencer order), then the
// virtual devices (sorted by name). A virtual device is listed when its socket accepts a
// connection. Without /dev/snd/seq the ALSA part is empty.
std::vector<MidiDeviceInfo> ListMidiInputs();
std::vector<MidiDeviceInfo> ListMidiOutputs();

// Whether the ALSA sequencer can be opened on this machine.
bool AlsaMidiAvailable();

// Receives what an input port reads. Called on the port's reader thread, one call at a time.
class MidiReceiver {
public:
    virtual ~MidiReceiver() = default;
    // A channel, system common or real-time message packed as status | data1 << 8 | data2 << 16.
    virtual void MidiShortMessage(uint32 packed, uint32 timestamp) = 0;
    // A piece of a SysEx message, in order. The first piece of a message begins with F0; the
    // last piece has last = true and ends with F7, unless the message was cut short by another
    // status byte or by the device going away (then it ends without F7). Pieces are at most
    // kMidiSysExPiece bytes long.
    virtual void MidiSysExData(const uint8* data, size_t length, bool last, uint32 timestamp) = 0;
    // The device closed the connection; nothing more will be received.
    virtual void MidiDeviceGone() {}
};

constexpr size_t kMidiSysExPiece = 256;

// An open MIDI port (an input or an output). Destroying it closes it.
class MidiPort {
public:
    enum class Direction { kInput, kOutput };

    virtual ~MidiPort() = default;

    // Opens the first listed device of that direction whose name equals name without regard
    // to case. An input calls receiver from its reader thread until Close; an output may have
    // a null receiver. Answers null and sets *error (when given) on failure.
    static std::unique_ptr<MidiPort> Open(const std::string& name, Direction direction, MidiReceiver* receiver,
                                          int32* error = nullptr);
    static std::unique_ptr<MidiPort> Open(const MidiDeviceInfo& device, Direction direction, MidiReceiver* receiver,
                                          int32* error = nullptr);

    // Sends raw MIDI bytes (whole messages). Answers 0 or an error code.
    virtual int32 Send(const uint8* data, size_t length) = 0;
    // Stops the reader thread and closes the port; after it returns the receiver is not called
    // again (when called from the receiver itself, the thread ends after the callback returns).
    virtual void Close() = 0;
    // False once closed or once the device went away.
    virtual bool IsConnected() const = 0;

    const std::string& Name() const { return name_; }
    Direction GetDirection() const { return direction_; }

protected:
    MidiPort(std::string name, Direction direction) : name_(std::move(name)), direction_(direction) {}

private:
    std::string name_;
    Direction direction_;
};

}  // namespace platform
