#include "control/decks/effects_store.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "audio/fx/merge_fx.h"

namespace sorvane {

namespace {

// Numbers of a stored array: integers and doubles alike; none when an entry is of another type.
std::optional<std::vector<double>> storeNumbers(const DefaultsValue& value) {
    const auto* list = std::get_if<DefaultsArray>(&value.v);
    if (!list) return std::nullopt;
    std::vector<double> out;
    out.reserve(list->size());
    for (const auto& v : *list) {
        if (const int64_t* i = std::get_if<int64_t>(&v.v)) out.push_back(double(*i));
        else if (const double* d = std::get_if<double>(&v.v)) out.push_back(*d);
        else return std::nullopt;
    }
    return out;
}

// Integers of a stored array, none when an entry is not an integer.
std::optional<std::vector<int64_t>> storeIntegers(const DefaultsValue& value) {
    const auto* list = std::get_if<DefaultsArray>(&value.v);
    if (!list) return std::nullopt;
    std::vector<int64_t> out;
    for (const auto& v : *list) {
        const int64_t* i = std::get_if<int64_t>(&v.v);
        if (!i) return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

const DefaultsValue* storeEntry(const DefaultsDictionary& d, const std::string& key) {
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, -1000000, 1000000)); }

void snapshotCommands(const DefaultsDictionary& stored, int unit, std::vector<EngineCommand>& out) {
    const auto* snaps = dictionaryEntry<DefaultsDictionary>(stored, "snap" + std::to_string(unit));
    if (!snaps) return;
    // A map's keys are already in ascending string order.
    for (const auto& [key, value] : *snaps) {
        int raw = -1;
        const auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), raw);
        if (ec != std::errc() || end != key.data() + key.size() || !beatEffectFromRaw(raw)) continue;
        const auto numbers = storeNumbers(value);
        if (!numbers) continue;
        const auto snap = FxSnapshot::fromPersisted(*numbers);
        if (!snap) continue;
        out.push_back(EngineCommand::fx(unit, FxControl::storeSnapshot(raw, snap->beatIndex, snap->p0, snap->p1, snap->on0,
                                                                       snap->on1, true)));
    }
}

}  // namespace

std::vector<EngineCommand> EffectsRestore::commands(const DefaultsDictionary& stored) {
    std::vector<EngineCommand> out;
    snapshotCommands(stored, 1, out);
    snapshotCommands(stored, 2, out);
    if (const bool* multi = dictionaryEntry<bool>(stored, "cfxMulti"); multi && *multi)
        out.push_back(EngineCommand::colorMode(true));
    if (const auto* types = storeEntry(stored, "cfxTypes")) {
        if (auto list = storeIntegers(*types))
            for (size_t i = 0; i < list->size() && i < 4; ++i)
                out.push_back(EngineCommand::colorChannelType(int(i) + 1, clampToInt((*list)[i])));
    }
    if (const auto* presets = dictionaryEntry<DefaultsArray>(stored, "mfxPresets")) {
        for (size_t i = 0; i < presets->size() && i < 4; ++i) {
            const auto bytes = storeIntegers((*presets)[i]);
            if (!bytes || (bytes->size() != 5 && bytes->size() != 7)) continue;
            if (std::any_of(bytes->begin(), bytes->end(), [](int64_t b) { return b < 0 || b > 255; })) continue;
            if ((*bytes)[0] > 7) continue;
            MergeFxPreset p;
            p.typeRaw = uint8_t((*bytes)[0]);
            p.buildRaw = uint8_t((*bytes)[1]);
            p.sampleRaw = uint8_t((*bytes)[2]);
            p.releaseRaw = uint8_t((*bytes)[3]);
            p.dropRaw = uint8_t((*bytes)[4]);
            if (bytes->size() == 7) {
                p.buildSlotRaw = (*bytes)[5] >= 64 ? MergeFxPreset::noSlot : uint8_t((*bytes)[5]);
                p.dropSlotRaw = (*bytes)[6] >= 64 ? MergeFxPreset::noSlot : uint8_t((*bytes)[6]);
            } else {
                const MergeFxPreset d = MergeFxPreset::defaultPreset(MergeFxType(p.typeRaw));
                p.buildSlotRaw = d.buildSlotRaw;
                p.dropSlotRaw = d.dropSlotRaw;
            }
            out.push_back(EngineCommand::mergePreset(int(i), p));
        }
    }
    if (const double* v = dictionaryEntry<double>(stored, "mfxVolume"); v && std::isfinite(*v))
        out.push_back(EngineCommand::mergeSampleVolume(float(*v)));
    if (const auto* decks = storeEntry(stored, "mfxDecks")) {
        if (auto list = storeIntegers(*decks))
            for (size_t i = 0; i < list->size() && i < 2; ++i)
                out.push_back(EngineCommand::merge(int(i) + 1, MergeFxControl::deckOf(clampToInt((*list)[i]))));
    }
    if (const auto* slots = storeEntry(stored, "mfxSlots")) {
        if (auto list = storeIntegers(*slots))
            for (size_t i = 0; i < list->size() && i < 2; ++i)
                out.push_back(EngineCommand::merge(int(i) + 1, MergeFxControl::select(clampToInt((*list)[i]))));
    }
    return out;
}

std::vector<std::string> EffectsRestore::unreadableKeys(const DefaultsDictionary& stored) {
    std::vector<std::string> bad;
    auto is = [&](const char* key, auto&& readable) {
        if (const DefaultsValue* v = storeEntry(stored, key); v && !readable(*v)) bad.emplace_back(key);
    };
    auto boolean = [](const DefaultsValue& v) { return std::holds_alternative<bool>(v.v); };
    auto integers = [](const DefaultsValue& v) { return storeIntegers(v).has_value(); };
    is("cfxMulti", boolean);
    is("mfxEnabled", boolean);
    is("mfxStopAfter", boolean);
    is("cfxTypes", integers);
    is("mfxLocked", integers);
    is("mfxDecks", integers);
    is("mfxSlots", integers);
    is("mfxVolume", [](const DefaultsValue& v) { return std::holds_alternative<double>(v.v); });
    is("cfxSingle", [](const DefaultsValue& v) { return std::holds_alternative<DefaultsDictionary>(v.v); });
    is("mfxPresets", [](const DefaultsValue& v) {
        const auto* list = std::get_if<DefaultsArray>(&v.v);
        return list && std::all_of(list->begin(), list->end(), [](const DefaultsValue& e) { return storeIntegers(e).has_value(); });
    });
    for (const char* key : {"snap1", "snap2"})
        is(key, [](const DefaultsValue& v) {
            const auto* d = std::get_if<DefaultsDictionary>(&v.v);
            return d && std::all_of(d->begin(), d->end(), [](const auto& e) { return storeNumbers(e.second).has_value(); });
        });
    return bad;
}

std::vector<int> EffectsRestore::lockedSlots(const DefaultsDictionary& stored) {
    std::vector<int> out;
    const DefaultsValue* v = storeEntry(stored, "mfxLocked");
    if (!v) return out;
    const auto list = storeIntegers(*v);
    if (!list) return out;
    for (int64_t i : *list)
        if (i >= 0 && i <= 3 && std::find(out.begin(), out.end(), int(i)) == out.end()) out.push_back(int(i));
    std::sort(out.begin(), out.end());
    return out;
}

// ---- PAD FX bank ----

PadFxBank::PadFxBank(std::vector<PadFxPreset> presets) : pads(std::move(presets)) {
    const auto& defaults = PadFxPreset::defaults();
    if (pads.size() > defaults.size()) pads.resize(defaults.size());
    for (size_t i = pads.size(); i < defaults.size(); ++i) pads.push_back(defaults[i]);
}

std::optional<PadFxPreset> PadFxBank::edit(int slot, const PadFxPreset& preset) {
    if (slot < 0 || size_t(slot) >= pads.size()) return std::nullopt;
    const auto clean = preset.sanitized();
    if (!clean || *clean == pads[size_t(slot)]) return std::nullopt;
    pads[size_t(slot)] = *clean;
    return clean;
}

DefaultsArray PadFxBank::persisted() const {
    DefaultsArray out;
    for (const auto& p : pads) {
        DefaultsArray numbers;
        for (double x : p.persisted()) numbers.emplace_back(x);
        out.emplace_back(numbers);
    }
    return out;
}

std::optional<PadFxBank> PadFxBank::restored(const std::optional<std::vector<std::vector<double>>>& entries) {
    if (!entries) return std::nullopt;
    const auto& defaults = PadFxPreset::defaults();
    PadFxBank bank({defaults.begin(), defaults.end()});
    for (size_t i = 0; i < entries->size() && i < bank.pads.size(); ++i)
        if (auto p = PadFxPreset::fromPersisted((*entries)[i])) bank.pads[i] = *p;
    return bank;
}

std::optional<std::vector<std::vector<double>>> PadFxBank::numberLists(const DefaultsValue& stored) {
    const auto* list = std::get_if<DefaultsArray>(&stored.v);
    if (!list) return std::nullopt;
    std::vector<std::vector<double>> out;
    for (const auto& e : *list) {
        auto numbers = storeNumbers(e);
        if (!numbers) return std::nullopt;
        out.push_back(std::move(*numbers));
    }
    return out;
}

// ---- Release lever beat lengths ----

std::array<std::string, 3> ReleaseFxBeatValues::keys(ReleaseEffect e) {
    const std::string base = e == ReleaseEffect::echo       ? "kEchoBeatValue"
                             : e == ReleaseEffect::backSpin ? "kBackSpinBeatValue"
                                                            : "kVinylBreakBeatValue";
    return {base + "1", base + "2", base + "3"};
}

std::array<int, 3> ReleaseFxBeatValues::defaultValues(ReleaseEffect e) {
    switch (e) {
    case ReleaseEffect::vinylBrake: return {10, 8, 5};
    case ReleaseEffect::echo: return {6, 4, 3};
    case ReleaseEffect::backSpin: return {9, 7, 6};
    }
    return {10, 8, 5};
}

std::vector<int> ReleaseFxBeatValues::choices(ReleaseEffect e, int position) {
    auto range = [](int lo, int hi) {
        std::vector<int> v;
        for (int i = lo; i <= hi; ++i) v.push_back(i);
        return v;
    };
    if (position < 0 || position > 2) return {};
    if (position == 2) return range(1, 11);
    switch (e) {
    case ReleaseEffect::vinylBrake: return range(3, 10);
    case ReleaseEffect::echo: return position == 0 ? range(1, 9) : range(1, 6);
    case ReleaseEffect::backSpin: return range(4, 10);
    }
    return {};
}

std::optional<std::string> ReleaseFxBeatValues::label(int value) {
    static const char* labels[] = {"1/16", "1/8", "1/4", "1/2", "3/4", "1/1", "2/1", "4/1", "8/1", "16/1", "32/1"};
    if (value < 1 || value > 11) return std::nullopt;
    return labels[value - 1];
}

std::optional<int> ReleaseFxBeatValues::saved(ReleaseEffect e, int position, const Defaults& defaults) {
    if (position < 0 || position > 2) return std::nullopt;
    if (auto v = defaults.intValue(keys(e)[size_t(position)])) return clampToInt(*v);
    return defaultValues(e)[size_t(position)];
}

void ReleaseFxBeatValues::set(ReleaseEffect e, int position, int value, Defaults& defaults) {
    const auto allowed = choices(e, position);
    if (std::find(allowed.begin(), allowed.end(), value) == allowed.end()) return;
    if (saved(e, position, defaults) == value) return;
    defaults.set(keys(e)[size_t(position)], int64_t(value));
}

}  // namespace sorvane
