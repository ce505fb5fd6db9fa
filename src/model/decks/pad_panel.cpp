#include "model/decks/pad_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "control/loading/track_load_plan.h"

namespace sorvane {

// ---------------------------------------------------------------------------------------------
// Control row

namespace {

bool finiteWidth(std::optional<double> w) { return w && std::isfinite(*w); }

}  // namespace

std::vector<PadControlRow::Line> PadControlRow::wrap(const std::vector<std::vector<size_t>>& groups,
                                                     const std::vector<RowSize>& sizes, double width) const {
    std::vector<Line> lines;
    for (const auto& group : groups) {
        if (group.empty()) continue;
        lines.emplace_back();
        for (size_t i : group) {
            Line* line = &lines.back();
            const double w = sizes[i].width;
            if (!line->items.empty() && width + 0.5 < line->width + spacing + w) {
                lines.emplace_back();
                line = &lines.back();
            }
            line->width += (line->items.empty() ? 0 : spacing) + w;
            line->height = std::max(line->height, sizes[i].height);
            line->items.push_back(i);
        }
    }
    return lines;
}

PadControlRow::Arrangement PadControlRow::arrange(std::optional<double> width,
                                                  const std::vector<PadRowItem>& items) const {
    Arrangement a;
    const bool bounded = finiteWidth(width);
    for (const auto& item : items) {
        RowSize s = item.measure ? item.measure(std::nullopt) : RowSize{};
        if (bounded && s.width > *width && item.measure) s = item.measure(*width);
        a.sizes.push_back(s);
    }
    Line single;
    for (size_t i = 0; i < items.size(); ++i) {
        single.width += (i ? spacing : 0) + a.sizes[i].width;
        single.height = std::max(single.height, a.sizes[i].height);
        single.items.push_back(i);
    }
    if (!bounded || single.width <= *width + 0.5) {
        if (!items.empty()) a.lines.push_back(std::move(single));
        return a;
    }
    std::vector<size_t> headers, others, all;
    for (size_t i = 0; i < items.size(); ++i) {
        (items[i].header ? headers : others).push_back(i);
        all.push_back(i);
    }
    auto headerFirst = wrap({headers, others}, a.sizes, *width);
    auto inOrder = wrap({all}, a.sizes, *width);
    a.lines = inOrder.size() < headerFirst.size() ? std::move(inOrder) : std::move(headerFirst);
    return a;
}

RowSize PadControlRow::sizeThatFits(std::optional<double> width, const std::vector<PadRowItem>& items) const {
    const auto a = arrange(width, items);
    RowSize out;
    for (const auto& l : a.lines) out.width = std::max(out.width, l.width);
    if (finiteWidth(width) && *width < out.width) out.width = std::max(0.0, *width);
    for (size_t i = 0; i < a.lines.size(); ++i) out.height += a.lines[i].height + (i ? lineSpacing : 0);
    return out;
}

std::vector<PadControlRow::Rect> PadControlRow::place(const Rect& bounds, const std::vector<PadRowItem>& items) const {
    const auto a = arrange(bounds.width, items);
    std::vector<Rect> frames(items.size());
    double y = bounds.y;
    for (const auto& line : a.lines) {
        double x = bounds.x + std::max(0.0, (bounds.width - line.width) / 2);
        for (size_t i : line.items) {
            const RowSize s = a.sizes[i];
            frames[i] = {x, y + (line.height - s.height) / 2, s.width, s.height};
            x += s.width + spacing;
        }
        y += line.height + lineSpacing;
    }
    return frames;
}

// ---------------------------------------------------------------------------------------------
// Tables

namespace PadTables {

const std::vector<Mode>& modes() {
    static const std::vector<Mode> list = [] {
        std::vector<Mode> m = {{"HotCue", "pads.mode.hotCue"},         {"PadFx1", "pads.mode.padFx"},
                               {"Slicer", "pads.mode.slicer"},         {"BeatJump", "pads.mode.beatJump"},
                               {"BeatLoop", "pads.mode.beatLoop"},     {"Keyboard", "pads.mode.keyboard"},
                               {"KeyShift", "pads.mode.keyShift"},     {"SequenceCall", "pads.mode.seqCall"},
                               {"ActiveCensor", "pads.mode.censor"},   {"MemoryCue", "pads.mode.memoryCue"},
                               {"Stems", "pads.mode.stems"},           {"Sampler", "pads.mode.sampler"},
                               {"SampleScratch", "pads.mode.sampleScratch"}};
        for (int n = 1; n <= 8; ++n) m.push_back({"User" + std::to_string(n), "pads.mode.user" + std::to_string(n)});
        return m;
    }();
    return list;
}

std::optional<std::string> otherNameKey(const std::string& mode) {
    if (mode == "SlicerLoop") return "pads.mode.slicerLoop";
    if (mode == "VelocitySampler") return "pads.mode.sampler";
    return std::nullopt;
}

const std::vector<KeyPad>& keyPads() {
    static const std::vector<KeyPad> list = [] {
        using K = KeyPad::Kind;
        std::vector<KeyPad> k = {{K::down, 0}, {K::up, 0}, {K::sync, 0}, {K::reset, 0}};
        for (int n = 1; n <= 12; ++n) {
            k.push_back({K::shift, -n});
            k.push_back({K::shift, n});
        }
        return k;
    }();
    return list;
}

int lastKeyPage() { return keyPads().empty() ? 0 : int(keyPads().size() - 1) / 8; }

const std::array<JumpSize, 12>& jumpSizes() {
    static const std::array<JumpSize, 12> table = {{{1, true},
                                                    {1.0 / 8, false},
                                                    {1.0 / 4, false},
                                                    {1.0 / 2, false},
                                                    {1, false},
                                                    {2, false},
                                                    {4, false},
                                                    {8, false},
                                                    {16, false},
                                                    {32, false},
                                                    {64, false},
                                                    {128, false}}};
    return table;
}

}  // namespace PadTables

// ---------------------------------------------------------------------------------------------
// Page state

void PadPanelState::follow(const PadView& v, const std::string& mode) {
    hotCueBank = v.hotCue > 7 ? 1 : 0;
    padFxPage = (mode == "PadFx2" ? v.padFx2 : v.padFx1) > 7 ? 1 : 0;
    loopFirst = std::clamp(v.beatLoop, 0, 8);
    jumpFirst = std::clamp(v.beatJump, 0, 8);
}

PadView PadPanelState::published(const std::string& mode, const PadView& current) const {
    PadView v;
    v.hotCue = hotCueBank * 8;
    if (mode == "PadFx2") {
        v.padFx1 = current.padFx1;
        v.padFx2 = padFxPage * 8;
    } else {
        v.padFx1 = padFxPage * 8;
        v.padFx2 = current.padFx2;
    }
    v.beatLoop = loopFirst;
    v.beatJump = jumpFirst;
    return v;
}

std::string PadPanelState::modeTitleKey(const std::string& mode) const {
    if (memoryShown) return "pads.mode.memoryCue";
    for (const auto& m : PadTables::modes())
        if (m.id == mode) return m.key;
    if (auto other = PadTables::otherNameKey(mode)) return *other;
    return "pads.mode.hotCue";
}

bool PadPanelState::step(Step s) {
    switch (s) {
    case Step::bank: hotCueBank = 1 - std::clamp(hotCueBank, 0, 1); return true;
    case Step::jumpSmaller: jumpFirst = std::max(jumpFirst - 4, 0); return true;
    case Step::jumpLarger: jumpFirst = std::min(jumpFirst + 4, 8); return true;
    case Step::loopUp: loopFirst = std::max(loopFirst - 4, 0); return true;
    case Step::loopDown: loopFirst = std::min(loopFirst + 4, 8); return true;
    case Step::keyUp: keyPage = std::max(keyPage - 1, 0); return false;
    case Step::keyDown: keyPage = std::min(keyPage + 1, PadTables::lastKeyPage()); return false;
    case Step::fxPage: padFxPage = 1 - std::clamp(padFxPage, 0, 1); return true;
    }
    return false;
}

namespace {
bool samplerStyle(const std::string& mode) {
    if (mode == "Sampler" || mode == "VelocitySampler" || mode == "Keyboard" || mode == "Slicer" ||
        mode == "SlicerLoop" || mode == "SequenceCall" || mode == "ActiveCensor" || mode == "SampleScratch")
        return true;
    return mode.rfind("User", 0) == 0;
}
}  // namespace

PadRowControls padRowControls(const PadPanelState& state, const std::string& mode) {
    using C = PadRowControls;
    if (state.memoryShown) return C::memorySave;
    if (mode == "HotCue") return C::bank;
    if (mode == "BeatJump") return C::beatJump;
    if (mode == "BeatLoop") return C::beatLoop;
    if (mode == "KeyShift") return C::keyShift;
    if (mode == "PadFx1" || mode == "PadFx2") return C::padFx;
    if (mode == "Stems") return C::stems;
    if (mode == "Keyboard") return C::keyboard;
    if (samplerStyle(mode)) return C::sampler;
    return C::none;
}

// ---------------------------------------------------------------------------------------------
// Grid

PadCell padCell(const PadPanelState& state, const std::string& mode, int place) {
    PadCell c;
    const int i = std::clamp(place, 0, 7);
    c.index = i;
    c.mode = mode;
    using K = PadCell::Kind;
    if (mode == "HotCue") {
        c.index = std::clamp(state.hotCueBank, 0, 1) * 8 + i;
    } else if (mode == "BeatJump") {
        const auto row = PadTables::jumpSizes()[size_t(std::clamp(state.jumpFirst, 0, 8) + i / 2)];
        c.jump = PadTables::JumpSize{i % 2 == 0 ? -row.beats : row.beats, row.fine};
    } else if (mode == "KeyShift") {
        const auto& pads = PadTables::keyPads();
        const int at = std::max(state.keyPage, 0) * 8 + i;
        if (at < int(pads.size())) c.key = pads[size_t(at)];
    } else if (mode == "PadFx1" || mode == "PadFx2") {
        c.kind = K::padFx;
        c.slot = (mode == "PadFx2" ? 16 : 0) + std::clamp(state.padFxPage, 0, 1) * 8 + i;
    } else if (mode == "Keyboard") {
        c.kind = K::keyboard;
    } else if (samplerStyle(mode)) {
        c.kind = K::sampler;
    } else if (mode == "Stems") {
        c.kind = K::stems;
    } else if (mode == "BeatLoop") {
        c.loopFirst = std::clamp(state.loopFirst, 0, 8);
    }
    return c;
}

int padRows(int columns) { return columns < 3 ? 4 : 2; }

double padGridHeight(int columns, bool shortPads) {
    const int rows = padRows(columns);
    return rows * (shortPads ? 22.0 : 28.0) + (rows - 1) * 4.0;
}

// ---------------------------------------------------------------------------------------------
// Memory list

std::vector<MemoryRow> memoryRows(const DeckDisplay& d) {
    std::vector<MemoryRow> rows;
    if (!d.snapshot) return rows;
    const DeckSnapshot& s = *d.snapshot;
    for (size_t i = 0; i < s.memoryCues.size() && i < size_t(std::numeric_limits<int>::max()); ++i) {
        MemoryRow r;
        r.index = int(i);
        r.seconds = s.memoryCues[i];
        const double e = i < s.memoryLoopEnds.size() ? s.memoryLoopEnds[i] : -1;
        if (r.seconds < e) r.loopEnd = e;
        const int64_t key = memoryCueKey(r.seconds);
        if (auto it = d.memoryColors.find(key); it != d.memoryColors.end()) r.color = it->second;
        if (auto it = d.memoryComments.find(key); it != d.memoryComments.end()) r.comment = it->second;
        r.armed = r.loopEnd && s.activeLoop && std::abs(s.loopStart - r.seconds) < 0.001 &&
                  std::abs(s.loopEnd - *r.loopEnd) < 0.001;
        rows.push_back(std::move(r));
    }
    return rows;
}

}  // namespace sorvane
