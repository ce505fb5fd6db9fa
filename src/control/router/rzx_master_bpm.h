#pragma once
// The master tempo on the KDC-RZX's own display: a System Exclusive message, sent again only when
// the tempo shown (two decimals) would change.
#include <cstdint>
#include <optional>
#include <vector>

namespace sorvane {

struct RZXMasterBpm {
    double last = 0;  // the tempo last sent, two decimals; 0 before the first

    // The 17 bytes for a tempo × 100: a header, six 4-bit digits (most significant first), F7.
    static std::vector<uint8_t> message(float bpmTimes100);
    // The message to send for a master tempo, none when nothing would change on the display.
    std::optional<std::vector<uint8_t>> tick(std::optional<double> masterBPM);
    bool operator==(const RZXMasterBpm&) const = default;
};

}  // namespace sorvane
