#pragma once
// The deck order of the enlarged waveforms, stored apart for the horizontal and the vertical
// layouts: automatic (the connected unit decides) or one of two fixed orders.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvane {

class Defaults;

enum class EnlargedWaveformOrder { automatic = 1, oneTwoThreeFour = 2, threeOneTwoFour = 3 };

namespace EnlargedWaveformOrders {
constexpr const char* horizontalKey = "ZoomWaveHorizontalLayoutType";
constexpr const char* verticalKey = "ZoomWaveVerticalLayoutType";
// The fixed orders offered to the user.
inline const std::vector<EnlargedWaveformOrder> listed = {EnlargedWaveformOrder::oneTwoThreeFour,
                                                          EnlargedWaveformOrder::threeOneTwoFour};
// 2 and 3 give the fixed orders; anything else (absent too) gives automatic.
EnlargedWaveformOrder stored(const char* key, const Defaults& defaults);
void store(EnlargedWaveformOrder order, bool vertical, Defaults& defaults);
// The decks to draw, in order, for an arrangement, a setting and the connected unit's name.
std::vector<int> decks(bool vertical, EnlargedWaveformOrder setting, const std::optional<std::string>& unit);
// Automatic shows as 1-2-3-4 in the pickers.
inline EnlargedWaveformOrder listShown(EnlargedWaveformOrder o) {
    return o == EnlargedWaveformOrder::automatic ? EnlargedWaveformOrder::oneTwoThreeFour : o;
}
// The pair to store after a click on automatic or fixed: (horizontal, vertical).
std::pair<EnlargedWaveformOrder, EnlargedWaveformOrder> radioClicked(bool automatic, EnlargedWaveformOrder horizontal,
                                                                     EnlargedWaveformOrder vertical);
// "1-2-3-4" or "3-1-2-4".
std::string name(EnlargedWaveformOrder o);
}  // namespace EnlargedWaveformOrders

}  // namespace sorvane
