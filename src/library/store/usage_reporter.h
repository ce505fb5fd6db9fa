#pragma once
// How the application is used, counted per period: named counters and the controllers seen.
// Reporting is off for a whole run under the self-check or the performance demo. Closing
// periods into reports and sending them to the cloud service come with the cloud account.
//
// Main thread.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sorvane {

class UsageReporter {
public:
    // `disabled`: whether the environment holds SV_LAYOUT_CHECK or SV_PERF_DEMO, read once by
    // the owner.
    explicit UsageReporter(bool disabled) : disabled_(disabled) {}

    bool disabled() const { return disabled_; }
    // Adds `amount` to the counter of the cleaned name; nothing for an amount of 0 or below.
    void count(std::string_view name, int64_t amount);
    // Counts a connection ("controller.connect") and notes the controller's name.
    void controllerConnected(std::string_view name);

    const std::map<std::string, int64_t>& counters() const { return counters_; }
    const std::set<std::string>& controllers() const { return controllers_; }

    // A counter key: every grapheme outside [A-Za-z0-9_.:-] becomes "_", then the first 64 are kept.
    static std::string clean(std::string_view name);

private:
    bool disabled_;
    std::map<std::string, int64_t> counters_;
    std::set<std::string> controllers_;
};

}  // namespace sorvane
