#include "audio/deck/deck_settings.h"

#include <cmath>

#include "platform/defaults.h"

namespace sorvane {

namespace {
std::string player(int deck, const char* suffix) { return "Player" + std::to_string(deck - 1) + suffix; }

struct Entry {
    double beats;
    int value;
};
constexpr Entry kLoopTable[16] = {{1.0 / 64, 15}, {1.0 / 32, 1}, {1.0 / 16, 2}, {1.0 / 8, 3}, {1.0 / 4, 4}, {1.0 / 2, 6},
                                  {1, 8},         {2, 9},        {4, 11},       {8, 12},      {16, 13},     {32, 14},
                                  {64, 16},       {128, 17},     {256, 18},     {512, 19}};
std::optional<int> entryOf(double beats) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(kLoopTable[i].beats - beats) < 1e-9) return i;
    return std::nullopt;
}
}  // namespace

std::optional<ExportWindowLayout> exportWindowLayout(int raw) {
    if (raw < 1 || raw > 5) return std::nullopt;
    return ExportWindowLayout(raw);
}

int playerHeight(ExportWindowLayout l) {
    switch (l) {
    case ExportWindowLayout::onePlayer: return 258;
    case ExportWindowLayout::twoPlayer:
    case ExportWindowLayout::dualPlayer: return 377;
    case ExportWindowLayout::simplePlayer: return 61;
    case ExportWindowLayout::fullBrowser: return 0;
    }
    return 0;
}

std::optional<std::string> MasterTempoKeep::key(int deck) {
    if (deck < 1 || deck > 4) return std::nullopt;
    return player(deck, "_MasterTempo");
}
bool MasterTempoKeep::saved(int deck, const Defaults& d) {
    const auto k = key(deck);
    return k ? d.boolValue(*k).value_or(false) : false;
}
void MasterTempoKeep::save(int deck, bool on, Defaults& d) {
    if (const auto k = key(deck)) d.set(*k, on);
}
std::vector<bool> MasterTempoKeep::launch(const Defaults& d) {
    std::vector<bool> out;
    for (int deck = 1; deck <= 4; ++deck) out.push_back(saved(deck, d));
    return out;
}
std::optional<bool> MasterTempoKeep::exportLayout(ExportSyncKeep::LayoutAction action, int deck, const Defaults& d) {
    if (action != ExportSyncKeep::LayoutAction::restoreSync || deck < 1 || deck > 4) return std::nullopt;
    return saved(deck, d);
}

std::string AutoBeatLoopKeep::key(int deck) { return player(deck, "_AutoBeatLoopID_PlayerControllPanel"); }

std::optional<int> AutoBeatLoopKeep::index(int v) {
    if (v == 5 || v == 7) return std::nullopt;
    if (v == 10) return 8;
    for (int i = 0; i < 16; ++i)
        if (kLoopTable[i].value == v) return i;
    return 8;
}

std::optional<int> AutoBeatLoopKeep::value(double beats) {
    if (auto i = entryOf(beats)) return kLoopTable[*i].value;
    return std::nullopt;
}

double AutoBeatLoopKeep::saved(int deck, const Defaults& d) {
    const int64_t stored = d.intValue(key(deck)).value_or(defaultValue);
    const auto i = index(stored >= INT32_MIN && stored <= INT32_MAX ? int(stored) : 0);
    return i ? kLoopTable[*i].beats : 4.0;
}

void AutoBeatLoopKeep::save(int deck, double beats, Defaults& d) {
    if (auto v = value(beats)) d.set(key(deck), *v);
}

double AutoBeatLoopKeep::step(double b, bool up) {
    if (auto i = entryOf(b)) {
        const int j = up ? *i + 1 : *i - 1;
        return j >= 0 && j < 16 ? kLoopTable[j].beats : b;
    }
    return up ? std::min(2 * b, 512.0) : std::max(b / 2, 1.0 / 64);
}

std::string ExportSyncKeep::key(int deck) { return player(deck, "_Sync"); }
bool ExportSyncKeep::saved(int deck, const Defaults& d) { return d.boolValue(key(deck)).value_or(false); }
void ExportSyncKeep::save(int deck, bool on, Defaults& d) { d.set(key(deck), on); }
ExportSyncKeep::LayoutAction ExportSyncKeep::action(ExportWindowLayout l) {
    return l == ExportWindowLayout::twoPlayer || l == ExportWindowLayout::dualPlayer ? LayoutAction::restoreSync
                                                                                     : LayoutAction::pauseOthers;
}

int SamplerCaptureSettings::bank(const Defaults& d) {
    const auto v = d.intValue(bankKey);
    return v && *v >= 1 && *v <= 3 ? int(*v) : 4;
}
void SamplerCaptureSettings::setBank(int b, Defaults& d) {
    if (b >= 1 && b <= 4 && b != bank(d)) d.set(bankKey, b);
}
std::optional<std::filesystem::path> SamplerCaptureSettings::folder(const Defaults& d) {
    auto s = d.stringValue(folderKey);
    if (!s || s->empty()) return std::nullopt;
    return std::filesystem::path(*s);
}
void SamplerCaptureSettings::setFolder(const std::optional<std::filesystem::path>& f, Defaults& d) {
    if (!f) {
        d.remove(folderKey);
        return;
    }
    const auto current = folder(d);
    if (current && *current == *f) return;
    d.set(folderKey, f->string());
}
int SamplerCaptureSettings::slicerTarget(int b, bool slot16) { return (b >= 1 && b <= 3 ? b - 1 : 3) * 16 + (slot16 ? 8 : 0); }

FxPanelLayout FxPanelLayoutKeep::saved(const Defaults& d) {
    const auto v = d.intValue(key);
    if (v && *v >= 1 && *v <= 3) return FxPanelLayout(*v);
    return FxPanelLayout::both;
}
std::optional<FxPanelLayout> FxPanelLayoutKeep::fromRaw(int raw) {
    if (raw < 1 || raw > 3) return std::nullopt;
    return FxPanelLayout(raw);
}

double ExportBeatJump::beats(int id) { return id >= 2 && id <= 7 ? std::ldexp(1.0, id) : 0; }

}  // namespace sorvane
