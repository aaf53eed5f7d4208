#include "juce/XBroadcaster.h"

inline namespace juce_edition {

XListener::~XListener() {
    DisconnectAll();
}

void XListener::Add(XBroadcasterBase* broadcaster) {
    Lock();
    fBroadcasters.insert(broadcaster);
    Unlock();
}

void XListener::Remove(XBroadcasterBase* broadcaster) {
    Lock();
    fBroadcasters.erase(broadcaster);
    Unlock();
}

void XListener::DisconnectAll() {
    Lock();
    // ReceiverGone never calls back into this set, so walking it is safe.
    for (XBroadcasterBase* broadcaster : fBroadcasters) broadcaster->ReceiverGone(this);
    fBroadcasters.clear();
    Unlock();
}

int XListener::CountBroadcasters() {
    Lock();
    const int n = int(fBroadcasters.size());
    Unlock();
    return n;
}

}  // namespace juce_edition
