#pragma once
// Which source each mixer channel of a connected unit plays, from the unit's named reports, and
// so which decks must be muted (a channel not playing this computer), which pass their input
// through, and what each deck display says about it. Computes only; its owner applies the mutes.
// A plain value: its owner serialises access.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

struct DeckMuteModel {
    enum class Overlay { normal, audioUnavailable, externalInput, samplerInput, instantScratch };
    static const char* overlayName(Overlay o);
    static std::optional<Overlay> overlayFromName(std::string_view name);

    struct View {
        Overlay overlay = Overlay::normal;
        bool usbSelect = true;
        bool inputSelect = true;
        bool notSelected = false;
        bool silent = false;
        std::optional<bool> samplerToChannel;  // deck 4 only
        bool instantScratch = false;
        bool operator==(const View&) const = default;
    };
    struct Decision {
        std::optional<bool> mute;  // none: leave the deck's mute as it is
        bool thru = false;
        View view;
        bool operator==(const Decision&) const = default;
    };

    // 0 not reported, 1 USB A, 2 USB B.
    int peer = 0;
    // Per deck: 1 external, 2 USB A, 3 USB B, 4 this computer (port unknown), 5 the other one, 6 thru.
    std::array<int, 4> input{4, 4, 4, 4};
    std::array<int, 4> port{0, 0, 0, 0};
    std::array<int, 4> selected{1, 1, 1, 1};  // 1 selected, 2 not
    std::array<bool, 4> silent{};
    std::array<bool, 4> instantScratch{};
    bool samplerRouting = false;
    bool kdcTwoChannel = false;
    bool kmxV5 = false;
    bool kxpFamily = false;
    bool kxpSelectionKnown = false;
    bool operator==(const DeckMuteModel&) const = default;

    static const std::set<std::string>& reportNames();
    // True when the name is a routing report, whether or not it changed anything.
    bool report(const std::string& name, int deck, bool on, const std::string& device, int deckCount);
    void deckState(int deck, bool on);
    // Flips the deck's user mute; the new value (false for a deck outside 1 ... 4).
    bool toggleSilent(int deck);
    void initialize(const std::string& device, bool twoChannel);
    std::vector<Decision> evaluate(const std::string& device, int deckCount) const;
    View view(int index, bool s9) const;

    static std::string formatted(std::string_view name);
    static bool matches(std::string_view a, std::string_view b);
    static bool isHalvornMixer(std::string_view name);
    static int deck(int channel, int deckCount);
};

}  // namespace sorvane
