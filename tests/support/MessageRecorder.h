// Test support: a handler that keeps a copy of every message delivered to it.
#pragma once

#include <vector>

#include "core/XHandler.h"
#include "core/XMessage.h"

namespace th::test {

class Recorder : public XHandler {
public:
    explicit Recorder(const char* name = "recorder") : XHandler(name) {}
    void MessageReceived(XMessage* m) override {
        if (m) messages.emplace_back(*m);
    }
    int Count(int32 what) const {
        int n = 0;
        for (const XMessage& m : messages)
            if (m.What() == what) ++n;
        return n;
    }
    const XMessage* Last(int32 what) const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->What() == what) return &*it;
        return nullptr;
    }
    std::vector<XMessage> messages;
};

}  // namespace th::test
