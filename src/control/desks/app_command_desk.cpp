#include "control/desks/app_command_desk.h"

#include <algorithm>
#include <cmath>

#include "analysis/deck_display_math.h"

namespace sorvane {

bool TrackLoadUndo::dropsUndo(const BrowserSource& source) {
    return source.kind == BrowserSource::Kind::folder || source.kind == BrowserSource::Kind::related;
}

void TrackLoadUndo::eliminate(int deck, const std::filesystem::path& url) {
    if (deck < 1 || deck > dropDecks) return;
    drops[deck] = url;
}

void TrackLoadUndo::observe(int deck, const std::optional<std::filesystem::path>& url, double position,
                            bool playing, double time) {
    std::optional<Sample> previous;
    if (auto it = samples.find(deck); it != samples.end()) previous = it->second;
    samples[deck] = Sample{url, std::isfinite(position) ? position : 0.0, playing, time};
    if (!previous || previous->url == url) return;
    if (url) lastLoadedDeck = deck;
    if (auto drop = drops.find(deck); drop != drops.end()) {
        const bool named = url && drop->second == *url;
        drops.erase(drop);
        if (named) {
            entries.clear();
            return;
        }
    }
    entries = {Entry{deck, previous->url, previous->position}};
}

std::optional<TrackLoadUndo::Restore> TrackLoadUndo::undo(double) const {
    if (entries.empty()) return std::nullopt;
    const Entry& e = entries.back();
    bool playing = false;
    if (e.url) {
        if (auto it = samples.find(e.deck); it != samples.end()) playing = it->second.playing;
    }
    return Restore{e.deck, e.url, e.position, playing};
}

// ---------------------------------------------------------------------------------------------
// Application command desk

std::optional<LibraryNavigator::Panel> AppSurface::shownPanel() const {
    using P = LibraryNavigator::Panel;
    if (videoAvailable && videoPanel) return P::video;
    if (recPanel) return P::rec;
    if (mixerPanel) return P::mixer;
    if (samplerPanel) return P::sampler;
    if (fxPanel) return P::fx;
    return std::nullopt;
}

namespace AppCommandDesk {

namespace {

std::optional<int> deskDeck(std::optional<int> deck) {
    if (deck && *deck >= 1 && *deck <= 4) return deck;
    return std::nullopt;
}

AppEffect effect(AppEffect::Kind kind, int deck = 0) {
    AppEffect e;
    e.kind = kind;
    e.deck = deck;
    return e;
}

void showPanel(std::optional<LibraryNavigator::Panel> panel, AppSurface& s) {
    using P = LibraryNavigator::Panel;
    s.fxPanel = panel == P::fx;
    s.samplerPanel = panel == P::sampler;
    s.mixerPanel = panel == P::mixer;
    s.recPanel = panel == P::rec;
    if (s.videoAvailable) s.videoPanel = panel == P::video;
}

std::optional<size_t> firstIndex(const std::vector<std::filesystem::path>& list, const std::filesystem::path& url) {
    auto it = std::find(list.begin(), list.end(), url);
    if (it == list.end()) return std::nullopt;
    return size_t(it - list.begin());
}

}  // namespace

const std::set<std::string>& names() {
    static const std::set<std::string> set{
        "FxPanel", "MixerPanel", "SamplerPanel", "RecPanel", "MixPointLinkPanel", "AutoMixStartStop", "Rec",
        "BrowseUp", "BrowseDown", "TrackNext", "TrackPrev", "Forward", "Back", "RelatedTracks",
        "SwitchActiveWindow", "ToggleLayout", "PanelForward", "PanelBack", "ZoomIn", "ZoomOut", "ZoomReset",
        "LoadDeck", "ShowGridPanel", "MetronomeOnOff", "MetronomeVolume", "AnalysisLock", "GridSet11Bars",
        "GridAdjustDouble", "GridAdjustHalf", "GridAdjustPartial", "GridAdjustWhole", "GridUndo", "GridRedo",
        "UndoTrackLoad", "LocateLoadedTrack", "SearchCollection", "CreatePlaylist", "ShowInFinder", "Exit"};
    return set;
}

std::vector<AppEffect> browse(int steps, AppSurface& s) {
    if (s.navigator.focus == LibraryNavigator::Focus::tree) {
        if (steps == 0) return {};
        AppEffect e = effect(AppEffect::Kind::treeStep);
        e.steps = steps;
        return {e};
    }
    if (auto next = LibraryNavigator::trackStep(steps, s.navigator, s.onScreen, s.selection)) s.selection = *next;
    return {};
}

void zoom(int steps, std::optional<int> deck, AppSurface& s) {
    deck = deskDeck(deck);
    if (s.exportWaveRatio) {
        s.exportWaveRatio = int(std::clamp<int64_t>(int64_t(*s.exportWaveRatio) - steps, 1, 20));
        return;
    }
    if (s.mixPointLinkPanel) {
        const int64_t top = int64_t(DeckDisplayMath::mixPointLinkZoomSeconds.size()) - 1;
        s.mixPointLinkZoom = int(std::clamp<int64_t>(int64_t(s.mixPointLinkZoom) - steps, 0, top));
        return;
    }
    const int64_t top = int64_t(DeckDisplayMath::zoomSeconds.size()) - 1;
    for (size_t i = 0; i < s.deckZoom.size(); ++i)
        if (!deck || int(i) + 1 == *deck)
            s.deckZoom[i] = int(std::clamp<int64_t>(int64_t(s.deckZoom[i]) - steps, 0, top));
}

std::vector<AppEffect> perform(const std::string& name, std::optional<int> given, bool down, AppSurface& s) {
    using K = AppEffect::Kind;
    using Op = GridEditOperation;
    if (!down) return {};
    const std::optional<int> deck = deskDeck(given);
    const int deckOr1 = deck.value_or(1);
    if (name == "FxPanel") s.fxPanel = !s.fxPanel;
    else if (name == "MixerPanel") s.mixerPanel = !s.mixerPanel;
    else if (name == "SamplerPanel") s.samplerPanel = !s.samplerPanel;
    else if (name == "RecPanel") s.recPanel = !s.recPanel;
    else if (name == "MixPointLinkPanel") s.mixPointLinkPanel = !s.mixPointLinkPanel;
    else if (name == "AutoMixStartStop") return {effect(K::toggleAutomix)};
    else if (name == "Rec") return {effect(K::toggleRecording)};
    else if (name == "BrowseUp" || name == "BrowseDown") return browse(name == "BrowseUp" ? -1 : 1, s);
    else if (name == "TrackNext" || name == "TrackPrev") {
        if (!deck) return {};
        std::optional<size_t> current;
        if (auto t = s.deckTracks.find(*deck); t != s.deckTracks.end()) current = firstIndex(s.onScreen, t->second);
        // One step from the deck's track; from the first track when it is not on screen. No wrap.
        int64_t next = current ? int64_t(*current) + (name == "TrackNext" ? 1 : -1) : 0;
        if (s.onScreen.empty() || next < 0 || next >= int64_t(s.onScreen.size())) return {};
        AppEffect e = effect(K::load, *deck);
        e.url = s.onScreen[size_t(next)];
        e.list = s.onScreen;
        return {e};
    } else if (name == "Forward" || name == "Back") {
        AppEffect e = effect(K::treePress);
        e.press = name;
        return {e};
    } else if (name == "RelatedTracks") {
        s.navigator.focus = LibraryNavigator::Focus::tree;
        return {effect(K::showRelated)};
    } else if (name == "SwitchActiveWindow" || name == "ToggleLayout") s.browseLayout = !s.browseLayout;
    else if (name == "PanelForward") showPanel(LibraryNavigator::panelAfter(s.shownPanel(), s.videoAvailable), s);
    else if (name == "PanelBack") {
        using P = LibraryNavigator::Panel;
        std::vector<P> cycle{P::fx, P::sampler, P::mixer, P::rec};
        if (s.videoAvailable) cycle.push_back(P::video);
        const auto shown = s.shownPanel();
        std::optional<P> back;
        if (!shown) back = cycle.back();
        else if (auto it = std::find(cycle.begin(), cycle.end(), *shown); it != cycle.end() && it != cycle.begin())
            back = *(it - 1);
        showPanel(back, s);
    } else if (name == "ZoomIn") zoom(1, deck, s);
    else if (name == "ZoomOut") zoom(-1, deck, s);
    else if (name == "ZoomReset") {
        if (s.exportWaveRatio) s.exportWaveRatio = 8;
        else if (s.mixPointLinkPanel) return {};
        else if (!deck) s.deckZoom.assign(4, 4);
        else if (size_t(*deck - 1) < s.deckZoom.size()) s.deckZoom[size_t(*deck - 1)] = 4;
    } else if (name == "LoadDeck") {
        if (deck) return {effect(K::loadSelected, *deck)};
    } else if (name == "ShowGridPanel") s.gridPanel[deckOr1] = true;
    else if (name == "MetronomeOnOff") {
        if (!deck) return {};
        auto it = s.metronome.find(*deck);
        const int level = it != s.metronome.end() && it->second >= 1 ? 0 : std::clamp(s.metronomeVolume, 1, 3);
        s.metronome[*deck] = level;
        AppEffect e = effect(K::metronome, *deck);
        e.steps = level;
        return {e};
    } else if (name == "MetronomeVolume") {
        if (!deck) return {};
        auto it = s.metronome.find(*deck);
        if (it == s.metronome.end() || it->second < 1) return {};
        it->second = it->second % 3 + 1;
        AppEffect e = effect(K::metronome, *deck);
        e.steps = it->second;
        return {e};
    } else if (name == "AnalysisLock") {
        if (deck) return {effect(K::analysisLock, *deck)};
    } else if (name == "GridSet11Bars" || name == "GridAdjustPartial" || name == "GridAdjustDouble" ||
               name == "GridAdjustHalf") {
        const bool anyDeck = name == "GridAdjustDouble" || name == "GridAdjustHalf";
        if (!deck && !anyDeck) return {};
        AppEffect e = effect(K::gridEdit, deckOr1);
        e.operation = Op::of(name == "GridSet11Bars"      ? Op::Kind::setDownbeat
                             : name == "GridAdjustPartial" ? Op::Kind::resetHere
                             : name == "GridAdjustDouble"  ? Op::Kind::doubleTempo
                                                           : Op::Kind::halve);
        return {e};
    } else if (name == "GridAdjustWhole") {
        if (deck) return {effect(K::gridRange, *deck)};
    } else if (name == "GridUndo" || name == "GridRedo") {
        if (deck) return {effect(name == "GridUndo" ? K::gridUndo : K::gridRedo, *deck)};
    } else if (name == "UndoTrackLoad") return {effect(K::undoLoad)};
    else if (name == "LocateLoadedTrack") {
        std::vector<int> order;
        if (s.lastLoadedDeck) order.push_back(*s.lastLoadedDeck);
        order.insert(order.end(), s.shownDecks.begin(), s.shownDecks.end());
        for (int d : order)
            if (auto t = s.deckTracks.find(d); t != s.deckTracks.end()) {
                s.selection = t->second;
                AppEffect e = effect(K::locate);
                e.url = t->second;
                return {e};
            }
    } else if (name == "SearchCollection") return {effect(K::focusSearch)};
    else if (name == "CreatePlaylist") return {effect(K::createPlaylist)};
    else if (name == "ShowInFinder") {
        if (s.selection) {
            AppEffect e = effect(K::reveal);
            e.url = *s.selection;
            return {e};
        }
    } else if (name == "Exit") return {effect(K::confirmQuit)};
    return {};
}

}  // namespace AppCommandDesk

}  // namespace sorvane
