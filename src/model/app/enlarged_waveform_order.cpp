#include "model/app/enlarged_waveform_order.h"

#include <algorithm>
#include <cctype>

#include "platform/defaults.h"

namespace sorvane {

namespace EnlargedWaveformOrders {

EnlargedWaveformOrder stored(const char* key, const Defaults& defaults) {
    const auto v = defaults.object(key);
    const int64_t* n = v ? std::get_if<int64_t>(&v->v) : nullptr;
    if (n && *n == 2) return EnlargedWaveformOrder::oneTwoThreeFour;
    if (n && *n == 3) return EnlargedWaveformOrder::threeOneTwoFour;
    return EnlargedWaveformOrder::automatic;
}

void store(EnlargedWaveformOrder order, bool vertical, Defaults& defaults) {
    defaults.set(vertical ? verticalKey : horizontalKey, DefaultsValue(int64_t(order)));
}

std::vector<int> decks(bool vertical, EnlargedWaveformOrder setting, const std::optional<std::string>& unit) {
    if (setting == EnlargedWaveformOrder::oneTwoThreeFour) return {1, 2, 3, 4};
    if (setting == EnlargedWaveformOrder::threeOneTwoFour) return {3, 1, 2, 4};
    std::string n = unit.value_or("");
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    n.erase(n.begin(), std::find_if_not(n.begin(), n.end(), space));
    n.erase(std::find_if_not(n.rbegin(), n.rend(), space).base(), n.end());
    for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const std::vector<std::string> threeFirst = {"KDC-SZ", "KDC-RZ", "KDC-RZX", "KMX-900NVS2", "KMX-TOUR1"};
    if (std::find(threeFirst.begin(), threeFirst.end(), n) != threeFirst.end()) return {3, 1, 2, 4};
    if (n == "KMX-900SRT" || !vertical) return {1, 2, 3, 4};
    return {3, 1, 2, 4};
}

std::pair<EnlargedWaveformOrder, EnlargedWaveformOrder> radioClicked(bool automatic, EnlargedWaveformOrder horizontal,
                                                                     EnlargedWaveformOrder vertical) {
    if (automatic) return {EnlargedWaveformOrder::automatic, EnlargedWaveformOrder::automatic};
    return {listShown(horizontal), listShown(vertical)};
}

std::string name(EnlargedWaveformOrder o) {
    std::string out;
    for (int d : decks(false, listShown(o), std::nullopt)) out += (out.empty() ? "" : "-") + std::to_string(d);
    return out;
}

}  // namespace EnlargedWaveformOrders

}  // namespace sorvane
