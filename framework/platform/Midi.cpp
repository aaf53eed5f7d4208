/*
 * Joins the ALSA and virtual backends behind one listing and one way to open a port. Open by name
 * tries ALSA ports first and then virtual devices; both paths go through Open by device info,
 * which picks the backend. The ports are listed anew on each open by name, so the name is matched
 * against what is present at that moment. Failures come back as a null port with a code that
 * MidiErrorText turns into words.
 */
#include "platform/Midi.h"

#include "platform/MachineRoot.h"
#include "platform/MidiBackends.h"

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

std::string MidiErrorText(int32 error) {
    switch (error) {
        case kMidiNoError: return "No error.";
        case kMidiErrNoDevice: return "The MIDI device is not present.";
        case kMidiErrBadName: return "The name cannot name a MIDI device.";
        case kMidiErrNotOpen: return "The MIDI port is not open.";
        case kMidiErrGone: return "The MIDI device went away.";
        case kMidiErrBusy: return "The MIDI device is already in use.";
        case kMidiErrNoBackend: return "The MIDI system is not available on this machine.";
        case kMidiErrTimeout: return "The MIDI device did not take the data in time.";
        case kMidiErrNoData: return "There are no SysEx bytes to send.";
        default: break;
    }
    // Negative codes are -errno, so -2 is looked up as errno 2.
    if (error < 0) return std::string("MIDI system error: ") + std::strerror(-error);
    return "Unknown MIDI error " + std::to_string(error) + ".";
}

std::filesystem::path MidiDeviceFolder() {
    return MachineRoot() / "midi";
}

void midi_detail::WakeThread(int wakeFd) {
    const uint64_t one = 1;
    if (wakeFd >= 0) {
        // An eventfd takes exactly eight bytes and adds the value to its counter, which makes it
        // readable for a waiting poll. The result of the write is deliberately dropped.
        [[maybe_unused]] ssize_t w = ::write(wakeFd, &one, sizeof(one));
    }
}

void midi_detail::EndThread(std::thread& thread) {
    if (!thread.joinable()) return;
    // A thread cannot join itself, which would be the case when a port is closed from its own
    // callback; it is detached and ends after that callback returns.
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

// Accepts the port's name in any case, or its address: for client 20, port 0, "20:0" matches,
// while ":0" and "20:" are no addresses.
bool midi_detail::AlsaPortMatches(const MidiDeviceInfo& device, const std::string& name) {
    if (strcasecmp(device.name.c_str(), name.c_str()) == 0) return true;
    // "client:port", both decimal numbers.
    const size_t colon = name.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == name.size()) return false;
    auto number = [](std::string_view digits, int& out) {
        // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot
        // overflow.
        if (digits.size() > 9) return false;
        out = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        return true;
    };
    int client = 0, port = 0;
    const std::string_view text(name);
    return number(text.substr(0, colon), client) && number(text.substr(colon + 1), port) &&
           client == device.alsaClient && port == device.alsaPort;
}

namespace {

std::vector<MidiDeviceInfo> ListDevices(bool inputs) {
    std::vector<MidiDeviceInfo> devices = midi_detail::ListAlsaPorts(inputs);
    for (MidiDeviceInfo& device : midi_detail::ListVirtualDevices()) devices.push_back(std::move(device));
    return devices;
}

}  // namespace

std::vector<MidiDeviceInfo> ListMidiInputs() {
    return ListDevices(true);
}
std::vector<MidiDeviceInfo> ListMidiOutputs() {
    return ListDevices(false);
}

std::unique_ptr<MidiPort> MidiPort::Open(const std::string& name, Direction direction, MidiReceiver* receiver,
                                         int32* error) {
    // The first ALSA match decides: if it fails to open, its error is returned and no virtual
    // device is tried.
    for (const MidiDeviceInfo& device : midi_detail::ListAlsaPorts(direction == Direction::kInput)) {
        if (midi_detail::AlsaPortMatches(device, name)) return Open(device, direction, receiver, error);
    }
    // Virtual devices are tried by connecting, in listing order; no probe connections first.
    int32 result = kMidiErrNoDevice;
    for (const std::string& candidate : midi_detail::VirtualDeviceNames()) {
        if (strcasecmp(candidate.c_str(), name.c_str()) != 0) continue;
        MidiDeviceInfo device;
        device.name = candidate;
        device.backend = MidiBackend::kVirtual;
        // A failure does not end the search: another name that differs just in case may still
        // connect. If none does, result keeps the last error.
        if (std::unique_ptr<MidiPort> port = Open(device, direction, receiver, &result)) {
            if (error) *error = kMidiNoError;
            return port;
        }
    }
    if (error) *error = result;
    return nullptr;
}

std::unique_ptr<MidiPort> MidiPort::Open(const MidiDeviceInfo& device, Direction direction, MidiReceiver* receiver,
                                         int32* error) {
    if (device.backend == MidiBackend::kAlsa) return midi_detail::OpenAlsa(device, direction, receiver, error);
    return midi_detail::OpenVirtual(device, direction, receiver, error);
}

}  // namespace platform
