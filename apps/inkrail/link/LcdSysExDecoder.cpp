/*
 * Turns the messages of one surface unit into LCD texts and clears. Handle asks MessageType first,
 * which gives -1 for messages that are null, too short or of an unknown type, then parses the
 * payload and passes the result on through PostLcdText or PostClear. Both write to the shared
 * LcdTextTable under the decoder's unit index. The zone decoder fills five-column slots in row 0,
 * the panel decoder writes to both rows from a start position. Nothing is kept between messages.
 */
#include "link/LcdSysExDecoder.h"

#include "core/XApplication.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "link/LcdTextTable.h"

#include <string>

const uint8 kZoneHeader[5] = {0xF0, 0x00, 0x00, 0x66, 0x05};
const uint8 kPanelHeader[5] = {0xF0, 0x00, 0x00, 0x66, 0x14};
const uint8 kPanelHeaderExt[5] = {0xF0, 0x00, 0x00, 0x66, 0x15};
const uint8 kPanelHeaderAlt1[5] = {0xF0, 0x00, 0x00, 0x66, 0x10};
const uint8 kPanelHeaderAlt2[5] = {0xF0, 0x00, 0x00, 0x66, 0x11};

// A failed post is only logged; the message is not sent again and the caller is not told.
void PostToApplication(XMessage* message) {
    // Posting flattens a copy into the application's port; the caller keeps the message.
    if (XApplication* app = GetApplication(); app && app->PostMessage(message) != kXOk)
        LogPrintf("LcdSysExDecoder: message %d could not be posted", int(message->What()));
}

bool LcdSysExDecoder::MatchHeader(const uint8* data, int32 length, const uint8* header) {
    for (int32 i = 0; i < length; ++i) {
        if (i < length - 1 && data[i] != header[i]) return false;
    }
    return true;
}

// Texts and clears go to the application through the coalescing table: a flood of them costs
// the application no more than the strips can show.
void LcdSysExDecoder::PostClear() {
    LcdTextTable::Instance().PutClear(fUnitIndex);
}

void LcdSysExDecoder::PostLcdText(const char* text, int32 row, int32 col) {
    LcdTextTable::Instance().PutText(fUnitIndex, text, row, col);
}

// ---------------------------------------------------------------------------------------------
// Zone texts: F0 00 00 66 05 00 type, then zone number and up to four characters per zone.

bool ZoneSysExDecoder::HeaderTest(const uint8* data) {
    return MatchHeader(data, fTypeOffset - 1, kZoneHeader);
}

// The length test must come before HeaderTest, which reads without knowing the length. Types 17
// and 18 are recognised, but Handle acts on 16 alone.
int32 ZoneSysExDecoder::MessageType(const uint8* data, uint32 length) {
    if (!data || length < 7 || !HeaderTest(data)) return -1;
    const int32 type = data[6];
    return (type == 16 || type == 17 || type == 18) ? type : -1;
}

void ZoneSysExDecoder::Handle(const uint8* data, uint32 length) {
    if (MessageType(data, length) != 16) return;
    // Each record is a zone number followed by its characters. The closing F7 is greater than 8
    // and so ends the loop; zone 8 is read past without being shown.
    uint32 i = 7;
    while (i < length) {
        const uint8 zone = data[i];
        if (zone > 8) break;
        std::string text;
        uint32 n = 0;
        while (n < 4 && i + 1 + n < length) {
            const uint8 c = data[i + 1 + n];
            // A byte below 0x20 ends a short text early. It is not consumed, so the next round
            // reads it as a zone number.
            if (c < 0x20 || c == 0xF7) break;
            text += char(c);
            ++n;
        }
        if (zone < 8) {
            // The blank after a full text clears the slot's fifth cell: zone 2 writes columns 10
            // to 14. Shorter texts leave the rest of their slot as it was.
            if (n == 4) text += ' ';
            PostLcdText(text.c_str(), 0, 5 * zone);
        }
        i += n + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Panel texts: F0 00 00 66 14 type ...

bool PanelSysExDecoder::HeaderTest(const uint8* data) {
    return MatchHeader(data, fTypeOffset - 1, kPanelHeader);
}

// Many types are accepted here, but Handle acts on two: 8 clears and 18 carries text.
int32 PanelSysExDecoder::MessageType(const uint8* data, uint32 length) {
    if (!data || length < 6 || !HeaderTest(data)) return -1;
    switch (data[5]) {
        case 0:
        case 1:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 14:
        case 15:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 32:
        case 33:
        case 97:
        case 98:
        case 99: return data[5];
        default: return -1;
    }
}

void PanelSysExDecoder::Handle(const uint8* data, uint32 length) {
    const int32 type = MessageType(data, length);
    if (type == 8)
        PostClear();
    else if (type == 18)
        PanelText(data, length);
}

void PanelSysExDecoder::PanelText(const uint8* data, uint32 length) {
    if (!data || length < 7) return;
    int32 pos = data[6];
    // The text runs from data[7] to the first F7, never past the message's end, at most 112
    // characters.
    std::string text;
    for (uint32 i = 7; i < length && text.size() < 112; ++i) {
        if (data[i] == 0xF7) break;
        text += char(data[i]);
    }
    // Position 55 is treated like 56, so its text starts at the first column of row 1.
    if (pos == 55) pos = 56;
    // Positions count through both rows: 60 is row 1, column 4.
    if (pos >= 56) {
        PostLcdText(text.c_str(), 1, pos - 56);
        return;
    }
    // At position 0, a text of 60 characters puts 56 on row 0 and the last 4 on row 1. Empty parts
    // are not posted.
    const std::string first = text.substr(0, 56);
    const std::string second = text.size() > 56 ? text.substr(56, 55) : std::string();
    if (!first.empty()) PostLcdText(first.c_str(), 0, pos);
    if (!second.empty()) PostLcdText(second.c_str(), 1, 0);
}
