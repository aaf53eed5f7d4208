// What the button family of both toolkit editions shares and holds no toolkit type: the
// pulses and messages of buttons and of the shared blink timer, the four button colours,
// the picture names of templates, the change a latching press applies, and the blink
// timer's list of clients.
//
// GUI thread only.
#pragma once

#include <string>

#include "core/XColor.h"
#include "core/XMessageCodes.h"
#include "core/XObjectList.h"
#include "core/XParam.h"
#include "core/XTypes.h"

class XMessage;

// The periods of a held button's auto-repeat (kXPulseButtonRepeat) and of the blink timer
// (kXPulseBlink).
constexpr int kXButtonRepeatMs = 200;
constexpr int kXBlinkPeriodMs = 300;

// The body and label colours of a button, unlit and lit.
struct XButtonColors {
    XColor lit{255, 255, 100, 255};
    XColor body{223, 224, 225, 255};
    XColor litText{0, 0, 0, 255};
    XColor text{0, 0, 0, 255};

    // The defaults, each replaced by the colour table's "buttonLit", "buttonDim",
    // "genButtonTextLitColor" and "genButtonTextColor" when the table has it.
    static XButtonColors FromTable();
    // "color1" (body), "hiliteforecolor" else "color2" (lit), "textcolor" else "color3"
    // (text), "textlitcolor" else "color4" (lit text); a missing key keeps the colour.
    void Configure(const XMessage& attrs);
};

// The picture name at index of the template's "imagename" values, its first "%d" replaced
// by "currentArrayIndex" when that is 0 or more; empty when there is no such value. The
// name is never used as a format: other '%' sequences stay as written.
std::string TemplateImageName(const XMessage& attrs, int32 index);

// The change a press of a latching button applies to its parameter at time now (ms): in
// match mode one that sets the match value, else one that moves by step steps (a wrapping
// parameter goes from its last step back to the first).
XParamAction LatchingPressAction(bool matchMode, float matchValue, float step, uint32 now);

// The blinking views of the shared blink timer and the phase they show. While the list has
// clients and the timer is not paused the timer runs its pulse, flips the phase on each
// and redraws every client. Pausing (the message 'blnk') is for good: clients are still
// taken and redrawn, but the phase no longer changes. Clients are not owned.
class XBlinkClients {
public:
    // Joins client (once); true when the timer's pulse must start now: the first client
    // of a timer that is not paused.
    bool Add(void* client);
    // Leaves client; true when the timer's pulse must stop now: no client is left and the
    // timer is not paused.
    bool Remove(void* client);
    // Pauses the timer; true when its pulse must stop now: the first pause while clients
    // exist.
    bool Pause();
    void Flip() { phase_ = !phase_; }

    bool Phase() const { return phase_; }
    bool IsPaused() const { return paused_; }
    int32 Count() const { return clients_.CountItems(); }
    bool Has(void* client) const { return clients_.HasItem(client); }
    void* At(int32 index) const { return clients_.ItemAt(index); }

private:
    bool paused_ = false;
    bool phase_ = false;
    XObjectList clients_;
};
