/*
 * Splits incoming MIDI into calls on virtual operations and composes outgoing messages for one
 * output device. Short messages enter through HandleMidiEvent, which passes quarter frames on to
 * HandleQuarterFrame; HandleSysEx decodes full-frame time code and machine control. Both time code
 * paths write fCurrentTime and fFrameRate, while fPending and fComplete belong to the quarter
 * frames. On the sending side, channel messages meet in Send, and SysEx goes straight to the
 * device.
 */
#include "link/XMIDIHandler.h"

#include "link/XMIDIDevice.h"

#include "core/XLog.h"

#include <cmath>

XMIDIHandler::XMIDIHandler() : fCurrentTime(kXTimeSMPTE) {}

uint32 XMIDIHandler::LastCompleteTime() const {
    return PackSMPTE(fComplete[0], fComplete[1], fComplete[2], fComplete[3]);
}

// An exception from an overridden operation is logged and ends here, so it does not unwind into
// the input device that called.
int32 XMIDIHandler::HandleMidiEvent(uint8 status, uint8 channel, uint8 data1, uint8 data2, uint32 timestamp) {
    try {
        switch (status) {
            case 0x80: NoteOff(channel, data1, data2, timestamp); break;
            case 0x90:
                if (data2 > 0)
                    NoteOn(channel, data1, data2, timestamp);
                else
                    NoteOff(channel, data1, 0, timestamp);
                break;
            case 0xA0: PolyPressure(channel, data1, data2, timestamp); break;
            case 0xB0:
                // Controllers 120, 121 and 123 are channel mode messages with their own
                // operations, which drop the value byte; plain mode delivers them as ordinary
                // controllers.
                if (fPlainControllers)
                    ControllerChange(channel, data1, data2, timestamp);
                else if (data1 == 120)
                    AllSoundOff(channel);
                else if (data1 == 121)
                    ResetAllControllers(channel);
                else if (data1 == 123)
                    AllNotesOff(channel);
                else
                    ControllerChange(channel, data1, data2, timestamp);
                break;
            case 0xC0: ProgramChange(channel, data1); break;
            case 0xD0: ChannelPressure(channel, data1, timestamp); break;
            case 0xE0: PitchBend(channel, data1, data2, timestamp); break;
            case 0xF1: HandleQuarterFrame(data1 >> 4, data1 & 0x0F, timestamp); break;
            case 0xF8: TimingClock(timestamp); break;
            default: break;
        }
    } catch (...) {
        LogPrintf("Exception in HandleMidiEvent: status = %d", status);
    }
    return 0;
}

// Eight quarter frames carry one time, a nibble apiece, low before high: types 0 and 1 fill the
// frames, 6 and 7 the hours. Value 5 in type 0 and 1 in type 1 give 0x15, frame 21.
void XMIDIHandler::HandleQuarterFrame(uint8 type, uint8 value, uint32 timestamp) {
    (void)timestamp;
    if (type >= 8) return;
    value &= 0x0F;
    uint8& field = fPending[3 - type / 2];  // frames, seconds, minutes, hours
    // Type 7 has the top bit of the hours in bit 0 and the frame rate in bits 1 and 2: value 3
    // adds 16 hours and selects 25 frames a second.
    if (type == 7) {
        field = uint8((field & 0x0F) | ((value & 1) << 4));
        fDropFrame = false;
        switch (value & 6) {
            case 0: fFrameRate = 24; break;
            case 2: fFrameRate = 25; break;
            case 4:
                fFrameRate = 30;
                fDropFrame = true;
                break;
            default: fFrameRate = 30; break;
        }
    } else if (type & 1) {
        field = uint8((field & 0x0F) | (value << 4));
    } else {
        field = uint8((field & 0xF0) | value);
    }

    // The limits apply to the last completed time, not the one being collected. At 25 frames a
    // second, frame 29 becomes 24.
    if (fComplete[0] > 23) fComplete[0] = 23;
    if (fComplete[1] > 59) fComplete[1] = 59;
    if (fComplete[2] > 59) fComplete[2] = 59;
    if (fComplete[3] > fFrameRate - 1) fComplete[3] = uint8(fFrameRate - 1);

    XTime time(kXTimeSMPTE);
    time.SetSMPTE(fComplete[0], fComplete[1], fComplete[2], fComplete[3]);
    // Eight pieces take two frames to send, so a completed time is two frames old when the next
    // type 0 arrives. From type 4 on another frame has passed, and type & 3 counts its quarters
    // from 0 again.
    const int frames = type >= 4 ? 3 : 2;
    for (int i = 0; i < frames; ++i) time.IncrementFrame(uint32(fFrameRate));
    fCurrentTime = time;
    const double samplesPerFrame = double(XSampleRate()) / 30.0;
    fQuarterOffset = int32(samplesPerFrame * 0.25 * double(type & 3));

    // The new time takes over after fCurrentTime was computed, so it first counts with the next
    // quarter frame.
    if (type == 7) {
        for (int i = 0; i < 4; ++i) {
            fComplete[i] = fPending[i];
            fPending[i] = 0;
        }
    }
}

// False does not mean that nothing ran: the simple transport commands, Shuttle and Step return it
// after their call. The device id is not compared, just handed to TrackRecordReady.
bool XMIDIHandler::HandleSysEx(const uint8* data, uint32 length) {
    if (!data || length < 5 || data[0] != 0xF0 || data[1] != 0x7F) return false;
    const uint8 deviceId = data[2];
    if (data[3] == 0x01) {
        if (IsTransportRunning()) return true;
        // Full frame: F0 7F id 01 01 hr mn sc fr F7.
        if (length < 9 || data[4] != 0x01) return false;
        const uint8 hr = data[5], mn = data[6], sc = data[7], fr = data[8];
        fFrameRate = (hr & 0x40) ? 30 : (hr & 0x20) ? 25 : 24;
        fCurrentTime.SetSMPTE(hr & 0x1F, mn & 0x3F, sc & 0x3F, (fr & 0x20) ? 0 : (fr & 0x1F));
        FullTimeCode(&fCurrentTime);
        return true;
    }
    if (data[3] != 0x06) return false;

    switch (data[4]) {
        case 0x01: Stop(); return false;
        case 0x02:
        case 0x03: Play(); return false;
        case 0x04: FastForward(); return false;
        case 0x05: Rewind(); return false;
        case 0x06: RecordStrobe(); return false;
        case 0x07: RecordExit(); return false;
        case 0x20: MachineControlCommand20(1); return false;
        case 0x21: MachineControlCommand20(0); return false;
        case 0x41: {
            // Masked write: F0 7F id 06 41 count field byte mask values F7.
            if (length < 10) return false;
            const int32 index = data[7];
            const uint8 mask = data[8], values = data[9];
            for (int32 bit = 0; bit < 8; ++bit) {
                if (!(mask & (1 << bit))) continue;
                int32 track;
                // SysEx data bytes use seven bits, so byte 0 ends with tracks 0 and 1 at bits 5
                // and 6, and byte 1 goes on with track 2 at bit 0. Byte 2 starts at track 9.
                if (index == 0) {
                    if (bit < 5) continue;
                    track = bit - 5;
                } else {
                    track = (index - 1) * 7 + bit + 2;
                }
                TrackRecordReady(track, (values & (1 << bit)) != 0, deviceId);
            }
            return true;
        }
        case 0x44: {
            // Locate: F0 7F id 06 44 06 01 hr mn sc fr ...
            if (length < 11) return false;
            if (data[6] == 0x01) {
                XTime time(kXTimeSMPTE);
                // The mask drops the bits above the hour. The time is a local, so Locate must copy
                // what it wants to keep.
                time.SetSMPTE(data[7] & 0x1F, data[8], data[9], data[10]);
                Locate(&time);
            }
            return true;
        }
        case 0x47: {
            // Shuttle: F0 7F id 06 47 03 sh sm sl F7.
            if (length < 9) return false;
            if (data[5] == 0x03) {
                const uint8 sh = data[6], sm = data[7], sl = data[8];
                const bool negative = (sh & 0x40) != 0;
                // sh holds the sign in bit 6, a shift in bits 3 to 5 and the top three bits of a
                // number with 14 fraction bits. With sm and sl 0, sh 0x01 gives 1.0, 0x09 gives
                // 2.0 and 0x41 gives -1.0.
                const uint32 magnitude = ((uint32(sh & 7) << 14) | (uint32(sm & 0x7F) << 7) | uint32(sl & 0x7F))
                                         << ((sh >> 3) & 7);
                float speed = float(std::ldexp(double(magnitude), -14));
                if (negative) speed = -speed;
                Shuttle(speed);
            }
            return false;
        }
        case 0x48: {
            if (length < 7) return false;
            // Bit 6 is the sign and the rest the count: 0x43 is three steps with negative set.
            Step((data[6] & 0x40) != 0, data[6] & 0x3F);
            return false;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------------------------------------

void XMIDISender::Send(uint8 kind, uint8 channel, uint8 data1, uint8 data2) {
    // Without a device the message is dropped. The channel mask protects the kind's nibble: 0x90
    // with channel 17 goes out as 0x91.
    if (!fDevice) return;
    // A closed or failed output drops the message, as it drops SysEx.
    (void)fDevice->SendShortMsg(uint8(kind | (channel & 0x0F)), data1, data2);
}

void XMIDISender::NoteOn(uint8 channel, uint8 note, uint8 velocity) {
    Send(0x90, channel, note, velocity);
}
void XMIDISender::NoteOff(uint8 channel, uint8 note, uint8) {
    Send(0x80, channel, note, 0);
}
void XMIDISender::ControllerChange(uint8 channel, uint8 controller, uint8 value) {
    Send(0xB0, channel, controller, value);
}
void XMIDISender::PitchBend(uint8 channel, uint8 low, uint8 high) {
    Send(0xE0, channel, low, high);
}
void XMIDISender::ChannelPressure(uint8 channel, uint8 value) {
    Send(0xD0, channel, value, 0);
}
void XMIDISender::ProgramChange(uint8 channel, uint8 program) {
    Send(0xC0, channel, program, 0);
}
void XMIDISender::PolyPressure(uint8 channel, uint8 note, uint8 value) {
    Send(0xA0, channel, note, value);
}

void XMIDISender::SendSysEx(const uint8* data, uint32 length) {
    if (fDevice) fDevice->SendSysEx(data, length);
}
