// The link to the ZR-5150 surface: the table of the surface's units with its mode, output
// device and sender; the unit records with their decoders; and IR_MIDIEngine, the receiver
// of the surface's MIDI input, which unwraps the unit frames F0 4E u ... F7 and answers the
// mode reply.
#pragma once

#include "link/LcdSysExDecoder.h"
#include "link/XMIDIDevice.h"
#include "link/XMIDIHandler.h"

#include "core/XLooper.h"
#include "core/XMessageCodes.h"
#include "core/XObjectList.h"
#include "core/XString.h"
#include "core/XTypes.h"

#include <vector>

constexpr int32 kSurfaceUnitCount = 3;
// Posted to the application when the surface's input went away: 'gone' {"portStr"}.
constexpr int32 kMsgSurfaceGone = XFourCC("gone");
// Posted to the application when the surface's port cannot be opened: 'port' {"portStr"}.
constexpr int32 kMsgPort = XFourCC("port");
// The longest unit message read, its F7 included: a longer one is read as its first
// kMaxUnitMessage - 1 bytes and its F7 (logged), which holds every text a decoder shows.
constexpr uint32 kMaxUnitMessage = 4096;

// "USB Audio Device [%d]" with n, in one function-static string overwritten by the next call.
const char* MidiPortName(int n);

class SurfaceUnit {
public:
    explicit SurfaceUnit(int32 index) : fIndex(index) {}
    virtual ~SurfaceUnit();
    // False for null data; otherwise the decoder (if any) handles the message; true.
    virtual bool Dispatch(const uint8* data, uint32 length);

    int32 Index() const { return fIndex; }
    LcdSysExDecoder* Decoder() const { return fDecoder; }
    // Installs decoder (owned), deleting the previous one.
    void SetDecoder(LcdSysExDecoder* decoder);

private:
    int32 fIndex;
    LcdSysExDecoder* fDecoder = nullptr;
};

class SurfaceTable : public XObjectList {
public:
    static SurfaceTable* Instance();

    // Finds the surface's output, portName (MidiPortName(6) when null or empty), among the
    // detected devices and opens it; posts 'port' with that name when it is not there or
    // refuses to open (the sender stays bound to a device that was found). The program gives
    // the name its input has, so both halves of the link reach the same port.
    void OpenOutputPort(const char* portName = nullptr);
    // Sends F0 00 00 00 00 F7 through the sender. An output that fails is closed and treated
    // as not open from then on.
    void SendModeQuery();
    // F0 4E 00 7F m x x x F7 (exactly nine bytes): sets the mode that m selects; true.
    bool HandleModeReply(const uint8* data, uint32 length);
    void SetMode(int32 mode);
    void DispatchToUnit(int32 unit, const uint8* data, uint32 length);
    // Closes the output (at stop).
    void CloseOutputPort();
    // Opens the output found at start again, closing what is left of it first; reports
    // nothing. True when it is open.
    bool ReopenOutputPort();

    int32 Mode() const { return fMode; }
    XMIDISender& Sender() { return fSender; }
    XMIDIOutDevice* Output() const { return fOutput; }
    SurfaceUnit* UnitAt(int32 index) const { return static_cast<SurfaceUnit*>(ItemAt(index)); }

private:
    SurfaceTable() = default;

    int32 fMode = 0;
    XMIDISender fSender;
    XMIDIOutDevice* fOutput = nullptr;
};

class IR_MIDIEngine : public XLooper, public XMIDIHandler {
public:
    explicit IR_MIDIEngine(const char* portName);
    ~IR_MIDIEngine() override;

    // Finds, opens and starts the surface's input and becomes its client: 0; when it is not
    // there, refuses to open or fails to start, the engine keeps no device, posts 'port' and
    // answers kXErrFailed.
    XResult OpenInputPort();
    bool HandleSysEx(const uint8* data, uint32 length) override;
    // The input went away: the unit buffers are dropped and the application gets
    // kMsgSurfaceGone.
    void DeviceGone() override;
    // Opens and starts the surface's input again after it went away, closing what is left of
    // it first; reports nothing (no 'port'), and writes the device's open lines only when
    // logged. True when the engine has a started input.
    bool ReopenInputPort(bool logged = true);
    void MessageReceived(XMessage* message) override;
    // Closes the input device and forgets it.
    void Quit() override;

    XMIDIInDevice* InputDevice() const { return fInput; }
    const char* PortName() const { return fPortName.CStr(); }
    // The bytes waiting in a unit's buffer (for tests and diagnostics).
    size_t PendingBytes(int32 unit) const;

private:
    void Store(int32 unit, uint8 byte);
    void Restart(int32 unit);

    XString fPortName;
    XMIDIInDevice* fInput = nullptr;
    std::vector<uint8> fUnitBuffers[kSurfaceUnitCount];
    // Past kMaxUnitMessage: the bytes up to the F7 are passed over.
    bool fDiscarding[kSurfaceUnitCount] = {false, false, false};
};
