// The receiving side of MIDI: XMIDIHandler splits what an input device hands it into one
// operation per kind of message and follows MIDI time code and machine control. XMIDISender
// composes channel messages and sends them, and SysEx messages, to one output device.
#pragma once

#include "core/XTime.h"
#include "core/XTypes.h"

class XMIDIOutDevice;

class XMIDIHandler {
public:
    XMIDIHandler();
    virtual ~XMIDIHandler() = default;

    virtual void HandleError(uintptr_t param1, uintptr_t param2) { (void)param1, (void)param2; }
    virtual void HandleLongError(const uint8* data, uint32 length, uint32 timestamp) {
        (void)data, (void)length, (void)timestamp;
    }
    // Called by the input device for every short message: channel messages arrive with the
    // status reduced to its upper nibble and the channel apart. Always answers 0.
    virtual int32 HandleMidiEvent(uint8 status, uint8 channel, uint8 data1, uint8 data2, uint32 timestamp);
    virtual void NoteOn(uint8 channel, uint8 note, uint8 velocity, uint32 timestamp) {
        (void)channel, (void)note, (void)velocity, (void)timestamp;
    }
    virtual void NoteOff(uint8 channel, uint8 note, uint8 velocity, uint32 timestamp) {
        (void)channel, (void)note, (void)velocity, (void)timestamp;
    }
    virtual void ControllerChange(uint8 channel, uint8 controller, uint8 value, uint32 timestamp) {
        (void)channel, (void)controller, (void)value, (void)timestamp;
    }
    virtual void PitchBend(uint8 channel, uint8 low, uint8 high, uint32 timestamp) {
        (void)channel, (void)low, (void)high, (void)timestamp;
    }
    virtual void ChannelPressure(uint8 channel, uint8 value, uint32 timestamp) {
        (void)channel, (void)value, (void)timestamp;
    }
    virtual void ProgramChange(uint8 channel, uint8 program) { (void)channel, (void)program; }
    virtual void PolyPressure(uint8 channel, uint8 note, uint8 value, uint32 timestamp) {
        (void)channel, (void)note, (void)value, (void)timestamp;
    }
    virtual void ResetAllControllers(uint8 channel) { (void)channel; }
    virtual void AllNotesOff(uint8 channel) { (void)channel; }
    virtual void AllSoundOff(uint8 channel) { (void)channel; }
    // Called for each complete SysEx message; true when it was one of the handler's own.
    virtual bool HandleSysEx(const uint8* data, uint32 length);
    // Called once when the input device went away (unplugged, or its program ended); nothing
    // more arrives until the device is opened again.
    virtual void DeviceGone() {}
    virtual void HandleQuarterFrame(uint8 type, uint8 value, uint32 timestamp);
    virtual void TimingClock(uint32 timestamp) { (void)timestamp; }
    virtual void FullTimeCode(XTime* time) { (void)time; }
    virtual void TrackRecordReady(int32 track, bool on, uint8 deviceId) { (void)track, (void)on, (void)deviceId; }
    virtual void Locate(XTime* time) { (void)time; }
    virtual void Shuttle(float speed) { (void)speed; }
    virtual void Step(bool negative, int32 count) { (void)negative, (void)count; }
    virtual void Stop() {}
    virtual void Play() {}
    virtual void FastForward() {}
    virtual void Rewind() {}
    virtual void RecordStrobe() {}
    virtual void RecordExit() {}
    virtual void MachineControlCommand20(int32 on) { (void)on; }

    int32 FrameRate() const { return fFrameRate; }
    bool DropFrame() const { return fDropFrame; }
    const XTime& CurrentTime() const { return fCurrentTime; }
    // The last time that eight quarter frames completed (hours, minutes, seconds, frames).
    uint32 LastCompleteTime() const;
    int32 QuarterOffset() const { return fQuarterOffset; }
    void SetPlainControllers(bool plain) { fPlainControllers = plain; }
    bool PlainControllers() const { return fPlainControllers; }

private:
    int32 fFrameRate = 30;
    uint8 fPending[4] = {0, 0, 0, 0};  // hours, minutes, seconds, frames
    uint8 fComplete[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    bool fDropFrame = false;
    XTime fCurrentTime;
    int32 fQuarterOffset = 0;
    bool fPlainControllers = false;
};

class XMIDISender {
public:
    explicit XMIDISender(XMIDIOutDevice* device = nullptr) : fDevice(device) {}
    virtual ~XMIDISender() = default;

    virtual void NoteOn(uint8 channel, uint8 note, uint8 velocity);
    // The velocity is not sent: note off always carries 0.
    virtual void NoteOff(uint8 channel, uint8 note, uint8 velocity);
    virtual void ControllerChange(uint8 channel, uint8 controller, uint8 value);
    virtual void PitchBend(uint8 channel, uint8 low, uint8 high);
    virtual void ChannelPressure(uint8 channel, uint8 value);
    virtual void ProgramChange(uint8 channel, uint8 program);
    virtual void PolyPressure(uint8 channel, uint8 note, uint8 value);
    virtual void Reserved1(int32) {}
    virtual void Reserved2(int32) {}
    virtual void Reserved3(int32) {}
    // Forwards to the device's SendSysEx (which may throw) when a device is set.
    virtual void SendSysEx(const uint8* data, uint32 length);

    void SetDevice(XMIDIOutDevice* device) { fDevice = device; }
    XMIDIOutDevice* Device() const { return fDevice; }

private:
    void Send(uint8 kind, uint8 channel, uint8 data1, uint8 data2);

    XMIDIOutDevice* fDevice;
};
