/*
 * Turns raw MIDI bytes into receiver calls, one byte at a time. All progress lives in members, so
 * a message may be split over several Feed calls. Short messages leave packed into one integer
 * once their data bytes are complete. SysEx bytes gather in piece_ and leave in pieces, and Feed
 * hands on what it holds before it returns. Finish closes off whatever is open when the stream
 * ends.
 */
#include "platform/MidiParser.h"

namespace platform {

// An empty piece is passed on only with last set, so that the receiver still learns of the end
// when all the bytes went out earlier.
void MidiStreamParser::FlushSysEx(bool last, uint32 timestamp) {
    if (pieceLength_ == 0 && !last) return;
    const size_t n = pieceLength_;
    pieceLength_ = 0;
    if (receiver_) receiver_->MidiSysExData(piece_, n, last, timestamp);
}

void MidiStreamParser::AppendSysEx(uint8 b, uint32 timestamp) {
    // A full piece goes out before the byte is stored, so the index never passes the end of
    // piece_.
    if (pieceLength_ == sizeof(piece_)) FlushSysEx(false, timestamp);
    piece_[pieceLength_++] = b;
}

void MidiStreamParser::Finish(uint32 timestamp) {
    if (inSysEx_) {
        inSysEx_ = false;
        FlushSysEx(true, timestamp);
    }
    status_ = 0;
    count_ = 0;
    needed_ = 0;
}

void MidiStreamParser::Feed(const uint8* data, size_t length, uint32 timestamp) {
    if (!data) return;
    for (size_t i = 0; i < length; ++i) {
        const uint8 b = data[i];
        if (b >= 0xF8) {
            // Real-time bytes may come anywhere, even inside SysEx; keep the order.
            if (inSysEx_) FlushSysEx(false, timestamp);
            if (receiver_) receiver_->MidiShortMessage(b, timestamp);
            continue;
        }
        if (b == 0xF0) {
            if (inSysEx_) FlushSysEx(true, timestamp);  // the previous one never ended
            inSysEx_ = true;
            status_ = 0;
            count_ = 0;
            AppendSysEx(b, timestamp);
            continue;
        }
        if (b == 0xF7) {
            if (inSysEx_) {
                AppendSysEx(b, timestamp);
                inSysEx_ = false;
                FlushSysEx(true, timestamp);
            }
            status_ = 0;
            count_ = 0;
            continue;
        }
        if (b & 0x80) {
            if (inSysEx_) {
                inSysEx_ = false;
                FlushSysEx(true, timestamp);  // cut short
            }
            // A new status byte discards data bytes left over from an incomplete message.
            count_ = 0;
            if (b < 0xF0) {
                status_ = b;
                const uint8 kind = b & 0xF0;
                needed_ = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            } else if (b == 0xF1 || b == 0xF3) {
                status_ = b;
                needed_ = 1;
            } else if (b == 0xF2) {
                status_ = b;
                needed_ = 2;
            } else {
                status_ = 0;
                if (b == 0xF6 && receiver_) receiver_->MidiShortMessage(b, timestamp);
                // F4 and F5 are undefined and dropped.
            }
            continue;
        }
        // A data byte.
        if (inSysEx_) {
            AppendSysEx(b, timestamp);
            continue;
        }
        if (status_ == 0) continue;  // no status to attach it to
        data_[count_++] = b;
        if (count_ == needed_) {
            // The status fills the lowest byte: 90 3C 64 gives 0x643C90. Since status_ stays, a
            // following 3E 64 gives 0x643E90.
            const uint32 packed = uint32(status_) | uint32(data_[0]) << 8 | (needed_ > 1 ? uint32(data_[1]) << 16 : 0u);
            count_ = 0;
            if (status_ >= 0xF0) status_ = 0;  // system common keeps no running status
            if (receiver_) receiver_->MidiShortMessage(packed, timestamp);
        }
    }
    if (inSysEx_) FlushSysEx(false, timestamp);
}

}  // namespace platform
