// The SysEx traffic of the ZR-5150 surface as the simulator produces it: the mode query and
// reply, LCD text messages of the zone-text and the panel-text protocols, and the surface's
// unit frames (F0 4E u ... F7 with the escape byte 7E) that carry them. Header-only, so that
// tests can build the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace surfacesim {

using Bytes = std::vector<std::uint8_t>;

// The query the program sends: F0 00 00 00 00 F7.
inline bool IsModeQuery(const std::uint8_t* data, std::size_t length) {
    static const std::uint8_t kQuery[] = {0xF0, 0x00, 0x00, 0x00, 0x00, 0xF7};
    if (!data || length != sizeof(kQuery)) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (data[i] != kQuery[i]) return false;
    return true;
}

// The surface's answer: F0 4E 00 7F m 00 00 00 F7 with the mode byte m.
inline Bytes ModeReply(std::uint8_t mode) {
    return {0xF0, 0x4E, 0x00, 0x7F, mode, 0x00, 0x00, 0x00, 0xF7};
}

// SysEx data bytes must stay below 80 (hex); texts also keep to printable characters.
inline std::uint8_t TextByte(char c) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x80) return '?';
    if (b < 0x20) return ' ';
    return b;
}

// Panel-text protocol: F0 00 00 66 14 12 p text F7, p = row × 56 + column (row 0 or 1). Texts
// longer than 112 characters are cut.
inline Bytes PanelText(int row, int col, const std::string& text) {
    int pos = (row > 0 ? 56 : 0) + (col < 0 ? 0 : col);
    if (pos > 0x7F) pos = 0x7F;
    Bytes m{0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, static_cast<std::uint8_t>(pos)};
    for (std::size_t i = 0; i < text.size() && i < 112; ++i) m.push_back(TextByte(text[i]));
    m.push_back(0xF7);
    return m;
}

// Panel-text protocol: clear the LCD (type 08).
inline Bytes PanelClear() {
    return {0xF0, 0x00, 0x00, 0x66, 0x14, 0x08, 0xF7};
}

// Zone-text protocol: F0 00 00 66 05 00 10, then for each zone z its number and up to four
// characters, F7. The row has eight zones of five columns; the text starts at the zone of
// col / 5 and each zone shows the first four characters of its five columns.
inline Bytes ZoneText(int col, const std::string& text) {
    Bytes m{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x10};
    int zone = col < 0 ? 0 : col / 5;
    for (std::size_t start = 0; start < text.size() && zone < 8; start += 5, ++zone) {
        m.push_back(static_cast<std::uint8_t>(zone));
        for (std::size_t i = start; i < start + 4; ++i) m.push_back(i < text.size() ? TextByte(text[i]) : ' ');
    }
    m.push_back(0xF7);
    return m;
}

// Wraps one unit message into the surface's frames F0 4E unit payload F7. In the payload 7E
// becomes 7E 00, F0 becomes 7E 01 and F7 becomes 7E 02. A frame is at most maxFrame bytes
// (at least 6); a longer message goes out in several frames, never splitting an escape.
inline std::vector<Bytes> WrapUnit(int unit, const Bytes& message, std::size_t maxFrame = 256) {
    if (maxFrame < 6) maxFrame = 6;
    std::vector<Bytes> frames;
    Bytes frame;
    auto start = [&] { frame = {0xF0, 0x4E, static_cast<std::uint8_t>(unit)}; };
    start();
    for (std::uint8_t b : message) {
        Bytes piece;
        if (b == 0x7E)
            piece = {0x7E, 0x00};
        else if (b == 0xF0)
            piece = {0x7E, 0x01};
        else if (b == 0xF7)
            piece = {0x7E, 0x02};
        else
            piece = {b};
        if (frame.size() + piece.size() + 1 > maxFrame) {
            frame.push_back(0xF7);
            frames.push_back(frame);
            start();
        }
        frame.insert(frame.end(), piece.begin(), piece.end());
    }
    frame.push_back(0xF7);
    frames.push_back(frame);
    return frames;
}

}  // namespace surfacesim
