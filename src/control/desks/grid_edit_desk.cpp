#include "control/desks/grid_edit_desk.h"

#include "analysis/beat_list.h"

#include <algorithm>
#include <cmath>

namespace sorvane {

namespace {

std::optional<GridEditDesk::Outcome> outcome(GridEditDesk::Outcome::Kind kind, int deck,
                                             GridEditRange range = GridEditRange::wholeTrack) {
    GridEditDesk::Outcome o;
    o.kind = kind;
    o.deck = deck;
    o.range = range;
    return o;
}

}  // namespace

GridState GridEditDesk::gridOf(const BeatMap& map, std::optional<double> bpm) {
    const std::vector<double> times = map.times();
    const std::vector<int> numbers = map.numbers();
    if (times.empty()) return {};
    double tempo = bpm.value_or(0);
    if (!bpm) tempo = map.bpm(times.front());
    double downbeat = times.front();
    for (size_t i = 0; i < std::min<size_t>(8, times.size()) && i < numbers.size(); ++i)
        if (numbers[i] == 1) {
            downbeat = times[i];
            break;
        }
    return GridState(tempo, times.front(), downbeat, times, std::vector<int64_t>(numbers.begin(), numbers.end()));
}

Ref<BeatMap> GridEditDesk::send(const GridState& grid, int deck, const DeskEngine& engine) {
    if (grid.beats) {
        const std::vector<double>& times = *grid.beats;
        std::vector<int> numbers(times.size());
        for (size_t i = 0; i < times.size(); ++i) {
            const bool given = grid.beatNumbers && i < grid.beatNumbers->size() && (*grid.beatNumbers)[i] >= 1 &&
                               (*grid.beatNumbers)[i] <= 4;
            numbers[i] = given ? int((*grid.beatNumbers)[i]) : int(i % 4) + 1;
        }
        if (Ref<BeatMap> map = BeatMap::make(times, numbers)) {
            engine.send(EngineCommand::setGrid(deck, grid.bpm, grid.firstBeat, grid.firstDownbeat));
            if (engine.setBeatMap) engine.setBeatMap(map, deck);
            return map;
        }
    }
    // A beat list the engine refuses goes out as a constant grid at its tempo.
    const GridState constant = grid.normalized();
    engine.send(EngineCommand::setGrid(deck, constant.bpm, constant.firstBeat, constant.firstDownbeat));
    return nullptr;
}

GridEditDesk::Settings GridEditDesk::settingsLocked(int deck) const {
    auto it = settings_.find(deck);
    return it == settings_.end() ? Settings{} : it->second;
}

GridEditDesk::Settings GridEditDesk::settings(int deck) const {
    std::lock_guard g(lock_);
    return settingsLocked(deck);
}

void GridEditDesk::set(const Settings& settings, int deck) {
    std::lock_guard g(lock_);
    auto it = settings_.find(deck);
    if (it != settings_.end() && it->second == settings) return;
    settings_[deck] = settings;
}

void GridEditDesk::reset(int deck) {
    std::lock_guard g(lock_);
    taps_.erase(deck);
    counts_.erase(deck);
    line_.erase(deck);
    ++resets_[deck];
}

uint64_t GridEditDesk::resets(int deck) const {
    std::lock_guard g(lock_);
    auto it = resets_.find(deck);
    return it == resets_.end() ? 0 : it->second;
}

std::optional<GridEditDesk::Outcome> GridEditDesk::stamped(std::optional<Outcome> o, const DeckSnapshot& s) const {
    if (!o) return o;
    o->loadSerial = s.loadSerial;
    auto it = resets_.find(o->deck);
    o->resets = it == resets_.end() ? 0 : it->second;
    return o;
}

std::optional<GridState> GridEditDesk::currentGrid(const DeckSnapshot& s, const Settings& settings) const {
    if (!(s.gridBPM > 0)) return std::nullopt;
    if (s.beatMapID != 0) {
        // A map the engine no longer holds counts as no grid.
        Ref<BeatMap> map = BeatMap::alive(s.beatMapID);
        if (!map) return std::nullopt;
        return gridOf(*map, settings.mapBPM);
    }
    GridState g(s.gridBPM, s.gridFirstBeat, s.gridFirstDownbeat);
    if (!g.isValid()) return std::nullopt;
    return g;
}

std::optional<GridState> GridEditDesk::grid(int deck) const {
    std::lock_guard g(lock_);
    if (!engine_.snapshot) return std::nullopt;
    const DeckSnapshot s = engine_.snapshot(deck);
    if (!s.loaded) return std::nullopt;
    return currentGrid(s, settingsLocked(deck));
}

std::optional<GridEditDesk::Outcome> GridEditDesk::edit(const GridEditOperation& op, int deck) {
    std::lock_guard g(lock_);
    if (deck < 1 || deck > engine_.deckCount || !engine_.snapshot) return std::nullopt;
    // Stamped with the load seen before the edit: a load in between makes the outcome stale.
    const DeckSnapshot before = engine_.snapshot(deck);
    std::optional<Outcome> o = editLocked(op, deck);
    return stamped(std::move(o), before);
}

std::optional<GridEditDesk::Outcome> GridEditDesk::editLocked(const GridEditOperation& op, int deck) {
    using K = Outcome::Kind;
    if (deck < 1 || deck > engine_.deckCount || !engine_.snapshot) return std::nullopt;
    const DeckSnapshot s = engine_.snapshot(deck);
    if (!s.loaded) return std::nullopt;
    const Settings settings = settingsLocked(deck);
    if (settings.locked) return outcome(K::locked, deck);
    const std::optional<GridState> current = currentGrid(s, settings);

    if (!current) {
        if (op.kind != GridEditOperation::Kind::taps) return outcome(K::noGrid, deck);
        // Taps on a deck without a grid make one: tempo from the taps, the first tap a downbeat.
        const std::optional<GridEdit::TapFit> t = GridEdit::tapTempo(op.taps);
        if (!t) return outcome(K::unchanged, deck, settings.range);
        if (t->bpm < GridEdit::editBPMMin || t->bpm > GridEdit::editBPMMax) return outcome(K::bpmOutOfRange, deck);
        const double bpm = t->bpm, first = t->first;
        const GridState made = GridState(bpm, first, first).normalized();
        if (!made.isValid()) return outcome(K::unchanged, deck, settings.range);
        line_.erase(deck);
        Ref<BeatMap> map = send(made, deck, engine_);
        Edit e;
        e.deck = deck;
        e.operation = op;
        e.before = GridState();
        e.after = made;
        e.mapID = map ? map->id() : 0;
        e.range = GridEditRange::wholeTrack;
        e.panelRange = settings.range;
        Outcome o{K::edited, deck, e, GridEditRange::wholeTrack};
        return o;
    }

    if (GridEdit::bpmOutOfRange(op, *current, s.position)) return outcome(K::bpmOutOfRange, deck);
    GridEditRange range = settings.range;
    const bool resetHere = op.kind == GridEditOperation::Kind::resetHere;
    if (resetHere) {
        settings_[deck] = Settings{GridEditRange::fromPlayhead, false, settings.mapBPM};
        range = GridEditRange::fromPlayhead;
    }
    std::optional<double> held;
    if (auto it = line_.find(deck); it != line_.end() && std::fabs(it->second.position - s.position) <= 0.0001)
        held = it->second.beat;
    const std::optional<GridEditResult> result = GridEdit::edit(op, *current, s.position, s.duration, range, held);
    if (!result || !result->grid.isValid() || result->grid == *current) return outcome(K::unchanged, deck, range);
    if (result->line) line_[deck] = Line{s.position, *result->line};
    else line_.erase(deck);
    Ref<BeatMap> map = send(result->grid, deck, engine_);
    Edit e;
    e.deck = deck;
    e.operation = op;
    e.before = *current;
    e.after = result->grid;
    e.mapID = map ? map->id() : 0;
    e.range = result->range;
    e.panelRange = resetHere ? GridEditRange::fromPlayhead : settings.range;
    Outcome o{K::edited, deck, e, e.range};
    return o;
}

std::optional<GridEditDesk::Outcome> GridEditDesk::tap(int deck, double now, bool screen) {
    std::lock_guard g(lock_);
    if (deck < 1 || deck > engine_.deckCount || !engine_.snapshot || !std::isfinite(now)) return std::nullopt;
    const DeckSnapshot s = engine_.snapshot(deck);
    if (!s.loaded) return std::nullopt;
    if (!s.playing && !screen) return stamped(outcome(Outcome::Kind::paused, deck), s);
    std::vector<Tap> run = taps_[deck];
    TapCount& count = counts_[deck];
    double at = now * 1000;
    if (!run.empty()) {
        const Tap& last = run.back();
        double elapsed;
        // While the deck plays on without a seek, the track time passed is the better clock.
        if (s.playing && last.playing && s.seekSerial == last.seekSerial && s.playSerial == last.playSerial &&
            last.position <= s.position)
            elapsed = (s.position - last.position) / std::max(std::fabs(s.rate), 0.05);
        else
            elapsed = std::max(0.0, now - last.wall);
        at = last.at + elapsed * 1000;
    }
    const TapCount::Result answer = count.tap(at);
    const Tap tapped{at, s.position, s.playing, now, s.seekSerial, s.playSerial};
    switch (answer.kind) {
    case TapCount::Result::Kind::first: taps_[deck] = {tapped}; return std::nullopt;
    case TapCount::Result::Kind::reset: taps_.erase(deck); return std::nullopt;
    case TapCount::Result::Kind::taken: break;
    }
    if (run.empty()) {
        taps_.erase(deck);
        counts_.erase(deck);
        return std::nullopt;
    }
    taps_[deck] = {run.front(), tapped};
    if (!answer.bpm) return stamped(outcome(Outcome::Kind::unchanged, deck, settingsLocked(deck).range), s);
    const double bpm = TapCount::gridBPM(*answer.bpm);
    const double p = run.front().position;
    return stamped(editLocked(GridEditOperation::tapped({p, p + 60.0 / bpm}), deck), s);
}

}  // namespace sorvane
