// The device side of a virtual MIDI device: listens on "<machine root>/midi/<name>" and talks
// to every program that connects. Used by the surface simulator and by tests.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class MidiDeviceServer {
public:
    // Bytes that a connected program sent; called on the server's thread.
    using ReceiveFunc = std::function<void(int connection, const uint8* data, size_t length)>;
    // A program connected (true) or went away (false); called on the server's thread.
    using ConnectFunc = std::function<void(int connection, bool connected)>;

    // Creates the socket "<MidiDeviceFolder()>/<name>" and starts serving it. A stale socket
    // file of that name (nobody listening) is replaced; a live one answers kMidiErrBusy.
    static std::unique_ptr<MidiDeviceServer> Create(const std::string& name, ReceiveFunc onReceive,
                                                    ConnectFunc onConnect = {}, int32* error = nullptr);

    virtual ~MidiDeviceServer() = default;

    // Sends bytes to every connected program (each gets all of them, in order). A program that
    // does not read and falls more than kMaxPending bytes behind is disconnected.
    virtual int32 Send(const uint8* data, size_t length) = 0;
    // Sends bytes to one connection; kMidiErrNoDevice when it is not connected.
    virtual int32 SendTo(int connection, const uint8* data, size_t length) = 0;
    // Disconnects every program, stops serving and removes the socket file.
    virtual void Close() = 0;

    virtual size_t ConnectionCount() const = 0;
    virtual std::filesystem::path SocketPath() const = 0;

    static constexpr size_t kMaxPending = 1 << 20;
};

}  // namespace platform
