// The application command desk's cycle: the model builds a surface of its state, the desk changes
// it and names effects, the model writes back what changed and carries the effects out. Also the
// undo of the latest change of a deck's track.
#include <algorithm>

#include "control/desks/app_command_desk.h"
#include "model/app/app_model.h"
#include "model/features/vovi7_model.h"

namespace sorvane {

namespace {
// The functions that walk the tracks on screen; only they need the (long) list.
bool needsOnScreen(const std::string& name) {
    return name == "TrackNext" || name == "TrackPrev" || name == "BrowseUp" || name == "BrowseDown";
}
}  // namespace

AppSurface AppModel::appSurface(bool withOnScreen) const {
    AppSurface s;
    s.fxPanel = fxPanelShown_;
    s.mixerPanel = vovi7_.mixerShown();
    s.samplerPanel = samplerShown_;
    s.recPanel = vovi7_.recPanelShown();
    s.mixPointLinkPanel = mixPointLink_.shown();
    s.browseLayout = layout_->layout() == DeckLayout::browse;
    s.navigator.focus =
        browserFocus_ == BrowserFocus::tree ? LibraryNavigator::Focus::tree : LibraryNavigator::Focus::tracks;
    s.deckZoom.assign(deckZoom_.begin(), deckZoom_.end());
    if (modeState_->mode() == AppMode::exportMode) s.exportWaveRatio = exportWaveRatio_;
    s.selection = selection_;
    if (withOnScreen) s.onScreen = *onScreenOrder();
    for (int d = 1; d <= kDeckCount; ++d) {
        if (const auto& t = decks()[size_t(d - 1)].track) s.deckTracks[d] = t->url;
        if (const GridEditModel::Deck* e = gridEdit_.deck(d)) s.metronome[d] = e->metronome;
    }
    s.shownDecks = layout_->shownDecks();
    s.metronomeVolume = prefs16_->metronomeLevel() + 1;
    s.lastLoadedDeck = vovi7_.loadUndo.lastLoadedDeck;
    return s;
}

bool AppModel::runAppDesk(const std::string& name, std::optional<int> deck, bool down) {
    if (!AppCommandDesk::names().count(name)) return false;
    if (!down) return true;
    const AppSurface before = appSurface(needsOnScreen(name));
    AppSurface after = before;
    const std::vector<AppEffect> effects = AppCommandDesk::perform(name, deck, down, after);
    if (!(after == before)) applySurface(before, after);
    for (const auto& e : effects) carryOut(e);
    return true;
}

void AppModel::applySurface(const AppSurface& before, const AppSurface& after) {
    if (after.fxPanel != before.fxPanel) setFxPanelShown(after.fxPanel);
    if (after.mixerPanel != before.mixerPanel) setMixerShown(after.mixerPanel);
    if (after.samplerPanel != before.samplerPanel) setSamplerShown(after.samplerPanel);
    if (after.recPanel != before.recPanel) vovi7_.setRecPanelShown(after.recPanel);
    if (after.mixPointLinkPanel != before.mixPointLinkPanel) mixPointLink_.setShown(after.mixPointLinkPanel);
    if (after.browseLayout != before.browseLayout) layout_->toggleBrowse();
    if (!(after.navigator == before.navigator))
        setBrowserFocus(after.navigator.focus == LibraryNavigator::Focus::tree ? BrowserFocus::tree
                                                                                : BrowserFocus::tracks);
    if (after.deckZoom != before.deckZoom && after.deckZoom.size() == size_t(kDeckCount)) {
        std::array<int, kDeckCount> z{};
        std::copy(after.deckZoom.begin(), after.deckZoom.end(), z.begin());
        setDeckZoom(z);
    }
    if (after.exportWaveRatio && after.exportWaveRatio != before.exportWaveRatio)
        setExportWaveRatio(*after.exportWaveRatio);
    if (after.selection != before.selection) setSelection(after.selection);
    emit changed();
}

void AppModel::carryOut(const AppEffect& e) {
    using K = AppEffect::Kind;
    switch (e.kind) {
    case K::load:
        if (validDeck(e.deck)) load(libraryTrack(e.url), e.deck, false, e.list);
        return;
    case K::loadSelected:
        if (validDeck(e.deck) && selection_) load(libraryTrack(*selection_), e.deck);
        return;
    case K::treeStep: emit treeMove(e.steps); return;
    case K::metronome: setMetronome(e.deck, e.steps); return;
    case K::gridEdit:
        if (e.operation) editGrid(e.deck, *e.operation);
        return;
    case K::analysisLock: toggleAnalysisLock(e.deck); return;
    case K::gridUndo: undoGrid(e.deck); return;
    case K::gridRedo: redoGrid(e.deck); return;
    case K::gridRange: setGridRange(e.deck, e.range); return;
    case K::showRelated: setRelatedShown(true); emit changed(); return;
    case K::undoLoad: undoLoad(); return;
    // The changed selection already shows a located track; the shell owns the rest.
    case K::locate:
    case K::treePress:
    case K::reveal:
    case K::toggleAutomix:
    case K::toggleRecording:
    case K::focusSearch:
    case K::createPlaylist:
    case K::confirmQuit: return;
    }
}

void AppModel::undoLoad() {
    const auto restore = vovi7_.loadUndo.undo(clock_->now());
    if (!restore || !validDeck(restore->deck)) return;
    const int deck = restore->deck;
    if (!restore->url) {
        unload(deck);
        return;
    }
    const double position = restore->position;
    const bool playing = restore->playing;
    // The old track comes back where it was, playing again when the deck played.
    load(libraryTrack(*restore->url), deck, false, std::nullopt, [deck, position, playing](EnginePort& engine) {
        if (position > 0) engine.send(EngineCommand::deckDouble(CommandKind::seek, deck, position));
        if (playing) engine.send(EngineCommand::deckOnly(CommandKind::playPause, deck));
    });
}

}  // namespace sorvane
