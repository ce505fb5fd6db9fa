#include "control/loading/track_load_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvane {

int64_t memoryCueKey(double seconds) {
    const double ms = std::round(seconds * 1000);
    if (!std::isfinite(ms)) return -1;  // never the key of a real cue
    constexpr double limit = 9.0e15;
    return int64_t(std::clamp(ms, -limit, limit));
}

namespace {

std::optional<GridState> outsideGrid(const CratelineGrids::Grid& outside, double shift) {
    const CratelineGrids::Grid g = outside.shifted(std::isfinite(shift) ? shift : 0);
    std::optional<std::vector<int64_t>> numbers;
    if (g.beatNumbers) numbers = std::vector<int64_t>(g.beatNumbers->begin(), g.beatNumbers->end());
    GridState state(g.bpm, std::max(g.firstBeat, 0.0), std::max(g.firstDownbeat, 0.0), g.beats, numbers);
    if (!state.isValid()) return std::nullopt;
    return state;
}

}  // namespace

std::optional<GridState> TrackLoadPlan::editedGrid(const TrackEdits& edits) {
    const std::optional<GridState>& g = edits.isLocked() && edits.lockedGrid ? edits.lockedGrid : edits.grid;
    if (!g || !g->isValid()) return std::nullopt;
    return g;
}

std::optional<TrackLoadPlan::ChosenGrid> TrackLoadPlan::grid(const Sources& s) {
    if (auto edited = editedGrid(s.edits)) return ChosenGrid{*edited, GridSource::edited};
    if (s.cratelineXMLGrid && s.cratelineXMLGrid->lastBeat <= s.duration + 1.0)
        if (auto g = outsideGrid(*s.cratelineXMLGrid, s.cratelineShift)) return ChosenGrid{*g, GridSource::cratelineXML};
    if (s.cratelineAnalysisGrid)
        if (auto g = outsideGrid(*s.cratelineAnalysisGrid, s.cratelineShift))
            return ChosenGrid{*g, GridSource::cratelineAnalysis};
    if (s.sorvaneGrid && s.sorvaneGrid->isValid()) return ChosenGrid{*s.sorvaneGrid, GridSource::sorvane};
    return std::nullopt;
}

std::optional<TrackLoadPlan::BeatList> TrackLoadPlan::dynamicGrid(const Sources& s) {
    auto chosen = grid(s);
    if (!chosen || chosen->source == GridSource::sorvane || !chosen->grid.beats || chosen->grid.beats->empty())
        return std::nullopt;
    BeatList list;
    list.beats = *chosen->grid.beats;
    const auto& numbers = chosen->grid.beatNumbers;
    for (size_t i = 0; i < list.beats.size(); ++i) {
        if (numbers && i < numbers->size() && (*numbers)[i] >= 1 && (*numbers)[i] <= 4)
            list.numbers.push_back(int((*numbers)[i]));
        else
            list.numbers.push_back(int(i % 4) + 1);
    }
    return list;
}

bool TrackLoadPlan::hasCues(const Sources& s) {
    if (!s.storedCues) return !s.cratelineCues.empty();
    return !s.storedCues->hotCues.empty() || !s.storedCues->memoryCues.empty();
}

namespace {
bool usable(double seconds, double duration) {
    return std::isfinite(seconds) && seconds >= 0 && seconds <= duration;
}

// An outside cue on our timeline: its start moved by the shift (0 when that falls before the
// track or is not a number), its end when it makes a loop within the track. None for a cue
// without a usable start or one that starts beyond the track.
struct PlacedOutsideCue {
    double start = 0;
    std::optional<double> end;
};

std::optional<PlacedOutsideCue> placedOutside(const CratelineLibrary::Cue& cue, double shift, double duration) {
    if (!std::isfinite(cue.start)) return std::nullopt;
    const double moved = cue.start + (std::isfinite(shift) ? shift : 0.0);
    PlacedOutsideCue p;
    p.start = std::isfinite(moved) && moved >= 0 ? moved : 0.0;
    if (p.start > duration) return std::nullopt;
    if (cue.end && std::isfinite(*cue.end)) {
        const double end = std::min(std::max(p.start, *cue.end + (std::isfinite(shift) ? shift : 0.0)), duration);
        if (p.start < end) p.end = end;
    }
    return p;
}
}  // namespace

std::vector<EngineCommand> TrackLoadPlan::cueCommands(int deck, const Sources& s) {
    std::vector<EngineCommand> out;
    if (!s.storedCues) {
        for (const auto& cue : s.cratelineCues) {
            const auto p = placedOutside(cue, s.cratelineShift, s.duration);
            if (!p) continue;
            if (cue.hotCueSlot) {
                if (*cue.hotCueSlot < 0 || *cue.hotCueSlot >= 16) continue;
                const int slot = int(*cue.hotCueSlot);
                if (p->end)
                    out.push_back(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, deck, slot, p->start, *p->end));
                else
                    out.push_back(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, deck, slot, p->start));
            } else if (p->end) {
                out.push_back(EngineCommand::deckRange(CommandKind::placeMemoryLoop, deck, p->start, *p->end));
            } else {
                out.push_back(EngineCommand::deckDouble(CommandKind::placeMemoryCue, deck, p->start));
            }
        }
        return out;
    }
    for (const auto& h : s.storedCues->hotCues) {
        if (!usable(h.seconds, s.duration) || h.slot < 0 || h.slot >= 16) continue;
        const std::optional<double> end =
            h.end && std::isfinite(*h.end) ? std::optional<double>(std::min(*h.end, s.duration)) : std::nullopt;
        if (end && *end > h.seconds)
            out.push_back(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, deck, h.slot, h.seconds, *end));
        else
            out.push_back(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, deck, h.slot, h.seconds));
    }
    const auto& memory = s.storedCues->memoryCues;
    for (size_t i = 0; i < memory.size(); ++i) {
        const double t = memory[i];
        if (!usable(t, s.duration)) continue;
        auto end = s.storedCues->memoryLoopEnd(i);
        if (end && std::isfinite(*end)) end = std::min(*end, s.duration);
        if (end && *end > t)
            out.push_back(EngineCommand::deckRange(CommandKind::placeMemoryLoop, deck, t, *end));
        else
            out.push_back(EngineCommand::deckDouble(CommandKind::placeMemoryCue, deck, t));
    }
    return out;
}

// The earliest placement the cue commands make; at an equal start a loop wins over a plain cue.
std::optional<TrackLoadPlan::StartCue> TrackLoadPlan::loadStartCue(const Sources& s) {
    std::optional<StartCue> best;
    for (const auto& c : cueCommands(1, s)) {
        StartCue candidate;
        switch (c.kind) {
        case CommandKind::placeHotCue: candidate.start = c.p.deckSlotDouble.value; break;
        case CommandKind::placeMemoryCue: candidate.start = c.p.deckDouble.value; break;
        case CommandKind::placeHotLoop:
            candidate.start = c.p.deckSlotRange.start;
            candidate.end = c.p.deckSlotRange.end;
            break;
        case CommandKind::placeMemoryLoop:
            candidate.start = c.p.deckRange.start;
            candidate.end = c.p.deckRange.end;
            break;
        default: continue;
        }
        if (!best || candidate.start < best->start || (candidate.start == best->start && !best->end && candidate.end))
            best = candidate;
    }
    return best;
}

std::vector<EngineCommand> TrackLoadPlan::loadCommands(int deck, const Sources& s, const std::optional<MusicalKey>& key,
                                                       bool startAtCue) {
    std::vector<EngineCommand> out;
    if (key) out.push_back(EngineCommand::deckSlot(CommandKind::setKey, deck, key->tonic, key->minor));
    if (auto g = grid(s)) out.push_back(EngineCommand::setGrid(deck, g->grid.bpm, g->grid.firstBeat, g->grid.firstDownbeat));
    for (const auto& c : cueCommands(deck, s)) out.push_back(c);
    if (startAtCue) {
        if (auto first = loadStartCue(s)) {
            if (first->end && *first->end > first->start)
                out.push_back(EngineCommand::deckRange(CommandKind::loadLoop, deck, first->start, *first->end));
            else
                out.push_back(EngineCommand::deckDouble(CommandKind::loadCue, deck, first->start));
        }
    }
    return out;
}

CueMarks TrackLoadPlan::marks(const Sources& s) {
    CueMarks m;
    if (!s.storedCues) {
        for (const auto& cue : s.cratelineCues) {
            const auto p = placedOutside(cue, s.cratelineShift, s.duration);
            if (!p) continue;
            std::optional<CueColor> colour;
            if (cue.color)
                colour = CueColor{int(std::clamp<int64_t>(cue.color->red, 0, 255)), int(std::clamp<int64_t>(cue.color->green, 0, 255)),
                                  int(std::clamp<int64_t>(cue.color->blue, 0, 255))};
            const std::optional<std::string> comment = cue.name.empty() ? std::nullopt : std::optional(cue.name);
            auto put = [&](auto& colours, auto& comments, auto key) {
                if (colour) colours[key] = *colour;
                else colours.erase(key);
                if (comment) comments[key] = *comment;
                else comments.erase(key);
            };
            if (cue.hotCueSlot) {
                if (*cue.hotCueSlot < 0 || *cue.hotCueSlot >= 16) continue;
                put(m.hotColors, m.hotComments, int(*cue.hotCueSlot));
            } else {
                put(m.memoryColors, m.memoryComments, memoryCueKey(p->start));
            }
        }
        return m;
    }
    for (const auto& h : s.storedCues->hotCues) {
        if (h.red && h.green && h.blue) m.hotColors[h.slot] = CueColor{*h.red, *h.green, *h.blue};
        if (h.comment) m.hotComments[h.slot] = *h.comment;
    }
    if (s.storedCues->memoryMarks) {
        for (const auto& mark : *s.storedCues->memoryMarks) {
            const int64_t key = memoryCueKey(mark.seconds);
            if (auto c = mark.color()) m.memoryColors[key] = *c;
            if (mark.comment) m.memoryComments[key] = *mark.comment;
        }
    }
    return m;
}

}  // namespace sorvane
