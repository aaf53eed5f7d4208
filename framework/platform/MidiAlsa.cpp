// MIDI through the ALSA sequencer, used only where "/dev/snd/seq" exists.
#include "platform/Midi.h"
#include "platform/MidiBackends.h"
#include "platform/MidiParser.h"
#include "platform/Time.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

const char kSequencerDevice[] = "/dev/snd/seq";

// Opens a sequencer handle, or null (without letting ALSA print anything) when there is none.
snd_seq_t* OpenSequencer(int streams, int32* error) {
    // Checked before the library is called, so a machine without a sequencer gets
    // kMidiErrNoBackend rather than an ALSA error.
    if (::access(kSequencerDevice, F_OK) != 0) {
        if (error) *error = kMidiErrNoBackend;
        return nullptr;
    }
    snd_seq_t* seq = nullptr;
    const int err = snd_seq_open(&seq, "default", streams, 0);
    if (err < 0 || !seq) {
        // ALSA reports errors as negative errno values, which already is the form of this layer's
        // system errors.
        if (error) *error = err < 0 ? int32(err) : kMidiErrNoBackend;
        return nullptr;
    }
    snd_seq_set_client_name(seq, "Tarnholt MIDI");
    return seq;
}

}  // namespace

bool AlsaMidiAvailable() {
    snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX, nullptr);
    if (!seq) return false;
    snd_seq_close(seq);
    return true;
}

namespace midi_detail {

// Walks the sequencer's clients and each client's ports over a short-lived handle. Without a
// sequencer the list is empty.
std::vector<MidiDeviceInfo> ListAlsaPorts(bool inputs) {
    std::vector<MidiDeviceInfo> devices;
    snd_seq_t* seq = OpenSequencer(SND_SEQ_OPEN_DUPLEX, nullptr);
    if (!seq) return devices;
    const int self = snd_seq_client_id(seq);
    // Capabilities are seen from the other side: a port this program can read from is an input
    // here. Both bits are needed, since opening a device subscribes to it.
    const unsigned int need = inputs ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                     : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The queries return the next number after the one set, so -1 starts the walk at the first
    // client, and likewise at the first port below.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        // Leaves out the handle opened above and the system client, whose ports carry timer events
        // and announcements rather than a device's MIDI.
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if ((snd_seq_port_info_get_capability(port) & need) != need) continue;
            if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
            MidiDeviceInfo info;
            const char* name = snd_seq_port_info_get_name(port);
            info.name = name ? name : "";
            if (info.name.empty()) continue;
            info.backend = MidiBackend::kAlsa;
            info.alsaClient = id;
            info.alsaPort = snd_seq_port_info_get_port(port);
            devices.push_back(std::move(info));
        }
    }
    snd_seq_close(seq);
    return devices;
}

namespace {

// The state of one open port. The reader holds it through a shared_ptr of its own, so the
// sequencer handle is not closed while Run still uses it, even if the port object is gone.
struct AlsaLink : PortLink {
    snd_seq_t* seq = nullptr;
    int port = -1;
    int peerClient = -1;
    int peerPort = -1;
    MidiStreamParser parser{this};

    ~AlsaLink() override {
        if (seq) snd_seq_close(seq);
    }

    // The reader loop: waits for sequencer events or a wake-up, turns events back into MIDI bytes
    // and feeds them to the parser. It ends on a stop request, a poll error or the peer's
    // departure.
    static void Run(std::shared_ptr<AlsaLink> link) {
        snd_midi_event_t* decoder = nullptr;
        if (snd_midi_event_new(256, &decoder) < 0) return;
        // Turns running status off, so each decoded message begins with its status byte.
        snd_midi_event_no_status(decoder, 1);
        const int count = snd_seq_poll_descriptors_count(link->seq, POLLIN);
        // One slot more than ALSA needs; the last one holds the wake descriptor, which lets a poll
        // without a timeout be interrupted.
        std::vector<pollfd> fds(size_t(count > 0 ? count : 0) + 1);
        snd_seq_poll_descriptors(link->seq, fds.data(), unsigned(count), POLLIN);
        fds.back() = {link->wakeFd, POLLIN, 0};
        unsigned char bytes[256];
        while (!link->stopping) {
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (link->stopping || (fds.back().revents & POLLIN)) break;
            snd_seq_event_t* ev = nullptr;
            // The handle is non-blocking, so this call returns a negative value when no event is
            // waiting, and control goes back to poll.
            while (!link->stopping && snd_seq_event_input(link->seq, &ev) >= 0 && ev) {
                const uint32 now = TickCount();
                // Announcements cover the whole system, so they are compared with the peer. With
                // peer 128:0, the exit of port 128:1 is ignored, while the exit of client 128 ends
                // the connection whatever the port.
                if ((ev->type == SND_SEQ_EVENT_PORT_EXIT || ev->type == SND_SEQ_EVENT_CLIENT_EXIT) &&
                    ev->data.addr.client == link->peerClient &&
                    (ev->type == SND_SEQ_EVENT_CLIENT_EXIT || ev->data.addr.port == link->peerPort)) {
                    link->connected = false;
                    // The parser is finished before the receiver hears that the device is gone,
                    // because no data may follow that call.
                    link->parser.Finish(now);
                    link->MidiDeviceGone();
                    snd_midi_event_free(decoder);
                    return;
                }
                // SysEx events point to data of variable length, so they go straight to the parser
                // and are not bound by the 256-byte buffer.
                if (ev->type == SND_SEQ_EVENT_SYSEX) {
                    link->parser.Feed(static_cast<const uint8*>(ev->data.ext.ptr), ev->data.ext.len, now);
                } else {
                    // Events with no MIDI form, such as other clients' announcements, give no
                    // positive length and are dropped.
                    const long n = snd_midi_event_decode(decoder, bytes, sizeof(bytes), ev);
                    if (n > 0) link->parser.Feed(bytes, size_t(n), now);
                }
                // With 0 this looks just at the library's own buffer; once that is empty, poll
                // does the waiting.
                if (snd_seq_event_input_pending(link->seq, 0) <= 0) break;
            }
        }
        snd_midi_event_free(decoder);
    }
};

class AlsaPort : public LinkedPort<AlsaLink> {
public:
    AlsaPort(const std::string& name, Direction direction, std::shared_ptr<AlsaLink> link)
        : LinkedPort(name, direction, std::move(link), direction == Direction::kInput) {}

    // Encodes the bytes into sequencer events and sends each as soon as it is complete. The lock
    // is held throughout, so two calls cannot mix their bytes.
    int32 Send(const uint8* data, size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (closed_) return kMidiErrNotOpen;
        if (GetDirection() != Direction::kOutput) return kMidiErrNotOpen;
        if (!data || length == 0) return kMidiNoError;
        // The encoder's buffer is sized so that the whole input fits even if it is a single SysEx
        // message.
        snd_midi_event_t* encoder = nullptr;
        if (snd_midi_event_new(length + 1, &encoder) < 0) return -ENOMEM;
        int32 result = kMidiNoError;
        for (size_t i = 0; i < length; ++i) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            // The encoder answers 1 when a byte completes an event: for 90 3C 40 that is the third
            // byte. A message left incomplete at the end is not sent.
            if (snd_midi_event_encode_byte(encoder, data[i], &ev) != 1) continue;
            snd_seq_ev_set_source(&ev, link_->port);
            // Addressed to the port's subscribers, which is the connection OpenAlsa made, and
            // delivered at once without a queue.
            snd_seq_ev_set_subs(&ev);
            snd_seq_ev_set_direct(&ev);
            const int err = snd_seq_event_output_direct(link_->seq, &ev);
            // The first error stops the sending; events before it have already gone out.
            if (err < 0) {
                result = err;
                break;
            }
        }
        snd_midi_event_free(encoder);
        return result;
    }
};

}  // namespace

// Opens a handle, creates a port of its own and subscribes it to or from the device. On each
// failure the link's destructor closes the handle, which also removes the port.
std::unique_ptr<MidiPort> OpenAlsa(const MidiDeviceInfo& device, MidiPort::Direction direction, MidiReceiver* receiver,
                                   int32* error) {
    auto fail = [&](int32 code) -> std::unique_ptr<MidiPort> {
        if (error) *error = code;
        return nullptr;
    };
    const bool input = direction == MidiPort::Direction::kInput;
    auto link = std::make_shared<AlsaLink>();
    int32 openError = kMidiNoError;
    link->seq = OpenSequencer(input ? SND_SEQ_OPEN_INPUT : SND_SEQ_OPEN_OUTPUT, &openError);
    if (!link->seq) return fail(openError);
    link->peerClient = device.alsaClient;
    link->peerPort = device.alsaPort;
    link->receiver = receiver;
    // The mirror image of the listing: to receive, this port must be writable by others, and to
    // send it must be readable.
    const unsigned int caps = input ? (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)
                                    : (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ);
    link->port = snd_seq_create_simple_port(link->seq, input ? "in" : "out", caps,
                                            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (link->port < 0) return fail(link->port);
    const int err = input ? snd_seq_connect_from(link->seq, link->port, device.alsaClient, device.alsaPort)
                          : snd_seq_connect_to(link->seq, link->port, device.alsaClient, device.alsaPort);
    // The device may have left since it was listed, so these two errors are reported as a missing
    // device.
    if (err < 0) return fail(err == -ENOENT || err == -EINVAL ? kMidiErrNoDevice : err);
    if (input) {
        // Announcements tell when the device goes away.
        snd_seq_connect_from(link->seq, link->port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // Run depends on this: its inner loop reads until no event is left, and a blocking handle
        // would hang there, out of reach of the wake descriptor.
        snd_seq_nonblock(link->seq, 1);
        link->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (link->wakeFd < 0) return fail(-errno);
    }
    if (error) *error = kMidiNoError;
    return std::make_unique<AlsaPort>(device.name, direction, std::move(link));
}

}  // namespace midi_detail

}  // namespace platform
