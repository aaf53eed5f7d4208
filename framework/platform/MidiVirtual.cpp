// Virtual MIDI devices: Unix-domain stream sockets in "<machine root>/midi/".
#include "platform/Midi.h"
#include "platform/MidiBackends.h"
#include "platform/MidiParser.h"
#include "platform/MidiServer.h"
#include "platform/Time.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

namespace fs = std::filesystem;

namespace midi_detail {

bool ValidDeviceName(const std::string& name) {
    // Names beginning with "." are the servers' own temporary names.
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    // A slash would lead out of the device folder, and a NUL would cut the path short once it is
    // passed on as a C string.
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The length counts the terminating NUL, so the path must be shorter than sun_path, not equal to
// it. With Linux's 108 bytes, 107 characters still fit. An early return leaves valid_ false, which
// callers must check before using the address.
UnixAddress::UnixAddress(const fs::path& path) {
    addr_.sun_family = AF_UNIX;
    const std::string full = path.string();
    if (full.size() < sizeof(addr_.sun_path)) {
        std::memcpy(addr_.sun_path, full.c_str(), full.size() + 1);
        length_ = socklen_t(offsetof(sockaddr_un, sun_path) + full.size() + 1);
        valid_ = true;
        return;
    }
    // Too long for sun_path: reach the socket through a descriptor of its folder.
    dirFd_ = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0) return;
    // With the folder open as descriptor 7, the device "synth" becomes "/proc/self/fd/7/synth".
    // The system resolves this when the address is used, so the descriptor has to stay open until
    // then. A long file name can still be too much for sun_path, hence the second check.
    const std::string shortPath = "/proc/self/fd/" + std::to_string(dirFd_) + "/" + path.filename().string();
    if (shortPath.size() >= sizeof(addr_.sun_path)) return;
    std::memcpy(addr_.sun_path, shortPath.c_str(), shortPath.size() + 1);
    length_ = socklen_t(offsetof(sockaddr_un, sun_path) + shortPath.size() + 1);
    valid_ = true;
}

UnixAddress::~UnixAddress() {
    if (dirFd_ >= 0) ::close(dirFd_);
}

// The address object lives until the function returns, which keeps its folder descriptor open
// across connect.
int ConnectUnix(const fs::path& path, bool nonBlocking) {
    UnixAddress address(path);
    if (!address.Valid()) return -ENAMETOOLONG;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -errno;
    // On a non-blocking Unix socket EAGAIN means that the listener's queue is full, so something
    // does listen there. The descriptor is then returned although it is not connected, which is
    // enough for the callers that only probe and close it.
    if (::connect(fd, address.Addr(), address.Length()) != 0 && errno != EAGAIN && errno != EINPROGRESS) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return -err;
    }
    return fd;
}

std::vector<std::string> VirtualDeviceNames() {
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(MidiDeviceFolder(), ec);
    // A folder that is missing or unreadable gives an empty list, not an error.
    if (ec) return names;
    for (const fs::directory_entry& entry : it) {
        if (!entry.is_socket(ec)) continue;
        std::string name = entry.path().filename().string();
        if (ValidDeviceName(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each probe is a real connection, so a DeviceServer that is being listed may report a program
// that connects and leaves at once.
std::vector<MidiDeviceInfo> ListVirtualDevices() {
    std::vector<MidiDeviceInfo> devices;
    for (std::string& name : VirtualDeviceNames()) {
        // Listed only when something listens there; a stale socket file refuses.
        const int fd = ConnectUnix(MidiDeviceFolder() / name, true);
        if (fd < 0) continue;
        ::close(fd);
        MidiDeviceInfo info;
        // Moved only now, since the path for the probe was built from the name.
        info.name = std::move(name);
        info.backend = MidiBackend::kVirtual;
        devices.push_back(std::move(info));
    }
    return devices;
}

namespace {

// What the reader thread and the port share; the thread keeps it alive until it ends, so a
// port closed (or destroyed) from its own callback is safe.
struct Link : PortLink {
    int fd = -1;
    // The parser delivers to the link itself, whose inherited methods pass messages on to the
    // client's receiver only while the link is not stopping.
    MidiStreamParser parser{this};

    // The port and the reader thread each hold a share of the link, so the socket is closed only
    // after both have let go and never under a running poll.
    ~Link() override {
        if (fd >= 0) ::close(fd);
    }

    // Waits without a time limit; PortLink::Stop ends the wait through wakeFd. The eventfd is not
    // read here, because its first signal ends the loop.
    static void Run(std::shared_ptr<Link> link) {
        uint8 buffer[4096];
        while (!link->stopping) {
            pollfd fds[2] = {{link->fd, POLLIN, 0}, {link->wakeFd, POLLIN, 0}};
            const int n = ::poll(fds, 2, -1);
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            // Checked before the socket is read, so bytes that arrive together with a stop are not
            // delivered.
            if (link->stopping || (fds[1].revents & POLLIN)) break;
            if (fds[0].revents == 0) continue;
            // Hang-ups and socket errors also come here: recv first hands out the bytes still
            // waiting, then answers 0 or the error.
            const ssize_t got = ::recv(link->fd, buffer, sizeof(buffer), 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) {
                // Cleared before the callbacks, so that a receiver asking the port from inside
                // them already finds it unconnected. Finish comes before MidiDeviceGone, so a
                // SysEx message in progress is ended before the device is reported gone.
                link->connected = false;
                link->parser.Finish(TickCount());
                link->MidiDeviceGone();
                return;
            }
            link->parser.Feed(buffer, size_t(got), TickCount());
        }
    }
};

// The reader thread is started for either direction, so an output port also notices when the
// device goes away.
class VirtualPort : public LinkedPort<Link> {
public:
    VirtualPort(const std::string& name, Direction direction, std::shared_ptr<Link> link)
        : LinkedPort(name, direction, std::move(link), true) {}

    // Holds mutex_ for the whole transfer, so Close waits for a running send and messages from
    // several threads do not mix.
    int32 Send(const uint8* data, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return kMidiErrNotOpen;
        if (!link_->connected) return kMidiErrGone;
        size_t done = 0;
        while (done < length) {
            // A stream socket may take only part of the data: if 4096 of 5000 bytes go, the next
            // round sends the remaining 904. MSG_NOSIGNAL turns a vanished peer into EPIPE in
            // place of a SIGPIPE, which by default ends the process.
            const ssize_t n = ::send(link_->fd, data + done, length - done, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR) continue;
                // The send timeout set in OpenVirtual ran out. Bytes taken in earlier rounds stay
                // sent.
                if (errno == EAGAIN || errno == EWOULDBLOCK) return kMidiErrTimeout;
                if (errno == EPIPE || errno == ECONNRESET) {
                    link_->connected = false;
                    return kMidiErrGone;
                }
                return -errno;
            }
            done += size_t(n);
        }
        return kMidiNoError;
    }
};

}  // namespace

std::unique_ptr<MidiPort> OpenVirtual(const MidiDeviceInfo& device, MidiPort::Direction direction,
                                      MidiReceiver* receiver, int32* error) {
    auto fail = [&](int32 code) -> std::unique_ptr<MidiPort> {
        if (error) *error = code;
        return nullptr;
    };
    if (!ValidDeviceName(device.name)) return fail(kMidiErrBadName);
    const int fd = ConnectUnix(MidiDeviceFolder() / device.name, false);
    // No socket file, or one that nobody listens on, both mean that the device is absent; other
    // errors are passed on as negative errno values.
    if (fd < 0) return fail(fd == -ENOENT || fd == -ECONNREFUSED ? kMidiErrNoDevice : fd);
    // A device that stops reading must not hang the sender for ever.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    auto link = std::make_shared<Link>();
    link->fd = fd;
    link->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The link already owns the socket, so returning here closes it.
    if (link->wakeFd < 0) return fail(-errno);
    // Set before the port is built, because the port's constructor starts the thread that uses it.
    link->receiver = receiver;
    if (error) *error = kMidiNoError;
    return std::make_unique<VirtualPort>(device.name, direction, std::move(link));
}

}  // namespace midi_detail

// ---------------------------------------------------------------------------------------------
// The device side.

namespace {

// Keeps the hidden socket names of several servers in one process apart: process 4242 makes
// ".4242-1", then ".4242-2". ValidDeviceName refuses such names, so listings pass over them.
std::atomic<unsigned> g_serverCounter{0};

// One thread, in Run, accepts programs, reads from them and writes what could not go out at once.
// Send and SendTo may be called from other threads: under mutex_ they write directly and leave the
// rest in the client's pending bytes. While the server runs, only Run closes and erases clients;
// other code just sets drop. That keeps the descriptors in its poll list valid.
class DeviceServer : public MidiDeviceServer {
public:
    DeviceServer(fs::path path, int listenFd, int wakeFd, ReceiveFunc onReceive, ConnectFunc onConnect)
        : path_(std::move(path)),
          listenFd_(listenFd),
          wakeFd_(wakeFd),
          onReceive_(std::move(onReceive)),
          onConnect_(std::move(onConnect)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) == 0) inode_ = st.st_ino;
        // Started last, since Run uses the other members at once.
        thread_ = std::thread([this] { Run(); });
    }

    ~DeviceServer() override { Close(); }

    // Answers kMidiNoError even when no program is connected or one is dropped on the way. The
    // wake-up makes Run rebuild its poll list, so that it sees new pending bytes and dropped
    // clients.
    int32 Send(const uint8* data, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [id, client] : clients_) Queue(client, data, length);
        Wake();
        return kMidiNoError;
    }

    int32 SendTo(int connection, const uint8* data, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = clients_.find(connection);
        // A client marked for dropping counts as gone, though Run has yet to erase it.
        if (it == clients_.end() || it->second.drop) return kMidiErrNoDevice;
        Queue(it->second, data, length);
        Wake();
        return kMidiNoError;
    }

    void Close() override {
        {
            // The flag lets just one call do the work. The lock is released again before the
            // thread is waited for, because Run takes the same mutex and the two would otherwise
            // block each other.
            std::lock_guard<std::mutex> lock(mutex_);
            if (closed_) return;
            closed_ = true;
        }
        Wake();
        midi_detail::EndThread(thread_);
        std::lock_guard<std::mutex> lock(mutex_);
        // Programs still connected are closed here without an onConnect_ call.
        for (auto& [id, client] : clients_) ::close(client.fd);
        clients_.clear();
        // Remove the socket file only while it is still the one this server made.
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == inode_) ::unlink(path_.c_str());
        if (listenFd_ >= 0) ::close(listenFd_);
        if (wakeFd_ >= 0) ::close(wakeFd_);
        listenFd_ = wakeFd_ = -1;
    }

    size_t ConnectionCount() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        size_t n = 0;
        for (const auto& [id, client] : clients_) n += client.drop ? 0 : 1;
        return n;
    }

    fs::path SocketPath() const override { return path_; }

private:
    struct Client {
        int fd = -1;
        // Bytes accepted by Send or SendTo that the socket had no room for, oldest first.
        std::string pending;
        // Set on a send or receive failure, or on too large a backlog; Run closes the client on
        // its next round and reports it.
        bool drop = false;
    };

    void Wake() { midi_detail::WakeThread(wakeFd_); }

    // Called with mutex_ held: write what goes at once, keep the rest for the thread.
    void Queue(Client& client, const uint8* data, size_t length) {
        if (client.drop || length == 0) return;
        size_t done = 0;
        // Written directly only when nothing is waiting; otherwise new bytes would overtake older
        // ones.
        if (client.pending.empty()) {
            while (done < length) {
                const ssize_t n = ::send(client.fd, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if (errno != EAGAIN && errno != EWOULDBLOCK) client.drop = true;
                    break;
                }
                done += size_t(n);
            }
        }
        if (client.drop || done == length) return;
        // The limit is 1048576 bytes: with 1048000 waiting and 1000 more to keep, the client is
        // dropped. A backlog of exactly the limit is still allowed.
        if (client.pending.size() + (length - done) > kMaxPending) {
            client.drop = true;  // it stopped reading
            return;
        }
        client.pending.append(reinterpret_cast<const char*>(data + done), length - done);
    }

    void Run() {
        std::vector<pollfd> fds;
        std::vector<int> ids;
        std::vector<uint8> buffer(4096);
        for (;;) {
            std::vector<int> gone;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (closed_) return;
                // ids runs parallel to fds. The first two slots are the listening socket and the
                // eventfd, which have no connection number.
                fds.assign({{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}});
                ids.assign({-1, -1});
                for (auto it = clients_.begin(); it != clients_.end();) {
                    if (it->second.drop) {
                        ::close(it->second.fd);
                        gone.push_back(it->first);
                        it = clients_.erase(it);
                        continue;
                    }
                    // POLLOUT is asked for only while bytes wait; an idle socket is nearly always
                    // writable, and poll would return at once over and over.
                    fds.push_back({it->second.fd, short(POLLIN | (it->second.pending.empty() ? 0 : POLLOUT)), 0});
                    ids.push_back(it->first);
                    ++it;
                }
            }
            // Callbacks run without mutex_, so they may call Send, SendTo or ConnectionCount,
            // which lock it.
            for (int id : gone)
                if (onConnect_) onConnect_(id, false);
            // A callback may have closed the server or queued more bytes, so the list is built
            // anew before polling.
            if (!gone.empty()) continue;

            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents & POLLIN) {
                uint64_t value;
                // Reading resets the eventfd's counter; left as it is, it would make each
                // following poll return immediately.
                [[maybe_unused]] ssize_t r = ::read(wakeFd_, &value, sizeof(value));
            }
            if (fds[0].revents & POLLIN) {
                // Takes one program per round. Others stay in the listen queue, and poll reports
                // them again.
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd >= 0) {
                    int id;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        if (closed_) {
                            ::close(fd);
                            return;
                        }
                        // Numbers start at 1 and are not used again, so a late SendTo to a
                        // departed program cannot reach a newer one.
                        id = ++lastId_;
                        clients_[id].fd = fd;
                    }
                    if (onConnect_) onConnect_(id, true);
                }
            }
            // A program accepted in this round is not in fds yet and gets its turn in the next
            // one.
            for (size_t i = 2; i < fds.size(); ++i) {
                const int id = ids[i];
                if (fds[i].revents & POLLOUT) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    auto it = clients_.find(id);
                    if (it != clients_.end()) {
                        Client& client = it->second;
                        const ssize_t n = ::send(client.fd, client.pending.data(), client.pending.size(),
                                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                        if (n > 0)
                            client.pending.erase(0, size_t(n));
                        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                            client.drop = true;
                    }
                }
                // A callback in this round may have called Close, which closes the descriptors
                // listed in fds, so the loop must not read from them any more.
                if (closed_) return;
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    const ssize_t got = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
                    if (got > 0) {
                        if (onReceive_) onReceive_(id, buffer.data(), size_t(got));
                    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                        // Only marked here; the next round closes the socket and calls onConnect_
                        // with false.
                        std::lock_guard<std::mutex> lock(mutex_);
                        auto it = clients_.find(id);
                        if (it != clients_.end()) it->second.drop = true;
                    }
                }
            }
        }
    }

    fs::path path_;
    // Tells this server's socket file from another one later put at the same path.
    ino_t inode_ = 0;
    int listenFd_;
    int wakeFd_;
    ReceiveFunc onReceive_;
    ConnectFunc onConnect_;
    // Guards clients_ with their pending bytes, and lastId_.
    mutable std::mutex mutex_;
    std::map<int, Client> clients_;
    int lastId_ = 0;
    // Atomic because Run also reads it without holding mutex_.
    std::atomic<bool> closed_{false};
    std::thread thread_;
};

}  // namespace

std::unique_ptr<MidiDeviceServer> MidiDeviceServer::Create(const std::string& name, ReceiveFunc onReceive,
                                                           ConnectFunc onConnect, int32* error) {
    auto fail = [&](int32 code) -> std::unique_ptr<MidiDeviceServer> {
        if (error) *error = code;
        return nullptr;
    };
    if (!midi_detail::ValidDeviceName(name)) return fail(kMidiErrBadName);
    const fs::path folder = MidiDeviceFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / name;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        // Something other than a socket under that name is left alone and reported as busy.
        if (!S_ISSOCK(st.st_mode)) return fail(kMidiErrBusy);
        const int probe = midi_detail::ConnectUnix(path, true);
        if (probe >= 0) {
            ::close(probe);
            return fail(kMidiErrBusy);
        }
        ::unlink(path.c_str());  // stale: nobody listens
    }

    // Bound and listening under a hidden name first, then renamed: a program never finds the
    // device's name on a socket that does not listen yet.
    const fs::path temporary = folder / ("." + std::to_string(::getpid()) + "-" + std::to_string(++g_serverCounter));
    // Has to outlive bind, as a long path is reached through the descriptor it holds.
    midi_detail::UnixAddress address(temporary);
    if (!address.Valid()) return fail(-ENAMETOOLONG);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(-errno);
    if (::bind(fd, address.Addr(), address.Length()) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(-err);
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The order matters: listen comes before rename, and rename replaces the name in one step. On
    // failure both descriptors and the hidden file are removed.
    if (::listen(fd, 16) != 0 || wakeFd < 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::close(fd);
        if (wakeFd >= 0) ::close(wakeFd);
        ::unlink(temporary.c_str());
        return fail(-err);
    }
    if (error) *error = kMidiNoError;
    // The server takes over both descriptors. It gets the final path, since its constructor reads
    // the inode from there.
    return std::make_unique<DeviceServer>(path, fd, wakeFd, std::move(onReceive), std::move(onConnect));
}

}  // namespace platform
