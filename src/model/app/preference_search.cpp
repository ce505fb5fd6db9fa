#include "model/app/preference_search.h"

#include <algorithm>

#include "library/rules/related_score.h"
#include "platform/unicode.h"

namespace sorvane {

namespace PreferenceCategories {

const std::vector<PreferenceCategory>& all() {
    using C = PreferenceCategory;
    static const std::vector<C> list = {C::cloud,    C::view, C::audio,    C::analysis,   C::controller,
                                        C::keyboard, C::dvs,  C::advanced, C::extensions, C::djSystem};
    return list;
}

std::string key(PreferenceCategory c) {
    switch (c) {
    case PreferenceCategory::cloud: return "pref.cat.cloud";
    case PreferenceCategory::view: return "pref.cat.view";
    case PreferenceCategory::audio: return "pref.cat.audio";
    case PreferenceCategory::analysis: return "pref.cat.analysis";
    case PreferenceCategory::controller: return "pref.cat.controller";
    case PreferenceCategory::keyboard: return "pref.cat.keyboard";
    case PreferenceCategory::dvs: return "pref.cat.dvs";
    case PreferenceCategory::advanced: return "pref.cat.advanced";
    case PreferenceCategory::extensions: return "pref.cat.extensions";
    case PreferenceCategory::djSystem: return "pref.cat.djSystem";
    }
    return {};
}

bool fromKey(const std::string& k, PreferenceCategory& out) {
    for (PreferenceCategory c : all())
        if (key(c) == k) {
            out = c;
            return true;
        }
    return false;
}

bool listed(PreferenceCategory c, AppMode mode) {
    using C = PreferenceCategory;
    if (c == C::cloud || c == C::view || c == C::audio || c == C::analysis) return true;
    switch (mode) {
    case AppMode::exportMode: return c == C::djSystem || c == C::keyboard || c == C::advanced;
    case AppMode::performance:
        return c == C::controller || c == C::keyboard || c == C::advanced || c == C::dvs || c == C::extensions;
    case AppMode::lighting: return c == C::extensions || c == C::advanced;
    case AppMode::edit: return c == C::keyboard || c == C::advanced;
    }
    return false;
}

std::vector<PreferenceCategory> shown(AppMode mode) {
    std::vector<PreferenceCategory> out;
    for (PreferenceCategory c : all())
        if (listed(c, mode)) out.push_back(c);
    return out;
}

}  // namespace PreferenceCategories

namespace PreferenceSearch {

const std::vector<Entry>& entries() {
    using C = PreferenceCategory;
    static const std::vector<Entry> table = {
        {"cloud", C::cloud, {"pref.cat.cloud", "cloud.account", "cloud.librarySync", "cloud.music", "cloud.shares"}},
        {"view.layout", C::view, {"pref.view.layout"}},
        {"view.displayType", C::view, {"pref.view.displayType", "pref.view.beatCount", "pref.view.jogDisplay"}},
        {"view.color", C::view, {"pref.view.color", "pref.view.waveformColor"}},
        {"view.enlargedOrder", C::view, {"pref.view.enlargedOrder"}},
        {"view.displayChoices", C::view, {"pref.view.keyFormat", "pref.view.hotCueColor", "pref.view.vocal"}},
        {"view.samplerColor", C::view, {"pref.samplerColor"}},
        {"view.display16", C::view, {"pref16.view.display", "pref23.view.deck"}},
        {"view.browserPanel", C::view, {"pref12.view.browserPanel"}},
        {"view.mediaBrowser", C::view, {"pref21f.view.mediaBrowser"}},
        {"view.browse", C::view, {"pref21m.view.browse"}},
        {"view.effectPanel", C::view, {"r21ar.effectPanel"}},
        {"audio",
         C::audio,
         {"pref.cat.audio", "pref.audio.device", "pref.audio.sampleRate", "pref.audio.bufferSize",
          "pref.audio.configuration", "pref.audio.inputOutput", "pref.audio.masterOutput",
          "pref.audio.outputChannels"}},
        {"analysis",
         C::analysis,
         {"pref.cat.analysis", "pref.analysis.track", "pref.analysis.cue", "pref.cue.prohibit",
          "pref.cue.setDuringAnalysis"}},
        {"controller.deck",
         C::controller,
         {"pref.controller.deck", "pref.deck.loadLock", "pref.deck.needleLock", "pref.deck.memoryCueCallLock"}},
        {"controller.load", C::controller, {"pref.deck.load", "pref.deck.instantDoubles"}},
        {"controller.autoCue", C::controller, {"pref16.autoCue"}},
        {"controller.jog", C::controller, {"pref.deck.jog", "pref.deck.jogRotationSpeed"}},
        {"controller.continuous", C::controller, {"pref.deck.continuous"}},
        {"controller.mixer",
         C::controller,
         {"pref.controller.mixer", "pref.mixer.eq", "pref.mixer.faderCurve", "pref.mixer.crossfaderCurve"}},
        {"controller.unit", C::controller, {"pref.unit", "pref23.unit.slipMode", "pref23.unit.autoBeatLoop"}},
        {"controller.smartFader", C::controller, {"pref.smartFader"}},
        {"controller.mergeFx", C::controller, {"pref.mfx"}},
        {"controller.cfx", C::controller, {"pref21k.cfx"}},
        {"controller.quantize", C::controller, {"pref.quantize"}},
        {"controller.mixPointLink", C::controller, {"pref.mpl"}},
        {"controller.rec", C::controller, {"pref.rec.title", "pref.others.link"}},
        {"controller.others", C::controller, {"pref.vinylSpeed", "pref.jogCutter", "pref.mic", "pref.sequenceLoad"}},
        {"controller.samplerSlot", C::controller, {"pref.samplerSlot"}},
        {"controller.samplerAuto", C::controller, {"r21q.samplerAuto"}},
        {"controller.capture", C::controller, {"r21ar.capture", "r21ar.capture.folder", "r21ar.capture.bank"}},
        {"controller.eqControl", C::controller, {"r21ar.eqControl"}},
        {"controller.releaseFx", C::controller, {"r21bi.releaseFx"}},
        {"keyboard", C::keyboard, {"pref.cat.keyboard"}},
        {"dvs", C::dvs, {"pref.cat.dvs", "dvs.enable", "dvs.routing", "dvs.signal", "dvs.vinyl"}},
        {"advanced.sync", C::advanced, {"pref.adv.beatBpmSync"}},
        {"advanced.hotCue", C::advanced, {"pref.adv.hotCue"}},
        {"advanced.browse",
         C::advanced,
         {"pref.adv.browse", "r21ao.pref.tagList", "r21bb.pref.libraryProtection", "r21ao.pref.itunes"}},
        {"advanced.database", C::advanced, {"pref16.database"}},
        {"extensions.kplLighting", C::extensions, {"lighting.kpl.title"}},
        {"extensions.stems", C::extensions, {"pref.ext.stems"}},
        {"djSystem", C::djSystem, {"pref.cat.djSystem", "djsys.player", "djsys.kplDisplay", "djsys.mixer"}},
    };
    return table;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out, folded;
    size_t i = 0;
    while (i <= text.size()) {
        const size_t j = std::min(text.find(' ', i), text.size());
        std::string piece = text.substr(i, j - i);
        i = j + 1;
        const bool blank = std::all_of(piece.begin(), piece.end(), [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        });
        if (piece.empty() || blank) continue;
        std::string f = foldCase(piece);
        if (std::find(folded.begin(), folded.end(), f) != folded.end()) continue;
        folded.push_back(std::move(f));
        out.push_back(std::move(piece));
    }
    return out;
}

bool matches(const std::vector<std::string>& keywords, const std::vector<std::string>& ws) {
    for (const auto& w : ws)
        for (const auto& k : keywords)
            if (CratelineRelatedScore::searchContains(k, w)) return true;
    return false;
}

std::vector<Entry> results(const std::vector<Entry>& list, const std::string& text, AppMode mode,
                           const std::function<std::string(const std::string&)>& translate) {
    const auto ws = words(text);
    if (ws.empty()) return {};
    std::vector<Entry> out;
    for (const auto& e : list) {
        if (!PreferenceCategories::listed(e.category, mode)) continue;
        std::vector<std::string> texts;
        texts.reserve(e.keywords.size());
        for (const auto& k : e.keywords) texts.push_back(translate ? translate(k) : k);
        if (matches(texts, ws)) out.push_back(e);
    }
    return out;
}

}  // namespace PreferenceSearch

}  // namespace sorvane
