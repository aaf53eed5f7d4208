// Decoders of one surface unit's LCD traffic: a complete unit message (F0 ... F7) in the
// zone-text protocol (header F0 00 00 66 05) or the panel-text protocol (header
// F0 00 00 66 14) becomes LCD texts and clears of the decoder's unit, which reach the
// application through the LCD table (LcdTextTable.h) as 1004009 {"lcd_text", "row", "col",
// "surfaceIndex"} and 1004010 {"surfaceIndex"}.
#pragma once

#include "core/XMessageCodes.h"
#include "core/XTypes.h"

class XMessage;

extern const uint8 kZoneHeader[5];
extern const uint8 kPanelHeader[5];
// Further headers of the panel family, kept beside it.
extern const uint8 kPanelHeaderExt[5];
extern const uint8 kPanelHeaderAlt1[5];
extern const uint8 kPanelHeaderAlt2[5];

// Posts a copy of message to the application looper (nothing before the application exists).
void PostToApplication(XMessage* message);

class LcdSysExDecoder {
public:
    LcdSysExDecoder(int32 unitIndex, int32 typeOffset = 5) : fUnitIndex(unitIndex), fTypeOffset(typeOffset) {}
    virtual ~LcdSysExDecoder() = default;

    virtual void Reserved1(int32, int32, int32, int32) {}
    virtual void Reserved2(int32, int32, int32, int32) {}
    virtual void Reserved3(int32, int32, int32, int32) {}
    virtual void Reserved4(int32, int32, int32, int32) {}
    virtual void Reserved5(int32, int32, int32, int32) {}
    // One complete unit message, from its F0 to its F7 inclusive.
    virtual void Handle(const uint8* data, uint32 length) { (void)data, (void)length; }
    virtual void Reserved6(int32, int32, int32) {}
    virtual int32 MessageType(const uint8* data, uint32 length) {
        (void)data, (void)length;
        return -1;
    }
    // Compares data[i] with header[i] for i < length - 1.
    virtual bool MatchHeader(const uint8* data, int32 length, const uint8* header);
    // Hand a clear, or a text at a row and column, of the decoder's unit to the LCD table.
    virtual void PostClear();
    virtual void PostLcdText(const char* text, int32 row, int32 col);
    // The protocol's header test; the caller has checked that data holds the header.
    virtual bool HeaderTest(const uint8* data) {
        (void)data;
        return false;
    }
    // The panel's LCD text message; reads no further than length.
    virtual void PanelText(const uint8* data, uint32 length) { (void)data, (void)length; }

    int32 UnitIndex() const { return fUnitIndex; }
    int32 TypeOffset() const { return fTypeOffset; }

protected:
    int32 fUnitIndex;
    int32 fTypeOffset;
};

class ZoneSysExDecoder : public LcdSysExDecoder {
public:
    using LcdSysExDecoder::LcdSysExDecoder;
    void Handle(const uint8* data, uint32 length) override;
    int32 MessageType(const uint8* data, uint32 length) override;
    bool HeaderTest(const uint8* data) override;
};

class PanelSysExDecoder : public LcdSysExDecoder {
public:
    using LcdSysExDecoder::LcdSysExDecoder;
    void Handle(const uint8* data, uint32 length) override;
    int32 MessageType(const uint8* data, uint32 length) override;
    bool HeaderTest(const uint8* data) override;
    void PanelText(const uint8* data, uint32 length) override;
};
