// The toolkit-free parts of the button family.
#include "models/XButtonModel.h"

#include "core/XMessage.h"
#include "models/XColorTable.h"

XButtonColors XButtonColors::FromTable() {
    XButtonColors colors;
    const XColorTable& table = GlobalColorTable();
    XColor c;
    // GetColor writes red into c even for an unknown name, so c is copied only on kXOk. Copied
    // unchecked, a table without "buttonLit" would turn the lit colour red instead of keeping the
    // default.
    if (table.GetColor("buttonLit", c) == kXOk) colors.lit = c;
    if (table.GetColor("buttonDim", c) == kXOk) colors.body = c;
    if (table.GetColor("genButtonTextLitColor", c) == kXOk) colors.litText = c;
    if (table.GetColor("genButtonTextColor", c) == kXOk) colors.text = c;
    return colors;
}

void XButtonColors::Configure(const XMessage& attrs) {
    XColor c;
    if (attrs.FindColor("color1", &c) == kXOk) body = c;
    // The second key is looked up only when the first fails, so "hiliteforecolor" wins when a
    // template gives both.
    if (attrs.FindColor("hiliteforecolor", &c) == kXOk || attrs.FindColor("color2", &c) == kXOk) lit = c;
    if (attrs.FindColor("textcolor", &c) == kXOk || attrs.FindColor("color3", &c) == kXOk) text = c;
    if (attrs.FindColor("textlitcolor", &c) == kXOk || attrs.FindColor("color4", &c) == kXOk) litText = c;
}

std::string TemplateImageName(const XMessage& attrs, int32 index) {
    const char* text = nullptr;
    if (attrs.FindString("imagename", &text, index) != kXOk || !text) return std::string();
    std::string name = text;
    int32 arrayIndex = -1;
    if (attrs.FindInt32("currentArrayIndex", &arrayIndex) != kXOk) arrayIndex = -1;
    const size_t at = name.find("%d");
    // With "currentArrayIndex" 3, "knob%d" becomes "knob3"; with no index or a negative one the
    // "%d" stays in the name.
    if (at != std::string::npos && arrayIndex >= 0) name.replace(at, 2, std::to_string(arrayIndex));
    return name;
}

XParamAction LatchingPressAction(bool matchMode, float matchValue, float step, uint32 now) {
    XParamAction action;
    action.time = now;
    if (matchMode) {
        action.kind = XParamAction::kSetValue;
        action.amount = matchValue;
    } else {
        action.kind = XParamAction::kMoveSteps;
        action.amount = step;
    }
    return action;
}

bool XBlinkClients::Add(void* client) {
    if (!client) return false;
    // Read before AddItem, because afterwards the list is no longer empty and the first client
    // could not be told from later ones.
    const bool first = clients_.IsEmpty();
    if (clients_.AddItem(client, true) != kXOk) return false;  // already a client
    return first && !paused_;
}

bool XBlinkClients::Remove(void* client) {
    if (!client || !clients_.HasItem(client)) return false;
    (void)clients_.RemoveItem(client);  // known to be there
    // Once paused, the answer is false even for the last client, since Pause has already told the
    // caller to stop the pulse.
    return clients_.IsEmpty() && !paused_;
}

bool XBlinkClients::Pause() {
    // Pausing without clients leaves paused_ false, so the next first client still starts the
    // pulse.
    if (paused_ || clients_.IsEmpty()) return false;
    paused_ = true;
    return true;
}
