#pragma once
// The program's settings object seen through the send's settings interface.
#include "base/foundation/Settings.h"
#include "main/send/core/SendEnvironment.h"

namespace qz::send {

class ProgramSettings : public SettingsView {
public:
    explicit ProgramSettings(const qz::Settings& s) : s_(s) {}
    std::string Get(std::string_view section, std::string_view key) const override { return s_.Get(section, key); }
private:
    const qz::Settings& s_;
};

} // namespace qz::send
