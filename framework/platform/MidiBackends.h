// Internal to the MIDI layer: the two backends behind Midi.h.
#pragma once

#include "platform/Midi.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::midi_detail {

// Virtual devices (Unix-domain sockets in MidiDeviceFolder()).
std::vector<MidiDeviceInfo> ListVirtualDevices();
// The virtual device names (socket files, sorted) without trying to connect to them.
std::vector<std::string> VirtualDeviceNames();
std::unique_ptr<MidiPort> OpenVirtual(const MidiDeviceInfo& device, MidiPort::Direction direction,
                                      MidiReceiver* receiver, int32* error);

// ALSA sequencer ports.
std::vector<MidiDeviceInfo> ListAlsaPorts(bool inputs);
std::unique_ptr<MidiPort> OpenAlsa(const MidiDeviceInfo& device, MidiPort::Direction direction, MidiReceiver* receiver,
                                   int32* error);
// Whether name names the ALSA port: its port name (case ignored) or its "client:port"
// address as ALSA lists it ("20:0").
bool AlsaPortMatches(const MidiDeviceInfo& device, const std::string& name);

// Whether name can be a virtual device's file name.
bool ValidDeviceName(const std::string& name);

// A socket address for a path of any length: the path itself when it fits into sun_path,
// else "/proc/self/fd/<n>/<name>" through a descriptor of the folder, kept open as long as
// this object lives.
class UnixAddress {
public:
    explicit UnixAddress(const std::filesystem::path& path);
    ~UnixAddress();
    UnixAddress(const UnixAddress&) = delete;
    UnixAddress& operator=(const UnixAddress&) = delete;

    bool Valid() const { return valid_; }
    const sockaddr* Addr() const { return reinterpret_cast<const sockaddr*>(&addr_); }
    socklen_t Length() const { return length_; }

private:
    sockaddr_un addr_{};
    socklen_t length_ = 0;
    int dirFd_ = -1;
    bool valid_ = false;
};

// A connected, close-on-exec stream socket to path, or -errno.
int ConnectUnix(const std::filesystem::path& path, bool nonBlocking);

// Wakes a thread polling the eventfd wakeFd (nothing when wakeFd is -1).
void WakeThread(int wakeFd);
// Waits for a port's or server's thread to end; closed from that thread's own callback it is
// detached instead and ends when the callback returns.
void EndThread(std::thread& thread);

// The part of a port's link that both backends share: the thread's wake-up eventfd (closed
// with the link), the stop and connection flags, and the client's receiver, which gets
// messages until the link stops.
struct PortLink : MidiReceiver {
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<bool> connected{true};
    MidiReceiver* receiver = nullptr;

    ~PortLink() override {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    void MidiShortMessage(uint32 packed, uint32 timestamp) override {
        if (!stopping && receiver) receiver->MidiShortMessage(packed, timestamp);
    }
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32 timestamp) override {
        if (!stopping && receiver) receiver->MidiSysExData(data, length, last, timestamp);
    }
    void MidiDeviceGone() override {
        if (!stopping && receiver) receiver->MidiDeviceGone();
    }

    // Stops delivery, marks the link unconnected and wakes the reader thread.
    void Stop() {
        stopping = true;
        connected = false;
        WakeThread(wakeFd);
    }
};

// A port over a link, for both backends: the link's reader thread (when it has one), the lock
// that orders sends against closing, and closing itself.
template <class LinkT>
class LinkedPort : public MidiPort {
public:
    LinkedPort(const std::string& name, Direction direction, std::shared_ptr<LinkT> link, bool withReader)
        : MidiPort(name, direction), link_(std::move(link)) {
        if (withReader) thread_ = std::thread(&LinkT::Run, link_);
    }

    ~LinkedPort() override { Close(); }

    void Close() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return;
        closed_ = true;
        link_->Stop();
        EndThread(thread_);
    }

    bool IsConnected() const override { return !closed_ && link_->connected; }

protected:
    std::shared_ptr<LinkT> link_;
    std::thread thread_;
    std::mutex mutex_;  // held by sends and by Close
    std::atomic<bool> closed_{false};
};

}  // namespace platform::midi_detail
