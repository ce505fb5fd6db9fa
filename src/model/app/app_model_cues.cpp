// Cue editing on decks, automatic cues and cue rearranging, and the pad and mixer actions of the
// deck views.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/auto_cues.h"
#include "audio/sampler/performance_unit.h"
#include "model/app/app_model.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

bool hotCueIn(const DeckSnapshot& s, int slot) {
    return slot >= 0 && size_t(slot) < s.hotCues.size() && s.hotCues[size_t(slot)] >= 0;
}

// The stored position of the memory cue at `seconds` (to the millisecond), if there is one.
std::optional<size_t> memoryCueAt(const DeckSnapshot& s, double seconds) {
    const int64_t key = memoryCueKey(seconds);
    if (key < 0) return std::nullopt;
    for (size_t i = 0; i < s.memoryCues.size(); ++i)
        if (memoryCueKey(s.memoryCues[i]) == key) return i;
    return std::nullopt;
}

std::optional<std::string> trimmedComment(const std::string& t) {
    const auto first = t.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return std::nullopt;
    const auto last = t.find_last_not_of(" \t\r\n\v\f");
    return t.substr(first, last - first + 1);
}

const std::map<AutoCue::Role, CueColor>& autoCueColors() {
    static const std::map<AutoCue::Role, CueColor> colors = {{AutoCue::Role::intro, {40, 226, 20}},
                                                             {AutoCue::Role::drop, {230, 40, 40}},
                                                             {AutoCue::Role::breakdown, {48, 90, 255}},
                                                             {AutoCue::Role::outro, {255, 140, 0}}};
    return colors;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Marks

void AppModel::marksUpdate(int deck, const std::function<void(DeckDisplay&, const DeckSnapshot&)>& rule) {
    if (!validDeck(deck)) return;
    const DeckSnapshot s = engine_->snapshot(deck);
    DeckDisplays copy = decks();
    rule(copy[size_t(deck - 1)], s);
    setDecks(copy);  // published whether or not the rule changed anything
}

void AppModel::setHotCueColor(int deck, int slot, std::optional<CueColor> color) {
    marksUpdate(deck, [&](DeckDisplay& d, const DeckSnapshot& s) {
        if (!hotCueIn(s, slot)) return;
        if (color) d.hotCueColors[slot] = *color;
        else d.hotCueColors.erase(slot);
    });
}

void AppModel::setMemoryCueColor(int deck, double seconds, std::optional<CueColor> color) {
    marksUpdate(deck, [&](DeckDisplay& d, const DeckSnapshot& s) {
        if (!memoryCueAt(s, seconds)) return;
        const int64_t key = memoryCueKey(seconds);
        if (color) d.memoryColors[key] = *color;
        else d.memoryColors.erase(key);
    });
}

void AppModel::editHotCueComment(int deck, int slot) {
    if (!validDeck(deck) || slot < 0 || slot > 25) return;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    TextPrompt p;
    p.title = L("pads.comment.title", {std::string(1, char('A' + slot))});
    if (auto it = d.hotCueComments.find(slot); it != d.hotCueComments.end()) p.text = it->second;
    // The answer belongs to the track on the deck when the question was asked.
    const std::optional<std::filesystem::path> asked = d.track ? std::optional(d.track->url) : std::nullopt;
    const int64_t serial = library_->loadSerial(deck);
    QPointer<AppModel> self(this);
    prompter_->askText(p, [self, deck, slot, asked, serial](bool ok, std::string entered) {
        if (!self || !ok) return;
        const auto& now = self->decks()[size_t(deck - 1)].track;
        if (self->library_->loadSerial(deck) != serial || (now ? std::optional(now->url) : std::nullopt) != asked)
            return;
        const auto comment = trimmedComment(entered);
        self->marksUpdate(deck, [&](DeckDisplay& d, const DeckSnapshot& s) {
            if (!hotCueIn(s, slot)) return;
            if (comment) d.hotCueComments[slot] = *comment;
            else d.hotCueComments.erase(slot);
        });
    });
}

void AppModel::editMemoryCueComment(int deck, double seconds) {
    if (!validDeck(deck)) return;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    const int64_t key = memoryCueKey(seconds);
    TextPrompt p;
    p.title = L("memory.comment.title", {Format::clockMs(seconds).toStdString()});
    if (auto it = d.memoryComments.find(key); it != d.memoryComments.end()) p.text = it->second;
    const std::optional<std::filesystem::path> asked = d.track ? std::optional(d.track->url) : std::nullopt;
    const int64_t serial = library_->loadSerial(deck);
    QPointer<AppModel> self(this);
    prompter_->askText(p, [self, deck, seconds, key, asked, serial](bool ok, std::string entered) {
        if (!self || !ok) return;
        const auto& now = self->decks()[size_t(deck - 1)].track;
        if (self->library_->loadSerial(deck) != serial || (now ? std::optional(now->url) : std::nullopt) != asked)
            return;
        const auto comment = trimmedComment(entered);
        self->marksUpdate(deck, [&](DeckDisplay& d, const DeckSnapshot& s) {
            if (!memoryCueAt(s, seconds)) return;
            if (comment) d.memoryComments[key] = *comment;
            else d.memoryComments.erase(key);
        });
    });
}

// ---------------------------------------------------------------------------------------------
// Memory panel, hot loops, whole records

void AppModel::memoryPanel(MemoryAction action, int deck, double seconds) {
    if (!validDeck(deck)) return;
    const DeckSnapshot s = engine_->snapshot(deck);
    if (action == MemoryAction::save) {
        if (s.loaded && s.memoryCues.size() <= 9) engine_->send(EngineCommand::deckOnly(CommandKind::setMemoryCue, deck));
        return;
    }
    const auto i = memoryCueAt(s, seconds);
    if (!i) return;
    const double at = s.memoryCues[*i];
    switch (action) {
    case MemoryAction::go: engine_->send(EngineCommand::deckDouble(CommandKind::goToMemoryCue, deck, at)); break;
    case MemoryAction::remove: engine_->send(EngineCommand::deckDouble(CommandKind::removeMemoryCue, deck, at)); break;
    case MemoryAction::loop:
        if (*i < s.memoryLoopEnds.size() && s.memoryLoopEnds[*i] > at)
            engine_->send(EngineCommand::deckRange(CommandKind::armLoop, deck, at, s.memoryLoopEnds[*i]));
        break;
    case MemoryAction::save: break;
    }
}

void AppModel::armHotLoop(int deck, int slot) {
    const DeckSnapshot s = engine_->snapshot(deck);
    if (!hotCueIn(s, slot) || size_t(slot) >= s.hotLoopEnds.size()) return;
    const double start = s.hotCues[size_t(slot)], end = s.hotLoopEnds[size_t(slot)];
    if (end > start) engine_->send(EngineCommand::deckRange(CommandKind::armLoop, deck, start, end));
}

void AppModel::show(const CueStore::TrackCues& cues, int deck) {
    if (!validDeck(deck)) return;
    engine_->send(EngineCommand::deckOnly(CommandKind::clearCues, deck));
    for (const auto& h : cues.hotCues) {
        if (h.end) engine_->send(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, deck, h.slot, h.seconds, *h.end));
        else engine_->send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, deck, h.slot, h.seconds));
    }
    for (size_t i = 0; i < cues.memoryCues.size(); ++i) {
        const double at = cues.memoryCues[i];
        if (auto end = cues.memoryLoopEnd(i)) engine_->send(EngineCommand::deckRange(CommandKind::placeMemoryLoop, deck, at, *end));
        else engine_->send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, deck, at));
    }
    changeDeck(deck, [&](DeckDisplay& d) {
        d.hotCueColors.clear();
        d.hotCueComments.clear();
        d.memoryColors.clear();
        d.memoryComments.clear();
        for (const auto& h : cues.hotCues) {
            if (h.red && h.green && h.blue) d.hotCueColors[h.slot] = CueColor{*h.red, *h.green, *h.blue};
            if (h.comment) d.hotCueComments[h.slot] = *h.comment;
        }
        if (cues.memoryMarks)
            for (const auto& m : *cues.memoryMarks) {
                const int64_t key = memoryCueKey(m.seconds);
                if (auto c = m.color()) d.memoryColors[key] = *c;
                if (m.comment) d.memoryComments[key] = *m.comment;
            }
    });
}

// ---------------------------------------------------------------------------------------------
// Automatic cues and rearranging

void AppModel::autoCue(int deck) {
    if (!validDeck(deck)) return;
    const DeckDisplay& d = decks()[size_t(deck - 1)];
    std::optional<AutoCue::Result> placed;
    if (d.track && d.track->analysis) placed = AutoCue::place(*d.track->analysis);
    if (!placed) {
        setNotice(ui("autocue.needsGrid"));
        return;
    }
    const LibraryTrack track = *d.track;
    auto apply = [this, deck, placed = *placed, track] {
        engine_->send(EngineCommand::deckOnly(CommandKind::clearCues, deck));
        std::map<int, CueColor> colors;
        std::map<int, std::string> comments;
        int hot = 0;
        for (const auto& c : placed.cues) {
            if (c.hotCueSlot) {
                ++hot;
                engine_->send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, deck, *c.hotCueSlot, c.seconds));
                if (auto it = autoCueColors().find(c.role); it != autoCueColors().end()) colors[*c.hotCueSlot] = it->second;
                comments[*c.hotCueSlot] = L(std::string("autocue.role.") + AutoCue::toString(c.role));
            }
            engine_->send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, deck, c.seconds));
        }
        changeDeck(deck, [&](DeckDisplay& r) { r.hotCueColors = colors; });
        changeDeck(deck, [&](DeckDisplay& r) { r.hotCueComments = comments; });
        setNotice(ui("autocue.done", {int64_t(hot), track.title()}), NoticeTone::info);
    };
    const CueStore::TrackCues existing = currentCues(deck);
    const size_t count = existing.hotCues.size() + existing.memoryCues.size();
    if (count == 0) {
        apply();
        return;
    }
    Prompt p;
    p.style = Prompt::Style::Warning;
    p.title = L("autocue.replace.title");
    p.message = L("autocue.replace.body", {int64_t(count), track.title()});
    p.buttons = {L("autocue.replace.confirm"), L("common.cancel")};
    p.cancelButton = 1;
    // The answer applies only to the track the question was about.
    const int64_t serial = library_->loadSerial(deck);
    QPointer<AppModel> self(this);
    prompter_->ask(p, [self, deck, serial, url = track.url, apply](PromptAnswer a) {
        if (!self || a.button != 0) return;
        const auto& now = self->decks()[size_t(deck - 1)].track;
        if (self->library_->loadSerial(deck) != serial || !now || now->url != url) return;
        apply();
    });
}

AppModel::CueChange AppModel::convertMemoryCuesToHotCues() {
    return [](const CueStore::TrackCues& c) -> std::optional<CueStore::TrackCues> {
        if (c.hotCues.size() >= 16) return std::nullopt;
        return c.convertingMemoryCuesToHotCues(16);
    };
}

AppModel::CueChange AppModel::sortHotCuesByTime() {
    return [](const CueStore::TrackCues& c) -> std::optional<CueStore::TrackCues> { return c.sortingHotCuesByTime(); };
}

void AppModel::rearrangeCues(const LibraryTrack& track, const std::string& doneKey, const CueChange& change) {
    for (int deck = 1; deck <= kDeckCount; ++deck) {
        const auto& t = decks()[size_t(deck - 1)].track;
        if (!t || t->url != track.url) continue;
        auto changed = change(currentCues(deck));
        if (!changed) {
            setNotice(ui("cues.noFreeHotCue"));
            return;
        }
        show(*changed, deck);
        setNotice(ui(doneKey, {track.title()}), NoticeTone::info);
        return;
    }
    const CueStore store(dirs_.cues);
    auto record = store.load(track.url);
    if (!record) {
        setNotice(ui("cues.none", {track.title()}));
        return;
    }
    auto changed = change(*record);
    if (!changed) {
        setNotice(ui("cues.noFreeHotCue"));
        return;
    }
    changed->savedAt = clock_->wallSince2001();
    if (auto r = store.save(*changed, track.url); !r) {
        setNotice(ui("cues.saveFailed", {track.title()}));
        return;
    }
    setNotice(ui(doneKey, {track.title()}), NoticeTone::info);
}

std::vector<double> AppModel::previewCuePoints(const LibraryTrack& track) const {
    auto record = CueStore(dirs_.cues).load(track.url);
    if (!record) return {};
    std::vector<std::pair<int, double>> hot;
    for (const auto& h : record->hotCues)
        if (h.slot >= 0 && h.slot < 16) hot.emplace_back(h.slot, h.seconds);
    std::stable_sort(hot.begin(), hot.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool exportMode = modeState_->mode() == AppMode::exportMode;
    if (hot.size() > (exportMode ? 8u : 16u)) hot.resize(exportMode ? 8 : 16);
    std::vector<double> out = record->memoryCues;
    for (const auto& h : hot) out.push_back(h.second);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Pads and mixer

void AppModel::setPadMode(const std::string& mode, int deck) {
    if (!validDeck(deck)) return;
    if (controllerConnected_ && router_) router_->setPadMode(mode, deck);
    const std::string from = decks()[size_t(deck - 1)].padMode;
    changeDeck(deck, [&](DeckDisplay& d) { d.padMode = mode; });
    wave4_->pads().modeChanged(deck, from, mode);
    if (mode.size() == 5 && mode.starts_with("User") && mode[4] >= '1' && mode[4] <= '8')
        wave4_->pads().setUserLayout(mode[4] - '1', deck);
}

void AppModel::setPadView(const PadView& view, int deck) {
    if (!validDeck(deck)) return;
    changeDeck(deck, [&](DeckDisplay& d) { d.padView = view; });
    if (controllerConnected_ && router_)
        router_->setPadView({view.hotCue, view.padFx1, view.padFx2, view.beatLoop, view.beatJump}, deck);
}

std::optional<std::string> AppModel::pad(int index, int deck, bool down, bool shift) {
    if (!validDeck(deck) || index < -4 || index > 15) return std::nullopt;
    const std::string& mode = decks()[size_t(deck - 1)].padMode;
    const auto suffix = PadPerformer::suffix(mode);
    if (!suffix) {
        if (mode == "BeatJump") {
            if (down && index >= 0)
                engine_->send(EngineCommand::deckDouble(CommandKind::beatJump, deck, ControlRouter::beatJumpTable[size_t(index)]));
            return std::nullopt;
        }
        if (mode == "BeatLoop") {
            if (down && index + 4 >= 0 && index + 4 < 16)
                engine_->send(
                    EngineCommand::deckDouble(CommandKind::beatLoop, deck, ControlRouter::beatLoopTable[size_t(index + 4)]));
            return std::nullopt;
        }
        if (index < 0) return std::nullopt;
        if (shift) {
            if (down) engine_->send(EngineCommand::deckInt(CommandKind::deleteHotCue, deck, index));
            return std::nullopt;
        }
        engine_->send(EngineCommand::deckSlot(CommandKind::hotCue, deck, index, down));
        return std::nullopt;
    }
    if (index < 0) return std::nullopt;
    // A release keeps the Shift of its press, so a shifted press never meets a plain release.
    const int key = deck * 100 + index;
    bool shifted = false;
    if (down) {
        shifted = shift || shiftHeld_;
        screenShift_[key] = shifted;
    } else if (auto it = screenShift_.find(key); it != screenShift_.end()) {
        shifted = it->second;
        screenShift_.erase(it);
    }
    const std::string name = "PAD" + std::to_string(index + 1) + *suffix + (shifted ? "+Shift" : "");
    const auto cueBefore = wave4_->pads().keyboardCue(deck);
    wave4_->pads().handle(name, deck, down);
    // The keyboard pads show the chosen cue: a press that chose or gave it up redraws them.
    if (mode == "Keyboard" && wave4_->pads().keyboardCue(deck) != cueBefore) emit wave4_->changed();
    return name;
}

int AppModel::samplerPadSlot(int index, int deck) const {
    return wave4_->pads().samplerSlot(index + 1, deck).value_or(-1);
}

void AppModel::seek(int deck, double fraction) {
    if (!validDeck(deck)) return;
    const auto& s = decks()[size_t(deck - 1)].snapshot;
    if (!s || !(s->duration > 0) || !std::isfinite(fraction)) return;
    engine_->send(EngineCommand::deckDouble(CommandKind::seek, deck, fraction * s->duration));
}

// One mixer setting to a new value; sends the settings only when it changes.
template <typename T, typename V>
void AppModel::changeMixerSetting(T MixerSettings::*field, const V& value) {
    if (mixerSettings_.*field == value) return;
    MixerSettings m = mixerSettings_;
    m.*field = value;
    setMixerSettings(m);
}

void AppModel::remember(const AppFunctionChange& c) {
    using K = AppFunctionChange::Kind;
    switch (c.kind) {
    case K::tempo:
        if (validDeck(c.deck)) tempo_[size_t(c.deck - 1)] = c.position;
        break;
    case K::masterLevel: setMasterLevel(c.level); break;
    case K::headphones: setHeadphones(c.mix, c.level); break;
    case K::crossfaderAssign:
        if (validDeck(c.deck)) {
            std::vector<int> sides(crossfaderAssign_.begin(), crossfaderAssign_.end());
            sides[size_t(c.deck - 1)] = c.side;
            setCrossfaderAssign(sides);
        }
        break;
    case K::crossfaderCurve: changeMixerSetting(&MixerSettings::crossfaderCurve, c.curve); break;
    case K::isolator: changeMixerSetting(&MixerSettings::isolator, c.on); break;
    case K::channelFaderCurve: changeMixerSetting(&MixerSettings::channelFaderCurve, c.faderCurve); break;
    }
    emit changed();
}

}  // namespace sorvane
