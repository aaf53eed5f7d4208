// A hostile stand-in for the surface, of the test's own: it serves the surface's virtual MIDI
// port, answers the program's mode query on every connection and, while asked, floods every
// connection the program listens on with valid LCD frames as fast as the program reads them
// (its writes wait for the reader, so nothing is dropped and the program never counts as
// gone; the connection the program asks on is its output, which reads to drop). Bytes given
// to Send go out on every connection after what was already on its way.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Midi.h"

namespace th::test {

using FrameBytes = std::vector<std::uint8_t>;

// A panel-text message (F0 00 00 66 14 12 position text F7) for unit in the surface's unit
// frame F0 4E unit ... F7, with the message's own F0 and F7 escaped (7E 01, 7E 02). The text
// keeps to printable ASCII, which needs no escape.
inline FrameBytes PanelTextFrame(int unit, int row, int col, const std::string& text) {
    FrameBytes f{0xF0, 0x4E, std::uint8_t(unit),          0x7E, 0x01, 0x00, 0x00, 0x66,
                 0x14, 0x12, std::uint8_t(row * 56 + col)};
    for (char c : text) f.push_back(std::uint8_t(c));
    f.insert(f.end(), {0x7E, 0x02, 0xF7});
    return f;
}

// The panel protocol's clear (F0 00 00 66 14 08 F7) in a frame of unit.
inline FrameBytes PanelClearFrame(int unit) {
    return {0xF0, 0x4E, std::uint8_t(unit), 0x7E, 0x01, 0x00, 0x00, 0x66, 0x14, 0x08, 0x7E, 0x02, 0xF7};
}

class FloodingSurface {
public:
    // Serves name in the machine root's MIDI folder; modeByte answers the mode query (2: the
    // panel protocol).
    explicit FloodingSurface(const std::string& name, std::uint8_t modeByte = 2) : mode_(modeByte) {
        // Rows 0 of the three units, 40 columns of changing texts: every frame a valid text.
        for (int i = 0; i < 3000; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "F%06d", i);
            const FrameBytes f = PanelTextFrame(i % 3, 0, (i * 7) % 40, text);
            chunk_.insert(chunk_.end(), f.begin(), f.end());
        }
        const std::filesystem::path folder = platform::MidiDeviceFolder();
        std::filesystem::create_directories(folder);
        path_ = folder / name;
        // Bound and listening under another name first: the program never finds the port's
        // name on a socket that does not listen yet.
        const std::filesystem::path temporary = folder / (".flood-" + std::to_string(getpid()));
        listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", temporary.c_str());
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 16) != 0 || std::rename(temporary.c_str(), path_.c_str()) != 0) {
            std::perror("FloodingSurface");
            if (listen_ >= 0) ::close(listen_);
            listen_ = -1;
            return;
        }
        acceptor_ = std::thread([this] { Accept(); });
    }

    ~FloodingSurface() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        for (auto& c : connections_) c->thread.join();
        for (auto& c : connections_) ::close(c->fd);
        if (listen_ >= 0) ::close(listen_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    FloodingSurface(const FloodingSurface&) = delete;
    FloodingSurface& operator=(const FloodingSurface&) = delete;

    bool Ok() const { return listen_ >= 0; }
    void Flood(bool on) { flooding_ = on; }
    // Queues bytes for every connection, after what is on its way to it.
    void Send(const FrameBytes& bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& c : connections_) c->out.insert(c->out.end(), bytes.begin(), bytes.end());
    }
    // Mode queries answered so far.
    int Queries() const { return queries_.load(); }
    // Bytes of flood frames the program has taken so far.
    std::uint64_t FloodBytes() const { return floodBytes_.load(); }

private:
    struct Connection {
        int fd = -1;
        FrameBytes out;       // under mutex_
        FrameBytes received;  // the connection thread's own
        bool asked = false;   // the program's output: it sends the mode query
        std::thread thread;
    };

    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            auto c = std::make_unique<Connection>();
            c->fd = fd;
            Connection* raw = c.get();
            c->thread = std::thread([this, raw] { Serve(*raw); });
            connections_.push_back(std::move(c));
        }
    }

    void Serve(Connection& c) {
        static const std::uint8_t kQuery[6] = {0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
        FrameBytes sending;
        size_t sent = 0;
        bool sendingFlood = false;
        std::uint8_t buffer[4096];
        while (!stop_) {
            if (sent == sending.size()) {
                sending.clear();
                sent = 0;
                std::lock_guard<std::mutex> lock(mutex_);
                if (!c.out.empty()) {
                    sending.swap(c.out);
                    sendingFlood = false;
                } else if (flooding_ && !c.asked) {
                    sending = chunk_;
                    sendingFlood = true;
                }
            }
            pollfd p{c.fd, short(POLLIN | (sending.empty() ? 0 : POLLOUT)), 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;  // the program left
                if (got > 0) {
                    c.received.insert(c.received.end(), buffer, buffer + got);
                    for (size_t i = 0; i + sizeof kQuery <= c.received.size(); ++i) {
                        if (std::memcmp(&c.received[i], kQuery, sizeof kQuery) != 0) continue;
                        const FrameBytes reply{0xF0, 0x4E, 0x00, 0x7F, mode_, 0x00, 0x00, 0x00, 0xF7};
                        // The reply goes to every connection, as the surface's does: the
                        // program asks on its output and listens on its input.
                        Send(reply);
                        c.asked = true;
                        ++queries_;
                        c.received.erase(c.received.begin(), c.received.begin() + long(i + sizeof kQuery));
                        i = size_t(-1);
                    }
                    if (c.received.size() > 4096) c.received.erase(c.received.begin(), c.received.end() - 8);
                }
            }
            if ((p.revents & POLLOUT) && sent < sending.size()) {
                const ssize_t n = ::send(c.fd, sending.data() + sent, sending.size() - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += size_t(n);
                    if (sendingFlood) floodBytes_ += std::uint64_t(n);
                } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    return;
                }
            }
        }
    }

    std::uint8_t mode_;
    FrameBytes chunk_;
    std::filesystem::path path_;
    int listen_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> flooding_{false};
    std::atomic<int> queries_{0};
    std::atomic<std::uint64_t> floodBytes_{0};
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> connections_;  // under mutex_
    std::thread acceptor_;
};

}  // namespace th::test
