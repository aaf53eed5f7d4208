#include "models/XKeywordTable.h"

#include "platform/CaseMatch.h"

std::string XLowerKeyword(const char* keyword) {
    return platform::LoweredCase(keyword);
}

void XKeywordRegistrars::Add(XKeywordRegistrar registrar) {
    if (!registrar) return;
    for (XKeywordRegistrar r : registrars_)
        if (r == registrar) return;
    registrars_.push_back(registrar);
    // One added while the list is run is run by that run, in turn.
    if (ran_ && !running_) registrar();
}

void XKeywordRegistrars::Run() {
    // The flag is down again however the run ends, a registrar's exception included.
    struct RunningFlag {
        bool& flag;
        explicit RunningFlag(bool& f) : flag(f) { flag = true; }
        ~RunningFlag() { flag = false; }
    } running(running_);
    // Indexed: a registrar may add further registrars while the list is run.
    for (size_t i = 0; i < registrars_.size(); ++i) registrars_[i]();
    ran_ = true;
}
