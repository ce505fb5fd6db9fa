#include "analysis/grid_editor.h"

#include <algorithm>
#include <cmath>

#include "analysis/checked_math.h"

namespace sorvane {

using checked::floorMod;
using checked::roundHalfAway;
using checked::roundHalfDown;
using checked::toInt64;
using Kind = GridEditOperation::Kind;

bool GridEditOperation::operator==(const GridEditOperation& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::shift:
        case Kind::setBPM:
        case Kind::adjustPeriod:
            return value == other.value;
        case Kind::taps:
            return taps == other.taps;
        default:
            return true;
    }
}

const char* toString(GridEditRange range) {
    return range == GridEditRange::wholeTrack ? "wholeTrack" : "fromPlayhead";
}

std::optional<GridEditRange> parseGridEditRange(std::string_view text) {
    if (text == "wholeTrack") return GridEditRange::wholeTrack;
    if (text == "fromPlayhead") return GridEditRange::fromPlayhead;
    return std::nullopt;
}

namespace GridEdit {

namespace {

bool tempoInGridRange(double bpm) { return std::isfinite(bpm) && bpm >= 20 && bpm <= 999; }

// The beat index k ≥ 0 nearest t with halves to the earlier beat, as setDownbeat picks it.
double downbeatIndexAt(const GridState& g, double t) {
    double c = (std::max(t, 0.0) - g.firstBeat) / g.period();
    return c < 0 ? 0 : roundHalfDown(c);
}

GridBeats doubled(const GridBeats& b) {
    GridBeats out;
    const size_t n = b.times.size();
    out.times.reserve(2 * n);
    out.numbers.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const int64_t twice = 2 * (b.numbers[i] - 1);
        out.times.push_back(b.times[i]);
        out.numbers.push_back(floorMod(twice, 4) + 1);
        if (i + 1 < n) {
            out.times.push_back((b.times[i] + b.times[i + 1]) / 2);
            out.numbers.push_back(floorMod(twice + 1, 4) + 1);
        }
    }
    return out;
}

GridBeats halved(const GridBeats& b) {
    const auto it = std::find(b.numbers.begin(), b.numbers.end(), 1);
    const size_t s = it == b.numbers.end() ? 0 : size_t(it - b.numbers.begin());
    const int64_t sPosition = int64_t(s / 2);
    GridBeats out;
    for (size_t i = s % 2; i < b.times.size(); i += 2) {
        const int64_t m = int64_t(out.times.size());
        out.times.push_back(b.times[i]);
        out.numbers.push_back(floorMod(m - sPosition, 4) + 1);
    }
    return out;
}

void numberFrom(GridBeats& b, size_t from, size_t start) {
    for (size_t i = from; i < b.numbers.size(); ++i) b.numbers[i] = floorMod(int64_t(i) - int64_t(start), 4) + 1;
}

void moveFrom(GridBeats& b, size_t from, double by) {
    for (size_t i = from; i < b.times.size(); ++i) b.times[i] += by;
}

std::optional<GridEditResult> constantPath(const GridEditOperation& op, const GridState& g, double x) {
    std::optional<GridState> out;
    switch (op.kind) {
        case Kind::shift:
            if (std::isfinite(op.value)) out = shift(g, op.value);
            break;
        case Kind::setBPM: out = setBPM(g, op.value, g.firstBeat); break;
        case Kind::adjustPeriod:
            if (std::isfinite(op.value)) out = adjustPeriod(g, op.value, g.firstBeat);
            break;
        case Kind::taps: out = fromTaps(g, op.taps); break;
        case Kind::setDownbeat: out = setDownbeat(g, x); break;
        case Kind::doubleTempo: out = doubleTempo(g); break;
        case Kind::halve: out = halve(g); break;
        case Kind::beatHereDownbeat: out = beatHereDownbeat(g, x); break;
        case Kind::resetHere: break;  // always takes the playhead path
    }
    if (!out) return std::nullopt;
    return GridEditResult{*out, GridEditRange::wholeTrack, std::nullopt};
}

std::optional<GridEditResult> wholeListPath(const GridEditOperation& op, const GridState& g, double x,
                                            GridBeats b, size_t k) {
    auto constantResult = [](double q, const GridBeats& list) -> std::optional<GridEditResult> {
        if (!(q > 0) || !std::isfinite(q) || !tempoInGridRange(60 / q)) return std::nullopt;
        const double first = list.times[0];
        GridState c = GridState(60 / q, first, first - q * double(list.numbers[0] - 1)).normalized();
        if (!c.isValid()) return std::nullopt;
        return GridEditResult{c, GridEditRange::wholeTrack, std::nullopt};
    };
    switch (op.kind) {
        case Kind::shift:
            if (!std::isfinite(op.value)) return std::nullopt;
            moveFrom(b, 0, op.value);
            break;
        case Kind::setBPM: return constantResult(60 / op.value, b);
        case Kind::adjustPeriod: return constantResult(localGap(b.times, k) + op.value, b);
        case Kind::taps: {
            auto t = fromTaps(g, op.taps);
            if (!t) return std::nullopt;
            return GridEditResult{*t, GridEditRange::wholeTrack, std::nullopt};
        }
        case Kind::setDownbeat: {
            const int64_t at = b.numbers[k];
            for (auto& n : b.numbers) n = floorMod(n - at, 4) + 1;
            break;
        }
        case Kind::doubleTempo:
            if (2 * b.times.size() - 1 > maxBeats) return std::nullopt;
            b = doubled(b);
            break;
        case Kind::halve: b = halved(b); break;
        case Kind::beatHereDownbeat:
            moveFrom(b, 0, x - b.times[k]);
            numberFrom(b, 0, k);
            break;
        case Kind::resetHere: return std::nullopt;
    }
    auto out = grid(b);
    if (!out) return std::nullopt;
    return GridEditResult{*out, GridEditRange::wholeTrack, std::nullopt};
}

std::optional<GridEditResult> playheadPath(const GridEditOperation& op, double x, double duration,
                                           std::optional<double> line, GridBeats b, size_t k,
                                           const std::optional<TapFit>& fit) {
    size_t s = k;
    switch (op.kind) {
        case Kind::shift:
        case Kind::setBPM:
        case Kind::adjustPeriod:
        case Kind::doubleTempo:
        case Kind::halve: {
            auto sliding = firstSliding(b.times, x, line);
            if (!sliding) return std::nullopt;
            s = *sliding;
            break;
        }
        default: break;
    }
    std::optional<GridBeats> next;
    switch (op.kind) {
        case Kind::shift:
            if (!std::isfinite(op.value)) return std::nullopt;
            moveFrom(b, s, op.value);
            next = std::move(b);
            break;
        case Kind::setBPM:
            if (!tempoInGridRange(op.value)) return std::nullopt;
            next = respaced(b, s, b.times[s], 60 / op.value, duration);
            break;
        case Kind::adjustPeriod:
            if (!std::isfinite(op.value)) return std::nullopt;
            next = respaced(b, s, b.times[s], localGap(b.times, s) + op.value, duration);
            break;
        case Kind::doubleTempo: next = respaced(b, s, b.times[s], localGap(b.times, s) * 0.5, duration); break;
        case Kind::halve: next = respaced(b, s, b.times[s], localGap(b.times, s) * 2, duration); break;
        case Kind::taps:
            next = respaced(b, s, fit->first, 60 / fit->bpm, duration);
            if (next) numberFrom(*next, s, s);
            break;
        case Kind::setDownbeat:
            numberFrom(b, s, s);
            next = std::move(b);
            break;
        case Kind::resetHere:
            moveFrom(b, s, std::max(x, 0.0) - b.times[s]);
            next = std::move(b);
            break;
        case Kind::beatHereDownbeat:
            moveFrom(b, s, x - b.times[s]);
            numberFrom(b, 0, s);
            next = std::move(b);
            break;
    }
    if (!next) return std::nullopt;
    auto out = grid(*next);
    if (!out || s >= next->times.size()) return std::nullopt;
    return GridEditResult{*out, GridEditRange::fromPlayhead, next->times[s]};
}

}  // namespace

GridState shift(const GridState& g, double seconds) {
    return GridState(g.bpm, g.firstBeat + seconds, g.firstDownbeat + seconds).normalized();
}

GridState setDownbeat(const GridState& g, double at) {
    const double k = downbeatIndexAt(g, at);
    return GridState(g.bpm, g.firstBeat, g.firstBeat + g.period() * k).normalized();
}

GridState setBPM(const GridState& g, double bpm, double anchor) {
    if (!tempoInGridRange(bpm)) return g;
    const double p = g.period();
    const int64_t a = toInt64(roundHalfAway((anchor - g.firstBeat) / p));
    const int64_t e = toInt64(roundHalfAway((g.firstDownbeat - g.firstBeat) / p));
    const double first = g.firstBeat + p * double(a);
    const double downbeat = first - (60 / bpm) * double(floorMod(a - e, 4));
    return GridState(bpm, first, downbeat).normalized();
}

GridState adjustPeriod(const GridState& g, double seconds, double anchor) {
    const double q = g.period() + seconds;
    if (q > 0.06) return setBPM(g, 60 / q, anchor);
    return g;
}

GridState doubleTempo(const GridState& g) {
    if (2 * g.bpm <= 999) return GridState(2 * g.bpm, g.firstDownbeat, g.firstDownbeat).normalized();
    return g;
}

GridState halve(const GridState& g) {
    if (g.bpm / 2 >= 20) return GridState(g.bpm / 2, g.firstDownbeat, g.firstDownbeat).normalized();
    return g;
}

GridState resetFromHere(const GridState& g, double position) {
    const double p = g.period();
    const double k = roundHalfAway((position - g.firstBeat) / p);
    return shift(g, position - (g.firstBeat + p * k));
}

GridState beatHereDownbeat(const GridState& g, double position) {
    const double x = std::max(position, 0.0);
    const double k = downbeatIndexAt(g, x);
    const GridState moved = shift(g, x - (g.firstBeat + g.period() * k));
    return setDownbeat(moved, x);
}

std::optional<GridState> fromTaps(const GridState&, const std::vector<double>& taps) {
    auto fit = tapTempo(taps);
    if (!fit) return std::nullopt;
    return GridState(fit->bpm, fit->first, fit->first).normalized();
}

std::optional<double> requestedBPM(const GridEditOperation& op, const GridState& g, double position) {
    switch (op.kind) {
        case Kind::setBPM: return op.value;
        case Kind::taps: {
            auto fit = tapTempo(op.taps);
            if (!fit) return std::nullopt;
            return fit->bpm;
        }
        case Kind::adjustPeriod: {
            double base = g.period();
            if (g.beats && g.beats->size() >= 2) base = localGap(*g.beats, nearestBeat(*g.beats, position));
            const double q = op.value + base;
            if (q > 0 && std::isfinite(q)) return 60 / q;
            return std::nullopt;
        }
        default: return std::nullopt;
    }
}

bool bpmOutOfRange(const GridEditOperation& op, const GridState& g, double position) {
    auto bpm = requestedBPM(op, g, position);
    if (!bpm) return false;
    return !std::isfinite(*bpm) || *bpm < editBPMMin || *bpm > editBPMMax;
}

GridEditRange range(const GridEditOperation& op, const GridState&, GridEditRange requested) {
    return op.kind == Kind::resetHere ? GridEditRange::fromPlayhead : requested;
}

double barStart(const GridState& g, double t) {
    if (!g.isDynamic()) {
        const double b = 4 * g.period();
        return g.firstDownbeat + b * std::floor((t - g.firstDownbeat) / b + 0.125);
    }
    return g.barStart(g.barAt(g.time(g.beatsFromDownbeatAt(t) + 0.5)));
}

std::optional<GridEditResult> edit(const GridEditOperation& op, const GridState& g, double x, double duration,
                                   GridEditRange r, std::optional<double> line) {
    if (!std::isfinite(x) || !std::isfinite(duration)) return std::nullopt;
    if (bpmOutOfRange(op, g, x)) return std::nullopt;
    const bool playhead = op.kind == Kind::resetHere || r == GridEditRange::fromPlayhead;
    if (!playhead && !g.beats) return constantPath(op, g, x);

    std::optional<TapFit> fit;
    double anchor = x;
    if (op.kind == Kind::taps) {
        fit = tapTempo(op.taps);
        if (!fit) return std::nullopt;
        anchor = fit->first;
    } else if (op.kind == Kind::resetHere) {
        anchor = std::max(x, 0.0);
    }
    auto list = beats(g, duration);
    if (!list) return std::nullopt;
    if (op.kind != Kind::resetHere) list = covering(*list, anchor);
    const size_t k = nearestBeat(list->times, anchor);
    if (playhead) return playheadPath(op, x, duration, line, std::move(*list), k, fit);
    return wholeListPath(op, g, x, std::move(*list), k);
}

std::optional<GridState> apply(const GridEditOperation& op, const GridState& g, double position, double duration,
                               GridEditRange r) {
    auto result = edit(op, g, position, duration, r, std::nullopt);
    if (!result) return std::nullopt;
    return result->grid;
}

}  // namespace GridEdit

void GridEditHistory::record(const GridState& before) {
    undoStack.push_back(before);
    if (undoStack.size() > limit) undoStack.erase(undoStack.begin());
    redoStack.clear();
}

std::optional<GridState> GridEditHistory::undo(const GridState& current) {
    if (undoStack.empty()) return std::nullopt;
    GridState out = std::move(undoStack.back());
    undoStack.pop_back();
    redoStack.push_back(current);
    return out;
}

std::optional<GridState> GridEditHistory::redo(const GridState& current) {
    if (redoStack.empty()) return std::nullopt;
    GridState out = std::move(redoStack.back());
    redoStack.pop_back();
    undoStack.push_back(current);
    return out;
}

}  // namespace sorvane
