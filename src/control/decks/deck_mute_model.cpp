#include "control/decks/deck_mute_model.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace sorvane {

namespace {

const char* const kKxpFamily[] = {"KXP-RX", "KXP-RX2", "KXP-RX3", "OMBRA-DUO", "KXP-AN", "KXP-RR"};

// Model names in order (the first match decides) with whether the model is a controller rather
// than a mixer or an all-in-one unit with a mixer of its own.
const std::pair<const char*, bool> kDeviceKinds[] = {
    {"KDC-SR", true},      {"KDC-SB2", true},      {"KDC-SB", true},     {"KDC-SX", true},
    {"KDC-SX2", true},     {"KDC-SX2 2IN2OUT", true}, {"KDC-ERGO", true}, {"KDC-WEGA4", true},
    {"KDC-WEGA3", true},   {"KDC-WEGA2", true},    {"KDC-WEGA", true},   {"KDC-SZ", false},
    {"KDC-RX", true},      {"KDC_RX 2IN2OUT", true}, {"KDC-RZ", true},   {"KDC-RZX", true},
    {"KDC-RB", true},      {"KDC-RR", true},       {"KDC-1000", true},   {"KDC-800", true},
    {"KDC-FLX10", true},   {"KDC-FLX6", true},     {"KDC-FLX4", true},   {"KDC-FLX2", true},
    {"KDC-400", true},     {"KDC-200", true},      {"KDC-REV7", false},  {"KDC-REV5", true},
    {"KDC-GRV6", true},    {"KXP-XZ (1)", false},  {"KXP-XZ (2)", false}, {"KXP-AZ", false},
    {"KXP-RX2", true},     {"KXP-RX3", true},      {"KXP-RR", true},     {"KXP-RX", true},
    {"KXP-AERO", true},    {"KXP-R1", true},       {"ORBA-QUAD", false}, {"OMBRA-DUO", true},
    {"KXP-AN", true},      {"KMX-2000", false},    {"KMX-2000_INPUT/OUTPUT", false}, {"KMX-V5", false},
    {"SYMPHRIA", false},   {"KMX-A9", false},      {"KMX-V10", false},   {"KMX-900NVS2", false},
    {"KMX-TOUR1", false},  {"KMX-450", false},     {"KMX-250MK2", false}, {"KMX-S9", false},
    {"KMX-S11", false},    {"KMX-S7", false},      {"INTERFACE2", false}, {"KMX-750MK2", false},
    {"KMX-T1", false},     {"KMX", false},         {"RMX", false}};

bool muteDeckIndexOk(int d) { return d >= 1 && d <= 4; }

// Decks 1 and 3 for a name ending "Left", 2 and 4 otherwise (as 0-based indexes).
std::array<int, 2> muteSideOf(const std::string& name) {
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, "Left") == 0) return {0, 2};
    return {1, 3};
}

}  // namespace

const char* DeckMuteModel::overlayName(Overlay o) {
    switch (o) {
    case Overlay::normal: return "normal";
    case Overlay::audioUnavailable: return "audioUnavailable";
    case Overlay::externalInput: return "externalInput";
    case Overlay::samplerInput: return "samplerInput";
    case Overlay::instantScratch: return "instantScratch";
    }
    return "normal";
}

std::optional<DeckMuteModel::Overlay> DeckMuteModel::overlayFromName(std::string_view name) {
    for (Overlay o : {Overlay::normal, Overlay::audioUnavailable, Overlay::externalInput, Overlay::samplerInput,
                      Overlay::instantScratch})
        if (name == overlayName(o)) return o;
    return std::nullopt;
}

const std::set<std::string>& DeckMuteModel::reportNames() {
    static const std::set<std::string> names = {
        "PeerUsbPortName.USBA", "PeerUsbPortName.USBB", "UsbASelectState.Left", "UsbASelectState.Right",
        "UsbBSelectState.Left", "UsbBSelectState.Right", "InputSelect.Left.LINE", "InputSelect.Right.LINE",
        "InputSelect", "InputSelect.USB", "InputSelect.PHONO", "InputSelect.LINE", "InputSelect.USBA",
        "InputSelect.USBB", "InputSelect.PHONOLINE", "InputSelectA", "InputSelectB", "InputSelectExternal",
        "InputSelectA.CH5", "InputSelectA.CH6", "InputSelectB.CH5", "InputSelectB.CH6", "InputSelectExternal.CH5",
        "InputSelectExternal.CH6", "AUXInputSelect.PC", "AUXInputSelect.Line", "AuxInputSelect.ReturnAUX",
        "InstantScratch", "SamplerRoutingSwitch"};
    return names;
}

std::string DeckMuteModel::formatted(std::string_view name) {
    std::string s(name);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    const auto first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    s = s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
    for (const char* prefix : {"HALVORN DJ ", "HALVORN ", "CASTELLANE "})
        if (s.starts_with(prefix)) {
            s.erase(0, std::char_traits<char>::length(prefix));
            break;
        }
    return s;
}

bool DeckMuteModel::matches(std::string_view a, std::string_view b) {
    const std::string fa = formatted(a), fb = formatted(b);
    if (fa.empty() || fb.empty()) return false;
    return fa.find(fb) != std::string::npos || fb.find(fa) != std::string::npos;
}

bool DeckMuteModel::isHalvornMixer(std::string_view name) {
    const std::string fn = formatted(name);
    if (fn.empty()) return false;
    for (const auto& [model, controller] : kDeviceKinds) {
        const std::string_view m(model);
        if (fn.find(m) != std::string::npos || m.find(fn) != std::string_view::npos) return !controller;
    }
    return false;
}

int DeckMuteModel::deck(int channel, int deckCount) {
    const int limit = deckCount >= 5 ? 4 : deckCount;
    return channel >= 0 && channel < limit ? channel : -1;
}

void DeckMuteModel::initialize(const std::string& device, bool twoChannel) {
    if (matches(device, "KDC-RR") || matches(device, "KDC-800")) {
        kdcTwoChannel = twoChannel;
        return;
    }
    for (const char* n : kKxpFamily)
        if (matches(device, n)) {
            kxpFamily = true;
            return;
        }
    if (matches(device, "KMX-V5")) kmxV5 = true;
}

bool DeckMuteModel::report(const std::string& name, int d, bool on, const std::string& device, int deckCount) {
    if (!reportNames().count(name)) return false;
    const bool deckOk = muteDeckIndexOk(d);
    const int i = deckOk ? d - 1 : 0;
    const auto setInputPort = [&](int in, int p) {
        input[size_t(i)] = in;
        port[size_t(i)] = p;
    };
    if (name == "PeerUsbPortName.USBA" || name == "PeerUsbPortName.USBB") {
        if (!on) return true;
        peer = name.ends_with("USBA") ? 1 : 2;
        for (int& h : input) {
            if (h == 4) h = peer == 1 ? 2 : 3;
            else if (h == 5) h = peer == 1 ? 3 : 2;
        }
    } else if (name == "UsbASelectState.Left" || name == "UsbASelectState.Right") {
        if (peer == 1)
            for (int s : muteSideOf(name)) port[size_t(s)] = on ? 1 : 2;
    } else if (name == "UsbBSelectState.Left" || name == "UsbBSelectState.Right") {
        if (peer == 2)
            for (int s : muteSideOf(name)) port[size_t(s)] = on ? 2 : 1;
    } else if (name == "InputSelect.Left.LINE" || name == "InputSelect.Right.LINE") {
        if (on)
            for (int s : muteSideOf(name == "InputSelect.Left.LINE" ? "Left" : "Right")) port[size_t(s)] = 2;
    } else if (name == "InputSelect") {
        if (!deckOk) return true;
        if (device.find("KDC-RR") != std::string::npos || device.find("KDC-800") != std::string::npos) {
            if (i >= 2) input[size_t(i)] = on ? 6 : 2;
            else if (on) input[size_t(i)] = 2;
        } else if (peer == 0) {
            input[size_t(i)] = on ? 5 : 4;
        } else if (peer == 1) {
            input[size_t(i)] = on ? 3 : 2;
        } else if (peer == 2) {
            input[size_t(i)] = on ? 2 : 3;
        }
    } else if (name == "InputSelect.USB") {
        if (!deckOk || peer < 0 || peer > 2) return true;
        static const int whenOn[] = {4, 2, 3}, whenOff[] = {5, 3, 2};
        input[size_t(i)] = on ? whenOn[peer] : whenOff[peer];
    } else if (name == "InputSelect.PHONO" || name == "InputSelect.LINE") {
        if (deckOk && on) input[size_t(i)] = 1;
    } else if (name == "InputSelect.USBA" || name == "InputSelect.USBB" || name == "InputSelect.PHONOLINE") {
        if (!deckOk || !on) return true;
        if (name == "InputSelect.USBA") setInputPort(2, 1);
        else if (name == "InputSelect.USBB") setInputPort(3, 2);
        else setInputPort(1, 0);
    } else if (name == "InputSelectA" || name == "InputSelectB" || name == "InputSelectExternal") {
        if (!on || d < 1 || d > std::min(deckCount, 4)) return true;
        if (name == "InputSelectA") setInputPort(2, 1);
        else if (name == "InputSelectB") setInputPort(3, 2);
        else setInputPort(1, 0);
    } else if (name == "AUXInputSelect.PC" || name == "AUXInputSelect.Line" || name == "AuxInputSelect.ReturnAUX") {
        if (on && deckCount >= 3) input[2] = name == "AUXInputSelect.PC" ? 2 : 1;
    } else if (name == "InstantScratch") {
        if (deckOk) instantScratch[size_t(i)] = on;
    } else if (name == "SamplerRoutingSwitch") {
        samplerRouting = on;
    }
    return true;
}

void DeckMuteModel::deckState(int d, bool on) {
    if (!muteDeckIndexOk(d)) return;
    selected[size_t(d - 1)] = on ? 1 : 2;
    if (kxpFamily && !kxpSelectionKnown) {
        kxpSelectionKnown = true;
        for (int i = 0; i < 4; ++i)
            if (i != d - 1) selected[size_t(i)] = 2;
    }
}

bool DeckMuteModel::toggleSilent(int d) {
    if (!muteDeckIndexOk(d)) return false;
    silent[size_t(d - 1)] = !silent[size_t(d - 1)];
    return silent[size_t(d - 1)];
}

std::vector<DeckMuteModel::Decision> DeckMuteModel::evaluate(const std::string& device, int deckCount) const {
    std::vector<Decision> out;
    if (deckCount < 1) return out;
    const int n = std::min(deckCount, 4);
    const bool s9 = matches(device, "KMX-S9");
    const bool mixer = isHalvornMixer(device) && !s9;
    for (int i = 0; i < n; ++i) {
        const size_t k = size_t(i);
        const int h = input[k];
        const bool portElsewhere = (peer == 1 && port[k] == 2) || (peer == 2 && port[k] == 1);
        Decision d;
        const auto sideDeselected = [&] {
            const int a = i % 2, b = a + 2;
            return selected[size_t(a)] == 2 && selected[size_t(b)] == 2;
        };
        if (h == 6 && mixer) {
            d.mute = false;
            d.thru = true;
        } else if (h != 6 && silent[k]) {
            d.mute = true;
        } else if (!mixer && portElsewhere) {
            d.mute = true;
        } else if (h == 6) {
            d.mute = false;
            d.thru = true;
        } else if (h == 1 || h == 5) {
            d.mute = true;
        } else if ((h == 2 && peer == 2) || (h == 3 && peer == 1)) {
            d.mute = true;
        } else if (h < 7 && selected[k] == 2 && (kdcTwoChannel || (kxpFamily && kxpSelectionKnown && sideDeselected()))) {
            d.mute = true;
        } else if (i == 3) {
            d.mute = samplerRouting ? std::nullopt : std::optional<bool>(false);
        } else {
            d.mute = false;
        }
        d.view = view(i, s9);
        out.push_back(std::move(d));
    }
    return out;
}

DeckMuteModel::View DeckMuteModel::view(int i, bool s9) const {
    View v;
    if (i < 0 || i > 3) return v;
    const size_t k = size_t(i);
    const std::optional<bool> samplerDefault = i == 3 ? std::optional<bool>(false) : std::nullopt;
    if ((peer == 1 && port[k] == 2) || (peer == 2 && port[k] == 1)) {
        View u;
        u.overlay = Overlay::audioUnavailable;
        u.usbSelect = u.inputSelect = false;
        u.samplerToChannel = samplerDefault;
        return u;
    }
    const int h = input[k];
    if (h == 1 || h == 5 || (h == 2 && peer == 2) || (h == 3 && peer == 1)) {
        View u;
        u.overlay = Overlay::externalInput;
        u.usbSelect = true;
        u.inputSelect = false;
        u.samplerToChannel = samplerDefault;
        return u;
    }
    const auto overlayRule = [&](Overlay o) {
        View u;
        u.overlay = o;
        u.usbSelect = o != Overlay::audioUnavailable;
        u.inputSelect = o != Overlay::audioUnavailable && o != Overlay::externalInput;
        u.instantScratch = o == Overlay::instantScratch;
        if (i == 3 && o != Overlay::instantScratch) u.samplerToChannel = o == Overlay::samplerInput;
        if (o == Overlay::normal) {
            u.notSelected = kdcTwoChannel && selected[k] == 2;
            u.silent = h == 6 ? false : silent[k];
        }
        return u;
    };
    if (s9) return overlayRule(selected[k] == 2 ? Overlay::audioUnavailable : Overlay::normal);
    if (instantScratch[k]) {
        v.overlay = Overlay::instantScratch;
        v.usbSelect = v.inputSelect = v.instantScratch = true;
        return v;
    }
    if (samplerRouting && i == 3) {
        v.overlay = Overlay::samplerInput;
        v.usbSelect = v.inputSelect = true;
        v.samplerToChannel = true;
        v.instantScratch = false;
        return v;
    }
    return overlayRule(Overlay::normal);
}

}  // namespace sorvane
