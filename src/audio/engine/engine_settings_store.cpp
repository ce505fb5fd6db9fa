#include "audio/engine/engine_settings_store.h"

#include <algorithm>
#include <climits>

#include "platform/defaults.h"

namespace sorvane {

namespace {
bool boolOr(const DefaultsDictionary& d, const char* key, bool fallback) {
    const bool* b = dictionaryEntry<bool>(d, key);
    return b ? *b : fallback;
}
// Numbers are stored as doubles; an integer is taken as its value too.
double numberOr(const DefaultsDictionary& d, const char* key, double fallback) {
    if (const double* x = dictionaryEntry<double>(d, key)) return *x;
    if (const int64_t* i = dictionaryEntry<int64_t>(d, key)) return double(*i);
    return fallback;
}
}  // namespace

MixerSettings loadMixerSettings(const Defaults& defaults) {
    MixerSettings s;
    const auto dict = defaults.dictionaryValue("mixerSettings");
    if (!dict) return s;
    s.isolator = boolOr(*dict, "isolator", s.isolator);
    s.eqTypeNVS2 = boolOr(*dict, "nvs2", s.eqTypeNVS2);
    if (const int64_t* i = dictionaryEntry<int64_t>(*dict, "faderCurve"))
        s.channelFaderCurve = int32_t(std::clamp<int64_t>(*i, INT32_MIN, INT32_MAX));
    s.crossfaderCurve = float(numberOr(*dict, "crossfaderCurve", s.crossfaderCurve));
    s.crossfaderReverse = boolOr(*dict, "reverse", s.crossfaderReverse);
    s.outputLevelDB = float(numberOr(*dict, "outputLevel", s.outputLevelDB));
    s.mono = boolOr(*dict, "mono", s.mono);
    s.limiter = boolOr(*dict, "limiter", s.limiter);
    return s;
}

void saveMixerSettings(const MixerSettings& s, Defaults& defaults) {
    DefaultsDictionary d;
    d["isolator"] = s.isolator;
    d["nvs2"] = s.eqTypeNVS2;
    d["faderCurve"] = int64_t(s.channelFaderCurve);
    d["crossfaderCurve"] = double(s.crossfaderCurve);
    d["reverse"] = s.crossfaderReverse;
    d["outputLevel"] = double(s.outputLevelDB);
    d["mono"] = s.mono;
    d["limiter"] = s.limiter;
    defaults.set("mixerSettings", d);
}

QuantizeSettings loadQuantizeSettings(const Defaults& defaults) {
    QuantizeSettings s;
    const auto dict = defaults.dictionaryValue("quantizeSettings");
    if (!dict) return s;
    s.snapBeats = numberOr(*dict, "snap", s.snapBeats);
    s.hotCueBeats = numberOr(*dict, "hotCue", s.hotCueBeats);
    s.loopBeats = numberOr(*dict, "loop", s.loopBeats);
    s.immediate = boolOr(*dict, "immediate", s.immediate);
    s.allDecks = boolOr(*dict, "allDecks", s.allDecks);
    s.reverse = boolOr(*dict, "reverse", s.reverse);
    return s;
}

void saveQuantizeSettings(const QuantizeSettings& s, Defaults& defaults) {
    DefaultsDictionary d;
    d["snap"] = s.snapBeats;
    d["hotCue"] = s.hotCueBeats;
    d["loop"] = s.loopBeats;
    d["immediate"] = s.immediate;
    d["allDecks"] = s.allDecks;
    d["reverse"] = s.reverse;
    defaults.set("quantizeSettings", d);
}

bool savedRecommendedCurve(const Defaults& defaults) {
    return defaults.boolValue(SmartFaderSettings::recommendedCurveKey).value_or(true);
}

SmartFaderSettings defaultSmartFaderSettings(const Defaults& defaults) {
    SmartFaderSettings s;
    s.recommendedCurve = savedRecommendedCurve(defaults);
    return s;
}

}  // namespace sorvane
