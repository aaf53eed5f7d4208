// Splits a raw MIDI byte stream into short messages and SysEx pieces for a MidiReceiver:
// running status, system common and real-time bytes (also inside SysEx), SysEx cut short by
// another status byte. Holds no more than one SysEx piece (kMidiSysExPiece bytes).
#pragma once

#include "platform/Midi.h"

namespace platform {

class MidiStreamParser {
public:
    explicit MidiStreamParser(MidiReceiver* receiver) : receiver_(receiver) {}

    void Feed(const uint8* data, size_t length, uint32 timestamp);
    // Ends a SysEx message in progress (delivered as cut short) and forgets the running status.
    void Finish(uint32 timestamp);

    bool InSysEx() const { return inSysEx_; }

private:
    void FlushSysEx(bool last, uint32 timestamp);
    void AppendSysEx(uint8 b, uint32 timestamp);

    MidiReceiver* receiver_;
    uint8 status_ = 0;  // running or pending status; 0 = none
    uint8 data_[2] = {0, 0};
    int count_ = 0;   // data bytes collected
    int needed_ = 0;  // data bytes the status takes
    bool inSysEx_ = false;
    uint8 piece_[kMidiSysExPiece];
    size_t pieceLength_ = 0;
};

}  // namespace platform
