#include "link/SurfaceLink.h"

#include "core/XLog.h"
#include "core/XMessage.h"
#include "link/LcdTextTable.h"

#include <exception>

namespace {

void PostPortMissing(const char* name) {
    XMessage message(kMsgPort);
    message.AddString("portStr", name);
    PostToApplication(&message);
}

}  // namespace

const char* MidiPortName(int n) {
    static XString name;
    name.Format("USB Audio Device [%d]", n);
    return name.CStr();
}

// ---------------------------------------------------------------------------------------------

SurfaceUnit::~SurfaceUnit() {
    delete fDecoder;
}

void SurfaceUnit::SetDecoder(LcdSysExDecoder* decoder) {
    delete fDecoder;
    fDecoder = decoder;
}

bool SurfaceUnit::Dispatch(const uint8* data, uint32 length) {
    if (!data) return false;
    if (fDecoder) fDecoder->Handle(data, length);
    return true;
}

// ---------------------------------------------------------------------------------------------

SurfaceTable* SurfaceTable::Instance() {
    static SurfaceTable* table = new SurfaceTable;
    return table;
}

void SurfaceTable::OpenOutputPort(const char* portName) {
    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    manager->DetectDevices();
    const XString name(portName && *portName ? portName : MidiPortName(6));
    if (fOutput) (void)fOutput->Close();  // an output's close answers 0
    fOutput = manager->FindOutput(name.CStr());
    if (fOutput) {
        fSender.SetDevice(fOutput);
        // A port that is there but refuses to open is reported as a missing one: the
        // application tells the user instead of running without its surface.
        if (fOutput->Open() != kXOk) PostPortMissing(name.CStr());
    } else {
        PostPortMissing(name.CStr());
    }
}

void SurfaceTable::CloseOutputPort() {
    if (fOutput) (void)fOutput->Close();  // an output's close answers 0
}

bool SurfaceTable::ReopenOutputPort() {
    if (!fOutput) return false;
    while (fOutput->IsOpen()) (void)fOutput->Close();  // an output's close answers 0
    return fOutput->Open() == kXOk;
}

void SurfaceTable::SendModeQuery() {
    static const uint8 kQuery[6] = {0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    try {
        fSender.SendSysEx(kQuery, sizeof(kQuery));
    } catch (const std::exception& e) {
        // The output failed (the device went away): from now on it counts as not open, and
        // later queries are dropped as for a port that refused to open.
        LogPrintf("Exception in SurfaceTable::SendModeQuery: %s", e.what());
        if (XMIDIOutDevice* out = fSender.Device()) {
            while (out->IsOpen()) (void)out->Close();  // an output's close answers 0
        }
    }
}

bool SurfaceTable::HandleModeReply(const uint8* data, uint32 length) {
    if (!data || length != 9) return false;
    if (data[0] != 0xF0 || data[1] != 0x4E || data[2] != 0x00 || data[3] != 0x7F || data[8] != 0xF7) return false;
    const uint8 m = data[4];
    int32 mode = 0;
    switch (m) {
        case 1: mode = 2; break;
        case 2:
        case 3:
        case 4: mode = 1; break;
        case 5: mode = 3; break;
        case 6: mode = 4; break;
        default: mode = 0; break;
    }
    SetMode(mode);
    return true;
}

void SurfaceTable::SetMode(int32 mode) {
    if (mode == fMode) return;
    fMode = mode;
    const int32 count = CountItems();
    for (int32 i = 0; i < count; ++i) {
        SurfaceUnit* unit = UnitAt(i);
        if (!unit) continue;
        LcdSysExDecoder* decoder = nullptr;
        int32 columns = 56;
        switch (mode) {
            case 1:
            case 4: decoder = new PanelSysExDecoder(unit->Index(), 5); break;
            case 2:
                decoder = new ZoneSysExDecoder(unit->Index(), 5);
                columns = 40;
                break;
            case 3: decoder = new PanelSysExDecoder(count - 1 - unit->Index(), 5); break;
            default: break;
        }
        unit->SetDecoder(decoder);
        // Through the LCD table, in order with the texts before and after it.
        LcdTextTable::Instance().PutColumns(unit->Index(), columns);
    }
}

void SurfaceTable::DispatchToUnit(int32 unit, const uint8* data, uint32 length) {
    if (unit < 0 || unit > CountItems() - 1) return;
    if (SurfaceUnit* record = UnitAt(unit)) record->Dispatch(data, length);
}

// ---------------------------------------------------------------------------------------------

IR_MIDIEngine::IR_MIDIEngine(const char* portName) : XLooper("IR_MIDIEngine", 4), fPortName(portName) {}

IR_MIDIEngine::~IR_MIDIEngine() {
    // The devices outlive the engine: it leaves every input it joined.
    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    for (int32 i = 0; i < manager->CountInputs(); ++i)
        if (XMIDIInDevice* device = manager->InputAt(i)) device->RemoveClient(this);
    if (fInput) (void)fInput->Close();  // logs its own failure
    fInput = nullptr;
}

XResult IR_MIDIEngine::OpenInputPort() {
    XMIDIDeviceManager* manager = XMIDIDeviceManager::Instance();
    manager->DetectDevices();
    if (fInput) {
        (void)fInput->Close();  // logs its own failure
        fInput = nullptr;
    }
    fInput = manager->FindInput(fPortName.CStr());
    if (fInput && fInput->Open() != kXOk) {
        // Refused to open: reported as a missing port (below).
        fInput = nullptr;
    } else if (fInput) {
        try {
            fInput->Start();
        } catch (const std::exception& e) {
            // A device that cannot start counts as not opened.
            LogPrintf("Exception in IR_MIDIEngine::OpenInputPort: %s", e.what());
            (void)fInput->Close();  // logs its own failure
            fInput = nullptr;
        }
    }
    if (fInput) {
        fInput->AddClient(this);
        return kXOk;
    }
    PostPortMissing(fPortName.CStr());
    return kXErrFailed;
}

bool IR_MIDIEngine::ReopenInputPort(bool logged) {
    XMIDIInDevice* device = fInput ? fInput : XMIDIDeviceManager::Instance()->FindInput(fPortName.CStr());
    if (!device) return false;
    device->RemoveClient(this);
    fInput = nullptr;
    while (device->State() != XMIDIInDevice::kClosed) {
        if (device->Close() != kXOk) return false;
    }
    device->SetOpenLogged(logged);
    const XResult opened = device->Open();
    device->SetOpenLogged(true);
    if (opened != kXOk) return false;
    try {
        device->Start();
    } catch (const std::exception& e) {
        LogPrintf("Exception in IR_MIDIEngine::ReopenInputPort: %s", e.what());
        (void)device->Close();  // logs its own failure
        return false;
    }
    for (int32 unit = 0; unit < kSurfaceUnitCount; ++unit) Restart(unit);
    fInput = device;
    fInput->AddClient(this);
    return true;
}

void IR_MIDIEngine::DeviceGone() {
    XMessage message(kMsgSurfaceGone);
    message.AddString("portStr", fPortName.CStr());
    PostToApplication(&message);
}

void IR_MIDIEngine::MessageReceived(XMessage* message) {
    if (message && message->What() == kXMsgQuitRequest) {
        Quit();
        return;
    }
    XHandler::MessageReceived(message);
}

void IR_MIDIEngine::Quit() {
    if (fInput) (void)fInput->Close();  // logs its own failure
    fInput = nullptr;
}

size_t IR_MIDIEngine::PendingBytes(int32 unit) const {
    return unit >= 0 && unit < kSurfaceUnitCount ? fUnitBuffers[unit].size() : 0;
}

void IR_MIDIEngine::Restart(int32 unit) {
    fUnitBuffers[unit].clear();
    fDiscarding[unit] = false;
}

// Appends one rebuilt byte to the unit's message; an F7 completes it. A message longer than
// kMaxUnitMessage is read as its first kMaxUnitMessage - 1 bytes and its F7: the bytes past
// the bound are passed over (logged once), and the decoders, which read no further than a
// row of the grid shows, get what fits. A message whose F7 never comes is dropped at the
// next F0, as any unfinished message is.
void IR_MIDIEngine::Store(int32 unit, uint8 byte) {
    std::vector<uint8>& buffer = fUnitBuffers[unit];
    if (byte != 0xF7 && buffer.size() >= kMaxUnitMessage - 1) {
        if (!fDiscarding[unit])
            LogPrintf("IR_MIDIEngine: a message of unit %d is longer than %u bytes; only its first %u are read",
                      int(unit), unsigned(kMaxUnitMessage), unsigned(kMaxUnitMessage - 1));
        fDiscarding[unit] = true;
        return;
    }
    buffer.push_back(byte);
    if (byte == 0xF7) {
        SurfaceTable::Instance()->DispatchToUnit(unit, buffer.data(), uint32(buffer.size()));
        Restart(unit);
    }
}

bool IR_MIDIEngine::HandleSysEx(const uint8* data, uint32 length) {
    if (!data) return false;
    if (SurfaceTable::Instance()->HandleModeReply(data, length)) return true;
    // A unit frame: F0 4E u ... F7 with u at most 2. The length is checked before any byte.
    if (length < 4 || data[0] != 0xF0 || data[length - 1] != 0xF7 || data[1] != 0x4E || data[2] > 2) return false;
    const int32 unit = data[2];
    const uint32 end = length - 1;  // the frame's own F7 is never payload
    for (uint32 i = 3; i < end; ++i) {
        uint8 b = data[i];
        if (b == 0x7E) {
            if (i + 1 >= end) {
                Store(unit, 0x7E);  // an escape without its second byte
                continue;
            }
            const uint8 n = data[++i];
            if (n == 0x00) {
                b = 0x7E;
            } else if (n == 0x01) {
                Restart(unit);
                b = 0xF0;
            } else if (n == 0x02) {
                b = 0xF7;
            } else {
                b = 0x7E;  // unknown escape: the 7E stays, the next byte is dropped
            }
        } else if (b == 0xF0) {
            Restart(unit);
        }
        Store(unit, b);
    }
    return true;
}
