// An application object for the link's tests: it records what the decoders and the surface
// link post to it, delivered through its port by a dispatch round (the LCD table's entries as
// the messages they stand for, taken when its wake-up arrives).
#pragma once

#include "core/XApplication.h"
#include "core/XMessage.h"
#include "link/LcdTextTable.h"

#include <string>
#include <vector>

namespace th::test {

struct PostedMessage {
    int32 what = 0;
    std::string text;  // "lcd_text" or "portStr"
    int32 row = -1;
    int32 col = -1;
    int32 columns = -1;  // "numLCDCols"
    int32 unit = -1;     // "surfaceIndex"

    bool operator==(const PostedMessage& o) const {
        return what == o.what && text == o.text && row == o.row && col == o.col && columns == o.columns &&
               unit == o.unit;
    }
};

inline PostedMessage Text(const std::string& text, int32 row, int32 col, int32 unit) {
    return {1004009, text, row, col, -1, unit};
}
inline PostedMessage Clear(int32 unit) {
    return {1004010, "", -1, -1, -1, unit};
}
inline PostedMessage Cols(int32 columns, int32 unit) {
    return {XFourCC("cols"), "", -1, -1, columns, unit};
}
inline PostedMessage Port(const std::string& name) {
    return {XFourCC("port"), name, -1, -1, -1, -1};
}

inline std::ostream& operator<<(std::ostream& os, const PostedMessage& m) {
    return os << "{" << m.what << " \"" << m.text << "\" row " << m.row << " col " << m.col << " cols " << m.columns
              << " unit " << m.unit << "}";
}

class LinkTestApp : public XApplication {
public:
    // Whatever an earlier test left in the LCD table (with its wake-up posted to an application
    // that is gone) is dropped: this application gets the next wake-up.
    LinkTestApp() : XApplication(0, nullptr, "LinkTest") {
        SetExitPauses(0, 0);
        (void)LcdTextTable::Instance().TakePending();
    }

    void MessageReceived(XMessage* message) override {
        if (message->What() == kMsgLcdPending) {
            // The LCD table's wake-up: what waits there is recorded as the messages it stands for.
            ++wakes;
            for (const LcdEntry& entry : LcdTextTable::Instance().TakePending()) {
                XMessage taken;
                entry.ToMessage(taken);
                MessageReceived(&taken);
            }
            return;
        }
        PostedMessage m;
        m.what = message->What();
        const char* text = nullptr;
        if (message->FindString("lcd_text", &text) == kXOk || message->FindString("portStr", &text) == kXOk)
            m.text = text ? text : "";
        (void)message->FindInt32("row", &m.row);             // a missing field reads as 0
        (void)message->FindInt32("col", &m.col);             // a missing field reads as 0
        (void)message->FindInt32("numLCDCols", &m.columns);  // a missing field reads as 0
        (void)message->FindInt32("surfaceIndex", &m.unit);   // a missing field reads as 0
        received.push_back(m);
    }

    // Delivers what was posted so far and answers it (then forgets it).
    std::vector<PostedMessage> Take() {
        DispatchOnce(false);  // one round drains the port
        std::vector<PostedMessage> out;
        out.swap(received);
        return out;
    }

    std::vector<PostedMessage> received;
    int wakes = 0;  // LCD table wake-ups received
};

}  // namespace th::test
