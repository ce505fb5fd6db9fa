#include "model/decks/pad_content.h"

#include <algorithm>
#include <cmath>

#include "control/router/control_router.h"
#include "model/app/format.h"
#include "model/app/ui_text.h"
#include "platform/strings.h"

namespace sorvane {

namespace {

QString signedInt(int n) { return (n >= 0 ? QStringLiteral("+") : QStringLiteral("-")) + QString::number(std::abs(n)); }

}  // namespace

QString hotCueLetter(int slot) { return QString(QChar(char16_t(u'A' + std::clamp(slot, 0, 15)))); }

PadContent padContent(const PadCell& cell, const std::optional<DeckSnapshot>& snapshot, bool hasCustomColor,
                      const std::optional<std::string>& comment) {
    PadContent c;
    const bool noGrid = !snapshot || snapshot->gridBPM <= 0;
    if (cell.mode == "BeatJump") {
        if (!cell.jump) {
            c.dim = true;
            return c;
        }
        const QString sign = cell.jump->beats > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
        const QString amount = cell.jump->fine
                                   ? ui("pads.jumpFine")
                                   : Format::beats(std::abs(cell.jump->beats)) + QStringLiteral(" ") + ui("pads.beats");
        c.label = sign + amount;
        c.dim = !cell.jump->fine && noGrid;
        return c;
    }
    if (cell.mode == "KeyShift") {
        if (!cell.key) {
            c.dim = true;
            return c;
        }
        const bool loaded = snapshot && snapshot->loaded;
        c.dim = !loaded;
        using K = PadTables::KeyPad::Kind;
        switch (cell.key->kind) {
        case K::shift:
            c.label = signedInt(cell.key->semitones);
            c.active = snapshot && snapshot->keyShift == cell.key->semitones;
            break;
        case K::up: c.label = ui("pads.semitoneUp"); break;
        case K::down: c.label = ui("pads.semitoneDown"); break;
        case K::sync:
            c.label = ui("deck.keySync");
            c.active = snapshot && snapshot->keySync;
            break;
        case K::reset:
            c.label = ui("jog.keyReset");
            c.dim = c.dim || snapshot->keyShift == 0;
            break;
        }
        return c;
    }
    if (cell.mode == "BeatLoop") {
        const auto& table = ControlRouter::beatLoopTable;
        const size_t at = size_t(std::clamp(cell.index + cell.loopFirst, 0, int(table.size()) - 1));
        const double beats = table[at];
        c.label = Format::beats(beats);
        const double current = snapshot && snapshot->gridBPM > 0 ? snapshot->loopBeats : 0;
        c.active = snapshot && snapshot->loopActive && std::abs(current - beats) < 0.001;
        c.dim = noGrid;
        return c;
    }
    // Hot cue, and any other mode read as one.
    c.hasBadge = true;
    c.badge = hotCueLetter(cell.index);
    const size_t slot = size_t(std::clamp(cell.index, 0, 15));
    c.stored = snapshot && cell.index >= 0 && cell.index < 16 && snapshot->hotCues[slot] >= 0;
    if (c.stored) {
        const double start = snapshot->hotCues[slot], end = snapshot->hotLoopEnds[slot];
        c.hotLoop = end > start;
        c.armed = c.hotLoop && snapshot->activeLoop && std::abs(snapshot->loopStart - start) < 0.001 &&
                  std::abs(snapshot->loopEnd - end) < 0.001;
        c.label = comment ? QString::fromStdString(*comment) : Format::clock(start, false);
    }
    c.customColor = hasCustomColor;
    c.badgeOpacity = c.stored ? 1 : 0.25;
    c.dim = !c.stored;
    return c;
}

KeyPadContent keyboardPadContent(const KeyboardScreen::Entry& entry, std::optional<int> cue,
                                 const std::optional<DeckSnapshot>& snapshot) {
    KeyPadContent c;
    const bool loaded = snapshot && snapshot->loaded;
    const QString prefix = cue ? hotCueLetter(*cue) + QStringLiteral(" ") : QString();
    using K = KeyboardScreen::Entry::Kind;
    c.dim = !loaded;
    switch (entry.kind) {
    case K::shift:
        c.text = prefix + signedInt(entry.semitones);
        c.active = snapshot && snapshot->keyShift == entry.semitones;
        break;
    case K::blank: c.dim = true; break;
    case K::keySync:
        c.text = ui("deck.keySync");
        c.active = snapshot && snapshot->keySync;
        break;
    case K::semitoneUp: c.text = ui("pads.semitoneUp"); break;
    case K::semitoneDown: c.text = ui("pads.semitoneDown"); break;
    case K::keyReset:
        c.text = ui("jog.keyReset");
        c.dim = !loaded || snapshot->keyShift == 0;
        break;
    }
    return c;
}

}  // namespace sorvane
