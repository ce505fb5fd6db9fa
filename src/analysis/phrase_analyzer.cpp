#include "analysis/phrase_analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "analysis/power_spectrum.h"

namespace sorvane {

namespace {

constexpr int64_t kMaxBars = 100000;

// Total order with NaN first, so a damaged value can never break a sort.
bool lessNaNFirst(double a, double b) {
    if (std::isnan(a)) return !std::isnan(b);
    if (std::isnan(b)) return false;
    return a < b;
}

std::vector<double> sortedCopy(std::vector<double> v) {
    std::sort(v.begin(), v.end(), lessNaNFirst);
    return v;
}

// Index of a fraction of the way through n sorted elements: truncation of (n − 1) × f.
size_t fractionIndex(size_t n, double f) { return n == 0 ? 0 : size_t(double(n - 1) * f); }

// Truncation toward zero of a double that may be huge or NaN.
int64_t truncated(double v) {
    if (std::isnan(v)) return 0;
    constexpr double limit = 9.0e15;
    return int64_t(std::clamp(v, -limit, limit));
}

using Vector = std::vector<double>;

std::optional<Vector> windowMean(const std::vector<Vector>& vectors, int64_t a, int64_t b) {
    const int64_t n = int64_t(vectors.size());
    a = std::max<int64_t>(a, 0);
    b = std::min(b, n);
    if (a >= b) return std::nullopt;
    Vector mean(vectors[size_t(a)].size(), 0.0);
    for (int64_t i = a; i < b; ++i)
        for (size_t k = 0; k < mean.size(); ++k) mean[k] += vectors[size_t(i)][k];
    for (double& m : mean) m /= double(b - a);
    return mean;
}

double distance(const Vector& x, const Vector& y) {
    const size_t n = std::min(x.size(), y.size());
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(s);
}

std::vector<Vector> barVectors(const std::vector<PhraseAnalyzer::BarFeatures>& bars) {
    const size_t n = bars.size();
    std::vector<Vector> rows;
    auto column = [&](auto get) {
        Vector c(n);
        for (size_t i = 0; i < n; ++i) c[i] = get(bars[i]);
        return c;
    };
    auto times = [](Vector v, double f) {
        for (double& x : v) x *= f;
        return v;
    };
    for (size_t k = 0; k < 4; ++k)
        rows.push_back(PhraseAnalyzer::scaled(column([k](const auto& b) { return b.bands[k]; })));
    rows.push_back(times(PhraseAnalyzer::scaled(column([](const auto& b) { return b.level; })), 1.5));
    // Onset curves never go below zero; the floor only keeps the logarithm defined for curves
    // that come from elsewhere.
    rows.push_back(times(PhraseAnalyzer::scaled(column([](const auto& b) { return std::log(50.0 * std::max(0.0, b.kick) + 1.0); })), 1.5));
    rows.push_back(PhraseAnalyzer::scaled(column([](const auto& b) { return std::log(20.0 * std::max(0.0, b.onsets) + 1.0); })));
    rows.push_back(column([](const auto& b) { return b.vocal; }));

    std::vector<Vector> vectors(n, Vector(20, 0.0));
    for (size_t i = 0; i < n; ++i) {
        for (size_t r = 0; r < 8; ++r) vectors[i][r] = rows[r][i];
        for (size_t c = 0; c < 12; ++c) vectors[i][8 + c] = bars[i].chroma[c] * 1.2;
    }
    return vectors;
}

}  // namespace

std::vector<Phrase> PhraseAnalyzer::analyze(const std::vector<float>& signal, double sampleRate,
                                            const GridState& grid, const std::vector<VocalRegion>& vocal) {
    if (!grid.isValid()) return {};
    OnsetCurves curves(std::span<const float>(signal), sampleRate, 512, 32);
    return phrases(barFeatures(signal, sampleRate, grid, curves, vocal), firstBar(grid).value_or(0));
}

std::optional<int64_t> PhraseAnalyzer::firstBar(const GridState& grid) {
    if (!grid.isValid()) return std::nullopt;
    int64_t b = std::max<int64_t>(0, grid.barAt(0.0));
    // barAt rounds in beats; settle on the bar that holds time 0 exactly.
    for (int k = 0; k < 4 && b > 0 && grid.barStart(b) > 0.0; ++k) --b;
    for (int k = 0; k < 4 && grid.barStart(b + 1) <= 0.0; ++k) ++b;
    if (b == 0) return 0;
    // A bar number the grid cannot place (its bar arithmetic saturates) is no bar of the signal.
    if (!(grid.barStart(b) <= 0.0 && grid.barStart(b + 1) > 0.0)) return std::nullopt;
    return b;
}

std::vector<PhraseAnalyzer::BarFeatures> PhraseAnalyzer::barFeatures(const float* signal, size_t count,
                                                                      double sampleRate, const GridState& grid,
                                                                      const OnsetCurves& curves,
                                                                      const std::vector<VocalRegion>& vocal) {
    std::vector<BarFeatures> out;
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return out;
    const double duration = double(count) / sampleRate;

    // Bars wholly before the signal (a first downbeat far before the track, as a damaged edit
    // can hold) are not counted: bar `first` is the first that ends after time 0.
    const auto firstOverlapping = firstBar(grid);
    if (!firstOverlapping) return out;
    const int64_t first = *firstOverlapping;
    int64_t n = 0;
    if (grid.isDynamic()) {
        for (int64_t k = 1; k <= kMaxBars && grid.barStart(first + k) <= duration; ++k) n = k;
    } else {
        n = truncated((duration - grid.firstDownbeat) / (4.0 * 60.0 / grid.bpm)) - first;
        n = std::min(n, kMaxBars * 100);  // far beyond any track; keeps memory bounded
    }
    if (n < 8) return out;

    constexpr size_t size = 2048, bins = size / 2;
    const double w = sampleRate / double(size);
    const double hz[5] = {40, 150, 600, 2400, 5000};
    size_t edges[5];
    for (int k = 0; k < 5; ++k) {
        double b = std::trunc(hz[k] / w);
        edges[k] = size_t(std::clamp(std::isnan(b) ? 1.0 : b, 1.0, double(bins)));
    }
    int pitchClass[bins];
    for (size_t j = 0; j < bins; ++j) {
        pitchClass[j] = -1;
        const double f = double(j) * w;
        if (j == 0 || f < 65.0 || f > 2000.0) continue;
        const double note = std::round(12.0 * std::log2(f / 440.0) + 69.0);
        pitchClass[j] = int(((int64_t(note) % 12) + 12) % 12);
    }

    PowerSpectrum spectrum(size);
    std::vector<float> power(bins);
    const double shift = curves.timeOffset - 0.015;
    auto position = [&](double t) { return truncated(curves.fps * (t - shift)); };
    const int64_t lowCount = int64_t(curves.low.size()), fullCount = int64_t(curves.full.size());

    out.resize(size_t(n));
    for (int64_t i = 0; i < n; ++i) {
        BarFeatures& bar = out[size_t(i)];
        const int64_t number = first + i;
        const double t0 = grid.barStart(number), t1 = grid.barStart(number + 1);

        double bandSum[4] = {}, total = 0, chroma[12] = {};
        int64_t frames = 0;
        const int64_t last = truncated(sampleRate * t1) - int64_t(size);
        for (int64_t s = std::max<int64_t>(0, truncated(sampleRate * t0));
             s <= last && s + int64_t(size) <= int64_t(count); s += 1024) {
            spectrum.compute(signal + s, power.data());
            for (int k = 0; k < 4; ++k)
                for (size_t j = edges[k]; j < edges[k + 1]; ++j) bandSum[k] += power[j];
            for (size_t j = 1; j < bins; ++j) {
                total += power[j];
                if (pitchClass[j] >= 0) chroma[pitchClass[j]] += std::sqrt(double(power[j]));
            }
            ++frames;
        }
        const double f = double(std::max<int64_t>(frames, 1));
        for (int k = 0; k < 4; ++k) bar.bands[size_t(k)] = 10.0 * std::log10(bandSum[k] / f + 1e-9);
        bar.level = 10.0 * std::log10(total / f + 1e-9);
        double length = 0;
        for (double c : chroma) length += c * c;
        length = std::sqrt(length);
        for (size_t c = 0; c < 12; ++c) bar.chroma[c] = length > 0 ? chroma[c] / length : chroma[c];

        const int64_t firstBeat = grid.beatsFromDownbeatOfBar(number);
        const int64_t beats =
            std::min<int64_t>(4, std::max<int64_t>(1, grid.beatsFromDownbeatOfBar(number + 1) - firstBeat));
        double kick = 0;
        for (int64_t j = 0; j < beats; ++j) {
            const int64_t c = position(grid.time(double(firstBeat + j)));
            if (c >= 3 && c + 3 < lowCount) {
                float m = curves.low[size_t(c - 3)];
                for (int64_t q = c - 2; q <= c + 3; ++q) m = std::max(m, curves.low[size_t(q)]);
                kick += m;
            }
        }
        bar.kick = kick / double(beats);

        const int64_t from = std::max<int64_t>(0, position(t0)), to = std::min(fullCount, position(t1));
        if (to > from) {
            double sum = 0;
            for (int64_t q = from; q < to; ++q) sum += curves.full[size_t(q)];
            bar.onsets = sum / double(to - from);
        }

        double covered = 0;
        for (const auto& r : vocal) covered += std::max(0.0, std::min(t1, r.end) - std::max(t0, r.start));
        bar.vocal = t1 - t0 > 0 ? covered / (t1 - t0) : 0.0;
    }
    return out;
}

std::vector<double> PhraseAnalyzer::scaled(const std::vector<double>& row) {
    const size_t n = row.size();
    if (n == 0) return {};
    const auto sorted = sortedCopy(row);
    const double m = sorted[n / 2];
    const double hi = sorted[fractionIndex(n, 0.9)], lo = sorted[fractionIndex(n, 0.1)];
    const double spread = std::max(hi - lo, 1e-6);
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = (row[i] - m) / spread;
    return out;
}

std::vector<PhraseAnalyzer::Candidate> PhraseAnalyzer::candidates(const std::vector<BarFeatures>& bars) {
    std::vector<Candidate> out;
    const int64_t n = int64_t(bars.size());
    if (n < 8) return out;
    const auto vectors = barVectors(bars);
    for (int64_t off = 4; off < n - 3; off += 4) {
        double score = 0;
        for (int64_t w : {4, 8}) {
            auto before = windowMean(vectors, std::max<int64_t>(0, off - w), off);
            auto after = windowMean(vectors, off, std::min(off + w, n));
            if (!before || !after) continue;
            score = std::max(score, distance(*before, *after));
        }
        out.push_back({off, score});
    }
    return out;
}

std::vector<Phrase> PhraseAnalyzer::phrases(const std::vector<BarFeatures>& bars, int64_t firstBar) {
    const int64_t n = int64_t(bars.size());
    if (n < 8) return {};
    auto list = candidates(bars);
    std::vector<int64_t> starts = {0};
    if (!list.empty()) {
        std::vector<double> scores;
        for (const auto& c : list) scores.push_back(c.score);
        const auto sorted = sortedCopy(scores);
        const double threshold = std::max(1.35 * sorted[sorted.size() / 2], 0.6);
        std::stable_sort(list.begin(), list.end(),
                         [](const Candidate& a, const Candidate& b) { return lessNaNFirst(b.score, a.score); });
        std::vector<int64_t> accepted;
        for (const auto& c : list) {
            if (!(c.score >= threshold) || c.bar < 8 || c.bar > n - 4) continue;
            bool apart = std::all_of(accepted.begin(), accepted.end(),
                                     [&](int64_t a) { return std::llabs(a - c.bar) >= 8; });
            if (apart) accepted.push_back(c.bar);
        }
        std::sort(accepted.begin(), accepted.end());
        starts.insert(starts.end(), accepted.begin(), accepted.end());
    }
    auto out = label(starts, bars);
    for (auto& p : out) p.startBar += firstBar;
    return out;
}

std::vector<Phrase> PhraseAnalyzer::label(const std::vector<int64_t>& starts, const std::vector<BarFeatures>& bars) {
    const int64_t n = int64_t(bars.size());
    const size_t s = starts.size();
    std::vector<Phrase> out;
    if (s == 0 || n == 0) return out;

    std::vector<double> low;
    for (const auto& b : bars) low.push_back(b.bands[0]);
    const auto sortedLow = sortedCopy(low);
    const double reference = sortedLow[fractionIndex(sortedLow.size(), 0.9)];

    auto clampBar = [&](int64_t b) { return std::clamp<int64_t>(b, 0, n); };
    auto high = [&](int64_t a, int64_t b) {
        if (a >= b) return 0.0;
        double sum = 0;
        for (int64_t i = a; i < b; ++i) sum += bars[size_t(i)].bands[3] + bars[size_t(i)].level;
        return sum / double(b - a);
    };
    std::vector<Part> parts(s);
    double highest = -std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < s; ++k) {
        const int64_t a = clampBar(starts[k]);
        const int64_t b = clampBar(k + 1 < s ? starts[k + 1] : n);
        Part& p = parts[k];
        p.length = b - a;
        if (b > a) {
            double level = 0, kick = 0;
            for (int64_t i = a; i < b; ++i) {
                level += bars[size_t(i)].level;
                kick += bars[size_t(i)].bands[0];
            }
            p.level = level / double(b - a);
            p.kick = kick / double(b - a) - reference;
        }
        const int64_t mid = a + (b - a) / 2;
        p.rise = high(mid, b) - high(a, mid);
        highest = std::max(highest, p.level);
    }
    std::vector<bool> strong(s);
    for (size_t k = 0; k < s; ++k) strong[k] = parts[k].kick >= -6 && parts[k].level >= highest - 2.5;

    for (size_t k = 0; k < s; ++k) {
        Phrase::Kind kind;
        if (s >= 2 && k == 0)
            kind = Phrase::Kind::intro;
        else if (s >= 2 && k + 1 == s)
            kind = Phrase::Kind::outro;
        else if (strong[k])
            kind = Phrase::Kind::chorus;
        else if (k + 1 < s && strong[k + 1] && (parts[k].rise > 2 || parts[k].length < 9))
            kind = Phrase::Kind::up;
        else if (parts[k].kick < -10 && k > 0 && strong[k - 1])
            kind = Phrase::Kind::down;
        else
            kind = Phrase::Kind::verse;
        out.push_back(Phrase{starts[k], kind, std::nullopt});
    }
    return out;
}

double PhraseAnalyzer::start(const Phrase& phrase, const GridState& grid) {
    return grid.time(double(grid.beatsFromDownbeatOfBar(phrase.startBar)));
}

// --- editing -------------------------------------------------------------------------------------

std::optional<size_t> PhraseEdit::index(int64_t bar, const std::vector<Phrase>& list) {
    if (list.empty()) return std::nullopt;
    size_t found = 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].startBar <= bar) found = i;
    return found;
}

std::vector<Phrase> PhraseEdit::cut(const std::vector<Phrase>& list, int64_t bar) {
    auto i = index(bar, list);
    if (!i || bar < 0 || list[*i].startBar == bar) return list;
    auto out = list;
    Phrase fresh{bar, list[*i].kind, list[*i].name};
    out.insert(out.begin() + ptrdiff_t(*i + 1), fresh);
    return out;
}

std::vector<Phrase> PhraseEdit::setKind(const std::vector<Phrase>& list, int64_t bar, Phrase::Kind kind) {
    auto i = index(bar, list);
    if (!i) return list;
    auto out = list;
    out[*i].kind = kind;
    out[*i].name.reset();
    return out;
}

std::vector<Phrase> PhraseEdit::moveBoundary(const std::vector<Phrase>& list, int64_t index, int64_t bar) {
    if (index < 1 || index >= int64_t(list.size())) return list;
    const size_t i = size_t(index);
    // Stored bars come from files and may sit at the ends of the range: the room between the
    // neighbours is measured without overflow, and a previous start at the very top leaves none.
    const int64_t previous = list[i - 1].startBar;
    if (previous == std::numeric_limits<int64_t>::max()) return list;
    const int64_t lo = previous + 1;
    auto out = list;
    if (i + 1 < list.size()) {
        const int64_t next = list[i + 1].startBar;
        if (next <= previous || uint64_t(next) - uint64_t(previous) < 2) return list;
        out[i].startBar = std::clamp(bar, lo, next - 1);
    } else {
        out[i].startBar = std::max(bar, lo);
    }
    return out;
}

}  // namespace sorvane
