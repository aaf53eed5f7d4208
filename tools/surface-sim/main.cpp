// surface-sim: stands in for the ZR-5150 control surface. Serves a virtual MIDI device in the
// machine root, answers the surface's mode query with a chosen mode and plays LCD texts for
// the surface's units from a small scenario, wrapped in the surface's unit frames.
#include "SurfaceProtocol.h"

#include "platform/Midi.h"
#include "platform/MidiParser.h"
#include "platform/MidiServer.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Plays a list of LCD steps to a virtual MIDI device once a client has sent the mode query.
// Command-line options and scenario files fill one step list in the order given, then main creates
// the server with callbacks that feed each connection's bytes into its own Connection. A
// recognised query goes back through onQuery, which sends the reply and sets the flag main waits
// for. Main then turns steps into protocol messages, wraps them in unit frames and sends them. The
// stop flag, current mode and asked flag are atomics because they are shared with the signal
// handler or the server's callbacks.
const char kUsage[] =
    "usage: surface-sim [options]\n"
    "Serves a virtual MIDI device that answers the surface's mode query and plays LCD texts.\n"
    "\n"
    "  --root DIR          machine root (default: $TARNHOLT_ROOT or ~/.local/share/tarnholt/machine)\n"
    "  --name NAME         device name (default \"USB Audio Device [6]\")\n"
    "  --mode M            mode byte of the reply, 0 to 127 (default 2: panel texts)\n"
    "  --protocol P        LCD protocol of the texts: zone, panel or auto (default auto:\n"
    "                      zone when the mode byte is 1, else panel)\n"
    "  --text U:R:C:TEXT   LCD text for unit U (0-2) at row R, column C (repeatable)\n"
    "  --clear U           clear unit U's LCD (panel protocol; repeatable)\n"
    "  --scenario FILE     steps, one per line:  text U R C TEXT | clear U | wait MS |\n"
    "                      mode M | protocol zone|panel   ('#' starts a comment)\n"
    "  --interval MS       pause between steps (default 100)\n"
    "  --max-frame N       largest unit frame in bytes (default 256)\n"
    "  --loop              play the scenario again and again\n"
    "  --once              quit after the scenario has been played once\n"
    "  --with-parent       quit when the program that started it ends\n"
    "  --help              this text\n"
    "\n"
    "The scenario starts once a program has asked for the mode. Stop with Ctrl+C.\n";

// Text steps use unit, row, col and text; clear steps use unit; the other kinds use only value.
// Step{} yields kText with zeros, so code building another kind must set kind itself.
struct Step {
    enum Kind { kText, kClear, kWait, kMode, kProtocol } kind;
    int unit = 0;
    int row = 0;
    int col = 0;
    int value = 0;  // wait ms, mode byte, protocol (1 zone, 0 panel, -1 auto)
    std::string text;
};

std::atomic<bool> g_stop{false};

// Does nothing but store the flag, as little else is allowed in a signal handler; the loops in
// main and sleepMs poll it.
void OnSignal(int) {
    g_stop = true;
}

// Leaves *out untouched on failure, so a caller's default survives. The range is checked on the
// long before the cast to int, and strtol saturates on overflow, so huge numbers are rejected too.
bool ParseInt(const std::string& s, int lo, int hi, int* out) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The empty test is needed because strtol on "" returns 0 with end at the terminator, which
    // would pass as 0. A tail such as the x in "12x" fails on *end.
    if (s.empty() || *end || v < lo || v > hi) return false;
    *out = int(v);
    return true;
}

// Stores -1 for auto instead of settling it here, because the choice depends on the mode at the
// time a text is played.
bool ParseProtocol(const std::string& s, int* out) {
    if (s == "zone")
        *out = 1;
    else if (s == "panel")
        *out = 0;
    else if (s == "auto")
        *out = -1;
    else
        return false;
    return true;
}

// "U:R:C:TEXT" (the text may hold further colons).
bool ParseTextArg(const std::string& arg, Step* step) {
    // A missing colon carries npos through to c, so the single test below covers all three. For
    // "1:0:5:A:B" the colons are at 1, 3 and 5, giving unit 1, row 0, column 5 and text "A:B".
    size_t a = arg.find(':'), b = a == std::string::npos ? a : arg.find(':', a + 1),
           c = b == std::string::npos ? b : arg.find(':', b + 1);
    if (c == std::string::npos) return false;
    step->kind = Step::kText;
    step->text = arg.substr(c + 1);
    return ParseInt(arg.substr(0, a), 0, 2, &step->unit) && ParseInt(arg.substr(a + 1, b - a - 1), 0, 1, &step->row) &&
           ParseInt(arg.substr(b + 1, c - b - 1), 0, 111, &step->col);
}

// Appends to steps, so several files and options can be combined. It stops at the first bad line,
// leaving the steps read before it in the list.
bool LoadScenario(const std::string& path, std::vector<Step>* steps) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "surface-sim: cannot read %s\n", path.c_str());
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string word;
        // Blank lines are skipped, and # counts as a comment only at the start of a line's first
        // word; later on it belongs to the text.
        if (!(words >> word) || word[0] == '#') continue;
        Step step{};
        std::string a, b, c;
        bool ok = false;
        if (word == "text" && (words >> a >> b >> c)) {
            step.kind = Step::kText;
            ok = ParseInt(a, 0, 2, &step.unit) && ParseInt(b, 0, 1, &step.row) && ParseInt(c, 0, 111, &step.col);
            std::getline(words, step.text);
            // Extraction of the column stops before the separating space, so exactly one is
            // removed. Further spaces are kept: "text 0 1 5  Hi" shows " Hi".
            if (!step.text.empty() && step.text[0] == ' ') step.text.erase(0, 1);
        } else if (word == "clear" && (words >> a)) {
            step.kind = Step::kClear;
            ok = ParseInt(a, 0, 2, &step.unit);
        } else if (word == "wait" && (words >> a)) {
            step.kind = Step::kWait;
            ok = ParseInt(a, 0, 600000, &step.value);
        } else if (word == "mode" && (words >> a)) {
            step.kind = Step::kMode;
            ok = ParseInt(a, 0, 127, &step.value);
        } else if (word == "protocol" && (words >> a)) {
            step.kind = Step::kProtocol;
            ok = ParseProtocol(a, &step.value);
        }
        if (!ok) {
            std::fprintf(stderr, "surface-sim: %s:%d: cannot read \"%s\"\n", path.c_str(), number, line.c_str());
            return false;
        }
        steps->push_back(step);
    }
    return true;
}

// Collects the SysEx messages that one connection sends (bounded) and answers mode queries.
class Connection : public platform::MidiReceiver {
public:
    Connection(int id, std::function<void(int)> onQuery) : id_(id), onQuery_(std::move(onQuery)) {}
    void Feed(const uint8* data, size_t length) { parser_.Feed(data, length, 0); }

    void MidiShortMessage(uint32, uint32) override {}
    void MidiSysExData(const uint8* data, size_t length, bool last, uint32) override {
        // A message can arrive in several chunks, so they are joined until last is set. A chunk
        // that would pass the limit is dropped whole, and overflow_ stays set until the end so
        // that the remaining pieces cannot be taken for a query.
        if (message_.size() + length <= kMaxMessage)
            message_.insert(message_.end(), data, data + length);
        else
            overflow_ = true;
        if (!last) return;
        if (!overflow_ && surfacesim::IsModeQuery(message_.data(), message_.size())) onQuery_(id_);
        message_.clear();
        overflow_ = false;
    }

private:
    static constexpr size_t kMaxMessage = 4096;
    int id_;
    std::function<void(int)> onQuery_;
    platform::MidiStreamParser parser_{this};
    std::vector<uint8> message_;
    bool overflow_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string name = "USB Audio Device [6]";
    int mode = 2;
    int protocol = -1;
    int interval = 100;
    int maxFrame = 256;
    bool loop = false, once = false, withParent = false;
    // Recorded at startup for --with-parent: when the parent ends, the system gives this process a
    // new parent and getppid() no longer matches.
    const pid_t parent = getppid();
    std::vector<Step> steps;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the option's value so that the loop does not read it as an option; it
        // fails when the option is the last argument.
        auto value = [&](std::string* out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--root") {
            // Replaces an inherited value, and has to happen before the server is created further
            // down.
            ok = value(&v) && setenv("TARNHOLT_ROOT", v.c_str(), 1) == 0;
        } else if (arg == "--name") {
            ok = value(&name);
        } else if (arg == "--mode") {
            ok = value(&v) && ParseInt(v, 0, 127, &mode);
        } else if (arg == "--protocol") {
            ok = value(&v) && ParseProtocol(v, &protocol);
        } else if (arg == "--text") {
            Step step{};
            ok = value(&v) && ParseTextArg(v, &step);
            if (ok) steps.push_back(step);
        } else if (arg == "--clear") {
            Step step{};
            step.kind = Step::kClear;
            ok = value(&v) && ParseInt(v, 0, 2, &step.unit);
            if (ok) steps.push_back(step);
        } else if (arg == "--scenario") {
            ok = value(&v) && LoadScenario(v, &steps);
        } else if (arg == "--interval") {
            ok = value(&v) && ParseInt(v, 0, 600000, &interval);
        } else if (arg == "--max-frame") {
            ok = value(&v) && ParseInt(v, 6, 65536, &maxFrame);
        } else if (arg == "--loop") {
            loop = true;
        } else if (arg == "--once") {
            once = true;
        } else if (arg == "--with-parent") {
            withParent = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "surface-sim: bad argument \"%s\"\n\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Without this, writing to a socket whose client has gone could end the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::atomic<int> currentMode{mode};
    std::atomic<bool> asked{false};
    std::mutex connectionsMutex;
    std::map<int, std::unique_ptr<Connection>> connections;
    // The server's thread may take a query before Create has returned the server: such a
    // reply waits until the server is known and then goes out first.
    std::mutex serverMutex;
    platform::MidiDeviceServer* serverPtr = nullptr;
    int pendingReplies = 0;

    auto onQuery = [&](int id) {
        const surfacesim::Bytes reply = surfacesim::ModeReply(uint8(currentMode.load()));
        // Like everything the device sends, the reply goes to every connection: a program
        // may ask on its output's connection and listen on its input's.
        {
            // Runs inside the data callback with connectionsMutex already held, so the lock order
            // is connectionsMutex, then serverMutex. Main takes serverMutex alone; keep it that
            // way to avoid a deadlock.
            std::lock_guard<std::mutex> lock(serverMutex);
            if (serverPtr)
                serverPtr->Send(reply.data(), reply.size());
            else
                ++pendingReplies;
        }
        std::printf("surface-sim: mode query from connection %d, answered mode byte %d\n", id, currentMode.load());
        std::fflush(stdout);
        // Set after the reply has been sent or counted as pending, so the first scenario text
        // cannot overtake the answer to the first query.
        asked = true;
    };
    int32 error = 0;
    // Declared after the mutexes, map and flags that its callbacks capture by reference, so it is
    // destroyed before them.
    auto server = platform::MidiDeviceServer::Create(
        name,
        [&](int id, const uint8* data, size_t length) {
            std::lock_guard<std::mutex> lock(connectionsMutex);
            // Uses find, not [], so bytes for an unknown id are dropped instead of creating a null
            // entry.
            auto it = connections.find(id);
            if (it != connections.end()) it->second->Feed(data, length);
        },
        [&](int id, bool connected) {
            std::lock_guard<std::mutex> lock(connectionsMutex);
            if (connected)
                connections[id] = std::make_unique<Connection>(id, onQuery);
            else
                connections.erase(id);
        },
        &error);
    if (!server) {
        std::fprintf(stderr, "surface-sim: cannot serve \"%s\": %s\n", name.c_str(),
                     platform::MidiErrorText(error).c_str());
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(serverMutex);
        serverPtr = server.get();
        for (; pendingReplies > 0; --pendingReplies) {
            const surfacesim::Bytes reply = surfacesim::ModeReply(uint8(currentMode.load()));
            server->Send(reply.data(), reply.size());
        }
    }
    std::printf("surface-sim: serving %s\n", server->SocketPath().c_str());
    std::fflush(stdout);

    auto sleepMs = [&](int ms) {
        // Sleeps in slices of at most 10 ms, so a signal or the parent's end cuts even a long wait
        // short.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!g_stop && std::chrono::steady_clock::now() < end) {
            if (withParent && getppid() != parent) g_stop = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
        }
    };
    auto sendUnit = [&](int unit, const surfacesim::Bytes& message) {
        // Clearing unit 1, for example, goes out as F0 4E 01 7E 01 00 00 66 14 08 7E 02 F7: the
        // inner F0 and F7 are escaped.
        for (const surfacesim::Bytes& frame : surfacesim::WrapUnit(unit, message, size_t(maxFrame)))
            server->Send(frame.data(), frame.size());
    };

    while (!g_stop && !asked) sleepMs(10);
    bool played = false;
    while (!g_stop && !steps.empty() && (!played || loop)) {
        // Starts again from the option on each pass, so protocol steps last for one pass only.
        // currentMode is not reset: a mode step carries over into the next pass.
        int proto = protocol;
        for (const Step& step : steps) {
            if (g_stop) break;
            switch (step.kind) {
                case Step::kText: {
                    // Zone texts ignore the row. At column 12, "ABCDEFG" fills zone 2 with "ABCD"
                    // and zone 3 with "FG" plus two spaces; E falls in the undisplayed fifth
                    // column. As a panel text, row 1 column 5 becomes position 61.
                    const bool zone = proto == 1 || (proto == -1 && currentMode == 1);
                    sendUnit(step.unit, zone ? surfacesim::ZoneText(step.col, step.text)
                                             : surfacesim::PanelText(step.row, step.col, step.text));
                    break;
                }
                case Step::kClear: sendUnit(step.unit, surfacesim::PanelClear()); break;
                case Step::kWait: sleepMs(step.value); break;
                // Sends nothing by itself; it changes the answer to later queries and, under auto,
                // the protocol of later texts.
                case Step::kMode: currentMode = step.value; break;
                case Step::kProtocol: proto = step.value; break;
            }
            // Follows wait, mode and protocol steps as well, so "wait 500" at the default interval
            // takes about 600 ms.
            sleepMs(interval);
        }
        played = true;
    }
    // Without --once the device stays served after the last step and keeps answering queries until
    // stopped.
    if (once) g_stop = true;
    while (!g_stop) sleepMs(50);
    server->Close();
    return 0;
}
