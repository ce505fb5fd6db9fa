#include "analysis/beat_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analysis/index_guard.h"

namespace sorvane {

namespace {

// Beat periods this far out (in frames) would need huge histograms; no tempo the tracker or its
// callers use comes near (1 BPM at 344.5 frames per second is about 20,700 frames).
constexpr double kMaxPeriod = 1.0e6;

// Raw histogram of the curve folded on period P (frames), in G bins of a quarter frame:
// for each frame with x[i] > 0, pos = fmod(i, P) × 4 splits x[i] linearly between two bins.
//
// fmod is exact, so the remainder can be kept exactly without it: with P = M·2^e (M the 53-bit
// significand as an integer), fmod(i, P) = ((i·2^−e) mod M)·2^e, and i·2^−e mod M grows by
// U = 2^−e mod M from one frame to the next. The integer steps give bit-identical positions at a
// fraction of fmod's cost.
struct FoldPlan {
    double P = 0;
    size_t G = 0;
    bool exact = false;
    uint64_t M = 1, U = 0;
    double scale = 0;  // 2^e, times 4 for quarter frames

    FoldPlan(double period, size_t bins) : P(period), G(bins) {
        int exponent = 0;
        const double mantissa = std::frexp(P, &exponent);  // P = mantissa · 2^exponent, mantissa in [0.5, 1)
        const int e = exponent - 53;
        exact = std::isnormal(P) && e <= 0 && e + 2 >= -1000;
        if (!exact) return;
        M = uint64_t(std::ldexp(mantissa, 53));
        U = 1 % M;
        for (int k = 0; k < -e; ++k) {
            U <<= 1;
            if (U >= M) U -= M;
        }
        scale = std::ldexp(1.0, e + 2);
    }
};

// Adds x[i] (> 0) at quarter-frame position pos; pos < 4P < G, so the clamp only guards the index.
inline void addAt(double* h, size_t last, double pos, double v) {
    size_t o = size_t(pos);
    o = o > last ? last : o;
    const double f = pos - double(o);
    h[o] += (1.0 - f) * v;
    h[o == last ? 0 : o + 1] += f * v;
}

void foldRaw(std::span<const float> x, const FoldPlan& plan, std::vector<double>& hist) {
    const size_t G = plan.G;
    hist.assign(G, 0.0);
    const size_t n = x.size();
    if (!plan.exact) {
        for (size_t i = 0; i < n; ++i) {
            const float v = x[i];
            if (!(v > 0.0f)) continue;
            const double pos = std::fmod(double(i), plan.P) * 4.0;
            const size_t o = size_t(truncClamped(pos, 0, int64_t(G) - 1));
            const double f = pos - double(o);
            hist[o % G] += (1.0 - f) * double(v);
            hist[(o + 1) % G] += f * double(v);
        }
        return;
    }
    double* h = hist.data();
    const size_t last = G - 1;
    const uint64_t M = plan.M, U = plan.U;
    const double scale = plan.scale;
    uint64_t r = 0;  // (i · 2^−e) mod M
    for (size_t i = 0; i < n; ++i) {
        const float v = x[i];
        if (v > 0.0f) addAt(h, last, double(r) * scale, double(v));
        r += U;
        r = r >= M ? r - M : r;
    }
}

// Four exact plans in one sweep over the curve: each candidate keeps its own remainder and
// histogram and sees the frames in the same order, so every histogram equals its own foldRaw.
// Sharing the sweep overlaps the four independent chains and reads the curve once.
void foldRaw4(std::span<const float> x, const FoldPlan* plans, std::vector<double>* hists) {
    double* h[4];
    size_t last[4];
    uint64_t M[4], U[4], r[4] = {0, 0, 0, 0};
    double scale[4];
    for (int c = 0; c < 4; ++c) {
        hists[c].assign(plans[c].G, 0.0);
        h[c] = hists[c].data();
        last[c] = plans[c].G - 1;
        M[c] = plans[c].M;
        U[c] = plans[c].U;
        scale[c] = plans[c].scale;
    }
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i) {
        const float v = x[i];
        if (v > 0.0f) {
            const double dv = double(v);
            for (int c = 0; c < 4; ++c) addAt(h[c], last[c], double(r[c]) * scale[c], dv);
        }
        for (int c = 0; c < 4; ++c) {
            r[c] += U[c];
            r[c] = r[c] >= M[c] ? r[c] - M[c] : r[c];
        }
    }
}

// Frames per beat and quarter-frame bin count; false when the tempo gives no usable period.
bool periodAndBins(double fps, double bpm, double& P, size_t& G) {
    P = fps * 60.0 / bpm;
    if (!(P > 0.0) || !(P < kMaxPeriod)) return false;
    G = size_t(truncClamped(4.0 * P, 0, int64_t(4.0 * kMaxPeriod))) + 1;
    return true;
}

// Circular 1-2-1 smoothing of the raw histogram.
void smooth(const std::vector<double>& hist, std::vector<double>& s) {
    const size_t G = hist.size();
    s.resize(G);
    for (size_t k = 0; k < G; ++k) {
        const double prev = hist[k == 0 ? G - 1 : k - 1];
        const double next = hist[k + 1 == G ? 0 : k + 1];
        s[k] = prev + 2.0 * hist[k] + next;
    }
}

// Dot product in double with four running sums (a fixed order, so the same answer every run);
// independent sums keep the adds from waiting on each other.
double dot(const float* a, const float* b, size_t count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        s0 += double(a[k]) * double(b[k]);
        s1 += double(a[k + 1]) * double(b[k + 1]);
        s2 += double(a[k + 2]) * double(b[k + 2]);
        s3 += double(a[k + 3]) * double(b[k + 3]);
    }
    for (; k < count; ++k) s0 += double(a[k]) * double(b[k]);
    return (s0 + s1) + (s2 + s3);
}

double prior(double b) {
    const double z = std::log2(b / 128.0) / 0.9;
    return std::exp(-0.5 * (z * z));
}

// Largest smoothed bin and the phase of the first bin holding it.
BeatTracker::Comb bestOf(const std::vector<double>& s) {
    BeatTracker::Comb best;
    for (size_t k = 0; k < s.size(); ++k) {
        if (s[k] > best.score) {
            best.score = s[k];
            best.phase = double(k) / 4.0;
        }
    }
    return best;
}

struct Searcher {
    std::span<const float> x;
    double fps;
    std::vector<double> hist[4], s;

    BeatTracker::Comb comb(double bpm) {
        double P;
        size_t G;
        if (!periodAndBins(fps, bpm, P, G)) return {};
        foldRaw(x, FoldPlan(P, G), hist[0]);
        smooth(hist[0], s);
        return bestOf(s);
    }

    // The comb of every tempo, in order; exact candidates are folded four at a time.
    std::vector<BeatTracker::Comb> combs(const std::vector<double>& bpms) {
        std::vector<BeatTracker::Comb> out(bpms.size());
        std::vector<FoldPlan> batch;
        std::vector<size_t> slots;
        batch.reserve(4);
        slots.reserve(4);
        auto flush = [&] {
            foldRaw4(x, batch.data(), hist);
            for (size_t c = 0; c < 4; ++c) {
                smooth(hist[c], s);
                out[slots[c]] = bestOf(s);
            }
            batch.clear();
            slots.clear();
        };
        for (size_t k = 0; k < bpms.size(); ++k) {
            double P;
            size_t G;
            if (!periodAndBins(fps, bpms[k], P, G)) continue;  // stays {0, 0}, as comb() gives
            FoldPlan plan(P, G);
            if (!plan.exact) {
                out[k] = comb(bpms[k]);
                continue;
            }
            batch.push_back(plan);
            slots.push_back(k);
            if (batch.size() == 4) flush();
        }
        for (size_t c = 0; c < batch.size(); ++c) {
            foldRaw(x, batch[c], hist[0]);
            smooth(hist[0], s);
            out[slots[c]] = bestOf(s);
        }
        return out;
    }
};

}  // namespace

std::vector<float> BeatTracker::autocorrelation(std::span<const float> x, size_t maxLag) {
    std::vector<float> a(maxLag + 1, 0.0f);
    const size_t n = x.size();
    for (size_t l = 1; l <= maxLag && l < n; ++l) {
        a[l] = float(dot(x.data(), x.data() + l, n - l) / double(n - l));
    }
    return a;
}

std::vector<double> BeatTracker::foldedHistogram(std::span<const float> x, double fps, double bpm) {
    double P;
    size_t G;
    if (!periodAndBins(fps, bpm, P, G)) return {};
    std::vector<double> hist, s;
    foldRaw(x, FoldPlan(P, G), hist);
    smooth(hist, s);
    return s;
}

BeatTracker::Comb BeatTracker::comb(std::span<const float> x, double fps, double bpm) {
    Searcher searcher{x, fps, {}, {}};
    return searcher.comb(bpm);
}

std::vector<BeatTracker::Comb> BeatTracker::combs(std::span<const float> x, double fps,
                                                  const std::vector<double>& bpms) {
    Searcher searcher{x, fps, {}, {}};
    return searcher.combs(bpms);
}

BeatTracker::Peak BeatTracker::peak(std::span<const double> s, double phase) {
    Peak best;
    const int64_t G = int64_t(s.size());
    if (G == 0) return best;
    const int64_t b = roundClamped(phase * 4.0, -(int64_t(1) << 50), int64_t(1) << 50);
    for (int64_t d = -8; d <= 8; ++d) {
        int64_t idx = (b + d) % G;
        if (idx < 0) idx += G;
        if (s[size_t(idx)] > best.value) {
            best.value = s[size_t(idx)];
            best.bin = idx;
        }
    }
    return best;
}

bool BeatTracker::halfTimeCheck(std::span<const float> x, double fps, double bpm) {
    const double P = fps * 60.0 / bpm;
    const size_t n = x.size();
    // Integer part of 8P, plus 2, must stay below the curve length.
    if (!(P > 0.0) || !(8.0 * P + 2.0 < double(n))) return false;
    const float E = float(dot(x.data(), x.data(), n));
    if (!(E > 0.0f)) return false;
    const double norm = double(E) / double(n);
    auto ac = [&](double tau) {
        const size_t i = size_t(truncClamped(tau, 0, int64_t(n) - 2));
        const double f = tau - double(i);
        const double c1 = dot(x.data(), x.data() + i, n - i) / double(n - i);
        const double c2 = dot(x.data(), x.data() + i + 1, n - i - 1) / double(n - i - 1);
        return ((1.0 - f) * c1 + f * c2) / norm;
    };
    const double a4 = ac(4.0 * P);
    const double a8 = ac(8.0 * P);
    const double A4 = a4 > 1e-6 ? a4 : 1e-6;
    const double A8 = a8 > 1e-6 ? a8 : 1e-6;
    const double z = 6.55 * std::log2(bpm) - 3.19 * a4 - 1.17 * (std::log(A4) - std::log(A8)) - 47.25;
    return z > 0.0;
}

double BeatTracker::halfBeatCheck(const OnsetCurves& curves, double fps, double bpm, double phase) {
    const std::vector<float>& x = curves.full;
    const std::vector<float>& L = curves.low;
    const double P = fps * 60.0 / bpm;
    std::vector<float> H(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const float l = i < L.size() ? L[i] : 0.0f;
        H[i] = std::max(0.0f, x[i] - l);
    }
    const std::vector<double> h = foldedHistogram(H, fps, bpm);
    const double J = peak(h, phase + P / 2.0).value;
    const double K = peak(h, phase).value;
    if (!(J > K)) return phase;
    const std::vector<double> h2 = foldedHistogram(L, fps, bpm);
    const double J2 = peak(h2, phase + P / 2.0).value;
    const double K2 = peak(h2, phase).value;
    if (!(J2 >= 0.1 * K2)) return phase;
    const std::vector<double> h3 = foldedHistogram(x, fps, bpm);
    double moved = double(peak(h3, phase + P / 2.0).bin) / 4.0;
    if (moved >= P) moved -= P;
    return moved;
}

std::optional<BeatGrid> BeatTracker::track(const OnsetCurves& curves, bool highPrecision) {
    const std::vector<float>& x = curves.full;
    const double fps = curves.fps;
    const size_t n = x.size();
    if (!(double(n) / fps > 8.0)) return std::nullopt;

    const double F = fps * 60.0;
    // Lags at or beyond the curve length are zero anyway, so the table stops there.
    const size_t maxLag = size_t(truncClamped(F / 40.0, 0, int64_t(n))) + 2;
    const std::vector<float> a = autocorrelation(x, maxLag);
    auto A = [&](double tau) -> double {
        const int64_t i = truncClamped(tau, -1, int64_t(maxLag) + 1);
        if (i < 1 || i + 1 > int64_t(maxLag)) return 0.0;
        const double f = tau - double(i);
        return (1.0 - f) * double(a[size_t(i)]) + f * double(a[size_t(i) + 1]);
    };

    // Coarse search on the autocorrelation.
    double coarse = 78.0;
    {
        bool have = false;
        double bestScore = 0.0;
        for (double b = 78.0; b <= 175.0; b += 0.1) {
            const double tau = F / b;
            const double score = prior(b) * (A(tau) + 0.5 * A(2.0 * tau) + 0.25 * A(4.0 * tau));
            if (!have || score > bestScore) {
                have = true;
                bestScore = score;
                coarse = b;
            }
        }
    }

    // Refinement around the coarse tempo and its related tempos.
    double refined = coarse;
    {
        bool have = false;
        double bestScore = 0.0;
        for (double m : {1.0, 0.75, 4.0 / 3.0, 2.0 / 3.0, 1.5}) {
            const double u = coarse * m;
            if (!(u >= 78.0 && u <= 175.0)) continue;
            for (double b = u * 0.985; b <= u * 1.015; b += 0.1) {
                const double tau = F / b;
                const double score =
                    prior(b) * (A(tau) + 0.5 * A(2.0 * tau) + 0.25 * A(4.0 * tau) + A(tau / 2.0));
                if (!have || score > bestScore) {
                    have = true;
                    bestScore = score;
                    refined = b;
                }
            }
        }
    }

    Searcher searcher{x, fps, {}, {}};
    // Comb search from `from` while ≤ `to`, stepping by `step`; the first strictly greater wins.
    struct Best {
        double bpm = 0;
        double phase = 0;
        double score = 0;
        bool have = false;
    };
    auto search = [&](double from, double to, double step, Best best) {
        // The candidates, stepped by repeated addition, are scored together; the reduction then
        // runs in candidate order so the first strictly greater score still wins.
        std::vector<double> tempos;
        for (double b = from; b <= to; b += step) tempos.push_back(b);
        const std::vector<Comb> scores = searcher.combs(tempos);
        for (size_t k = 0; k < tempos.size(); ++k) {
            if (!best.have || scores[k].score > best.score) {
                best = {tempos[k], scores[k].phase, scores[k].score, true};
            }
        }
        return best;
    };

    Best fine = search(refined * 0.985, refined * 1.015, 0.005, Best{refined, 0, 0, false});
    double T = fine.bpm, phase = fine.phase, S = fine.score;

    auto integerSnap = [&]() {
        const double r = std::round(T);
        if (std::fabs(r - T) < 0.06) {
            const Comb d = searcher.comb(r);
            if (d.score >= 0.75 * S) {
                T = r;
                phase = d.phase;
                S = d.score;
            }
        }
    };
    integerSnap();

    if (T >= 140.0 && halfTimeCheck(x, fps, T)) {
        const double half = T / 2.0;
        Best h = search(half * 0.997, half * 1.003, 0.005, Best{half, 0, 0, false});
        T = h.bpm;
        phase = h.phase;
        S = h.score;
        integerSnap();
    }

    if (highPrecision) {
        Best h = search(T * 0.997, T * 1.003, 0.001, Best{T, phase, S, true});
        T = h.bpm;
        phase = h.phase;
        S = h.score;
        integerSnap();
    }

    // No onset energy at all (silence, a constant signal): there is no beat to place, and a
    // confidence taken against a zero score would read as certainty.
    if (!(S > 0.0)) return std::nullopt;

    const double c1 = searcher.comb(T * 0.97).score;
    const double c2 = searcher.comb(T * 1.03).score;
    double confidence = 1.0 - ((c1 + c2) / 2.0) / std::max(S, 1e-9);
    confidence = std::min(confidence, 1.0);
    if (!(confidence >= 0.0)) confidence = 0.0;

    phase = halfBeatCheck(curves, fps, T, phase);

    const double period = 60.0 / T;
    double firstBeat = std::fmod(curves.timeOffset + phase / fps, period);
    if (firstBeat < 0.0) firstBeat += period;

    BeatGrid grid;
    grid.bpm = T;
    grid.confidence = confidence;
    grid.firstBeat = firstBeat;
    grid.firstDownbeat = firstBeat;
    grid.downbeatConfidence = 0.0;
    return grid;
}

}  // namespace sorvane
