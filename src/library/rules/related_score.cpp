#include "library/rules/related_score.h"

#include <algorithm>
#include <cmath>

#include "library/browse/guarded_numbers.h"
#include "platform/calendar.h"
#include "platform/json_fwd.h"
#include "platform/unicode.h"

namespace sorvane {

namespace {



bool isASCII(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A tempo that is present, finite and above 0.
std::optional<double> usable(std::optional<double> bpm) {
    if (!bpm || !std::isfinite(*bpm) || *bpm <= 0) return std::nullopt;
    return bpm;
}

// An artist or album that is empty once every space is removed.
bool blank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

// -1 when a comes first, 1 when b does, 0 when the texts decide nothing.
int textOrder(const std::string& a, const std::string& b) {
    const bool ba = blank(a), bb = blank(b);
    if (ba && bb) return 0;
    if (ba != bb) return ba ? 1 : -1;
    if (a == b) return 0;
    return a < b ? -1 : 1;  // UTF-8 byte order is Unicode scalar order
}

}  // namespace

// ---- Day starts ----

DayStarts::DayStarts() : calendar_(std::make_unique<ZoneCalendar>("")) {}
DayStarts::~DayStarts() = default;

double DayStarts::start(double since2001) {
    if (!std::isfinite(since2001)) return since2001;
    const double unix = since2001 + kReferenceDateUnixSeconds;
    const CivilDate date = calendar_->date(unix);
    const double midnightUTC = double(daysFromCivil(date.year, date.month, date.day)) * 86400.0;
    // The zone's offset at midnight may differ from the one at the moment (a change of daylight
    // saving that day); one correction settles it.
    double start = midnightUTC - double(calendar_->offsetSeconds(unix));
    start = midnightUTC - double(calendar_->offsetSeconds(start));
    return start - kReferenceDateUnixSeconds;
}

// ---- Items ----

std::optional<CratelineRelatedScore::Item> CratelineRelatedScore::item(int64_t raw) {
    for (Item i : allItems)
        if (int64_t(i) == raw) return i;
    return std::nullopt;
}

bool CratelineRelatedScore::sameText(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isASCII(a) && isASCII(b)) return false;
    return toNFC(a) == toNFC(b);
}

bool CratelineRelatedScore::sameGenre(std::string_view a, std::string_view b) {
    static const Collator collator("en_US", Collator::Strength::primary);
    if (!collator.valid()) return foldCaseAndWidth(stripDiacritics(a)) == foldCaseAndWidth(stripDiacritics(b));
    return collator.compare(a, b) == 0;
}

std::string CratelineRelatedScore::searchForm(std::string_view text) {
    std::string s = toNFKD(text);
    static const std::pair<const char*, const char*> replacements[] = {
        {"\u00D0", "D"}, {"\u00F0", "D"}, {"\u0192", "F"}, {"\u0131", "I"}, {"\u00D8", "O"}, {"\u00F8", "O"}};
    for (const auto& [from, to] : replacements) {
        const std::string_view f(from);
        for (size_t at = s.find(f); at != std::string::npos; at = s.find(f, at + 1)) s.replace(at, f.size(), to);
    }
    return toUpper(s);
}

bool CratelineRelatedScore::formContains(const std::string& textForm, std::string_view word) {
    const std::string w = searchForm(word);
    if (w.empty()) return true;
    // Well-formed UTF-8 matches as bytes exactly where it matches as scalars.
    return textForm.find(w) != std::string::npos;
}

bool CratelineRelatedScore::searchContains(std::string_view text, std::string_view word) {
    return formContains(searchForm(text), word);
}

std::optional<CratelineRelatedScore::Camelot> CratelineRelatedScore::parseCamelot(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    const char letter = text.back();
    if (letter != 'A' && letter != 'B') return std::nullopt;
    std::string_view digits = text.substr(0, text.size() - 1);
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    int64_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        n = std::min<int64_t>(n * 10 + (c - '0'), 1000);  // anything above 12 fails alike
    }
    if (negative) n = -n;
    if (n < 1 || n > 12) return std::nullopt;
    return Camelot{int(n), letter == 'A'};
}

std::optional<CratelineRelatedScore::Camelot> CratelineRelatedScore::camelot(const RelatedCandidate& c) {
    if (c.analysis && c.analysis->key) return parseCamelot(c.analysis->key->camelot());
    return parseCamelot(c.record.key);
}

bool CratelineRelatedScore::neighbours(int a, int b) { return b == a % 12 + 1 || b == (a == 1 ? 12 : a - 1); }

int64_t CratelineRelatedScore::keyScore(Camelot r, Camelot c) {
    if (r.number == c.number) return r.minor == c.minor ? 180 : 130;
    if (r.minor != c.minor) return 0;
    return neighbours(r.number, c.number) ? 80 : 50;
}

bool CratelineRelatedScore::keyMatches(int type, Camelot r, Camelot c) {
    if (r.number == c.number && (type >= 1 || r.minor == c.minor)) return true;
    return type >= 2 && r.minor == c.minor && neighbours(r.number, c.number);
}

std::optional<int64_t> CratelineRelatedScore::bpm100(const RelatedCandidate& c) {
    std::optional<double> bpm = c.record.bpm;
    if (!bpm && c.analysis) bpm = c.analysis->bpm;
    if (!usable(bpm)) return std::nullopt;
    return guarded::rounded(*bpm * 100.0);
}

int64_t CratelineRelatedScore::bpmScore(int64_t reference, int64_t candidate) {
    if (reference <= 0) return 0;
    const double inverse = 1.0 / double(reference);
    auto part = [&](double f, double base) {
        const double product = f * double(candidate);
        const double d = std::fabs(std::fma(product, inverse, -100.0));
        const double k = d <= 5 ? -10.0 : -10.5;
        return guarded::truncated(std::fma(k, d, base));
    };
    const int64_t best = std::max({part(100, 200), part(200, 180), part(50, 180)});
    return std::max<int64_t>(best, 0);
}

int64_t CratelineRelatedScore::dateAddedScore(double days) {
    if (!std::isfinite(days)) return 0;
    const double x = std::trunc(days);
    if (x < 0 || x > 180) return 0;
    return guarded::truncated(std::fma(x, -0.1, 18.0));
}

double CratelineRelatedScore::dayStart(double since2001) {
    DayStarts days;
    return days.start(since2001);
}

int64_t CratelineRelatedScore::score(Item item, const RelatedCandidate& reference, const RelatedCandidate& candidate,
                                     const Context& context) {
    DayStarts days;
    return score(item, reference, candidate, context, days);
}

int64_t CratelineRelatedScore::score(Item item, const RelatedCandidate& reference, const RelatedCandidate& candidate,
                                     const Context& context, DayStarts& days) {
    const TrackRecord& r = reference.record;
    const TrackRecord& c = candidate.record;
    auto sameField = [](const std::string& rf, const std::string& cf) -> int64_t {
        return !rf.empty() && sameText(cf, rf) ? 30 : 0;
    };
    switch (item) {
    case Item::artist:
        if (r.artist.empty()) return 0;
        return sameText(c.artist, r.artist) || searchContains(c.title, r.artist) ? 60 : 0;
    case Item::bpm: {
        std::optional<double> tempo = r.bpm;
        if (!tempo && reference.analysis) tempo = reference.analysis->bpm;
        if (!usable(tempo)) return 0;
        const int64_t r100 = guarded::rounded(*tempo * 100.0);
        if (r100 < 1) return 0;
        return bpmScore(r100, bpm100(candidate).value_or(0));
    }
    case Item::color: return r.color && *r.color >= 1 && c.color && *c.color == *r.color ? 50 : 0;
    case Item::composer: return sameField(r.composer, c.composer);
    case Item::label: return sameField(r.label, c.label);
    case Item::remixer: return sameField(r.remixer, c.remixer);
    case Item::dateAdded:
        if (!c.added) return 0;
        return dateAddedScore((context.now - days.start(*c.added)) / 86400.0);
    case Item::genre: return !r.genre.empty() && sameGenre(r.genre, c.genre) ? 30 : 0;
    case Item::history: {
        const auto it = context.history.find(c.id);
        if (it == context.history.end()) return 0;
        static constexpr int64_t points[] = {100, 60, 30, 15, 5};
        return it->second >= 1 && it->second <= 5 ? points[it->second - 1] : 0;
    }
    case Item::key: {
        const auto rk = camelot(reference), ck = camelot(candidate);
        return rk && ck ? keyScore(*rk, *ck) : 0;
    }
    case Item::matching: return c.id != r.id && context.matching.count(c.id) ? 200 : 0;
    case Item::rating: return std::clamp<int64_t>(c.rating, 0, 5) * 50;
    case Item::year: {
        if (!r.year || *r.year < 1) return 0;
        const __int128 d = static_cast<__int128>(*r.year) - c.year.value_or(0);
        const __int128 distance = d < 0 ? -d : d;
        return distance <= 60 ? int64_t(60 - distance) : 0;
    }
    }
    return 0;
}

std::vector<CratelineRelatedScore::Ranked> CratelineRelatedScore::ordered(std::vector<Ranked> ranked,
                                                                          const std::vector<RelatedCandidate>& candidates,
                                                                          int64_t limit) {
    DayStarts days;
    std::vector<std::optional<double>> dayOf;
    dayOf.reserve(candidates.size());
    for (const auto& c : candidates) dayOf.push_back(c.record.added ? std::optional(days.start(*c.record.added)) : std::nullopt);
    std::erase_if(ranked, [&](const Ranked& r) { return r.index >= candidates.size(); });

    auto before = [&](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) return a.score > b.score;
        const auto& da = dayOf[a.index];
        const auto& db = dayOf[b.index];
        if (!da || !db) return false;
        if (*da != *db) return *da > *db;
        const TrackRecord& ra = candidates[a.index].record;
        const TrackRecord& rb = candidates[b.index].record;
        if (int o = textOrder(ra.artist, rb.artist)) return o < 0;
        if (int o = textOrder(ra.album, rb.album)) return o < 0;
        return ra.trackNumber.value_or(0) < rb.trackNumber.value_or(0);
    };
    // The test is not a strict order when dated and undated tracks tie; a plain merge sort stays
    // stable and in bounds whatever the test answers.
    std::vector<Ranked> buffer(ranked.size());
    for (size_t width = 1; width < ranked.size(); width *= 2) {
        for (size_t lo = 0; lo < ranked.size(); lo += 2 * width) {
            const size_t mid = std::min(lo + width, ranked.size()), hi = std::min(lo + 2 * width, ranked.size());
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = before(ranked[j], ranked[i]) ? ranked[j++] : ranked[i++];
            while (i < mid) buffer[k++] = ranked[i++];
            while (j < hi) buffer[k++] = ranked[j++];
        }
        ranked.swap(buffer);
    }
    const size_t keep = limit <= 0 ? 0 : size_t(std::min<int64_t>(limit, int64_t(ranked.size())));
    ranked.resize(keep);
    return ranked;
}

std::map<std::string, int64_t> CratelineRelatedScore::historyDistances(
    const std::string& key, const std::vector<std::vector<std::string>>& histories) {
    std::map<std::string, int64_t> out;
    for (const auto& h : histories) {
        const auto found = std::find(h.begin(), h.end(), key);
        if (found == h.end()) continue;
        const int64_t j = found - h.begin();
        const int64_t last = int64_t(h.size()) - 1;
        for (int64_t k = std::max<int64_t>(0, j - 5); k <= std::min(j + 5, last); ++k) {
            if (k == j) continue;
            const int64_t d = k > j ? k - j : j - k;
            auto [it, added] = out.emplace(h[size_t(k)], d);
            if (!added && d < it->second) it->second = d;
        }
    }
    return out;
}

// ---- Closeness ----

std::optional<std::pair<double, double>> RelatedTrackRanking::closeness(const TrackAnalysis& r, const TrackAnalysis& c) {
    const auto rb = usable(r.bpm), cb = usable(c.bpm);
    if (!rb || !cb) return std::nullopt;
    double t = *cb;
    if (t / *rb > 1.5) t = t * 0.5;
    else if (t / *rb < 0.67) t = t * 2.0;
    const double ratio = t / *rb;
    const double tempo = std::max(0.0, std::fabs(ratio - 1.0) / -0.08 + 1.0);
    double key = 0.225;
    if (r.key && c.key) {
        if (r.key->tonic == c.key->tonic && r.key->minor == c.key->minor) key = 0.45;
        else key = c.key->isCompatible(*r.key) ? 0.3825 : 0.0675;
    }
    const double loudness = std::max(0.0, std::fabs(c.loudness - r.loudness) * -0.125 + 1.0);
    const double weightedTempo = tempo * 0.4;
    const double weightedLoudness = loudness * 0.15;
    const double score = (weightedTempo + key) + weightedLoudness;
    return std::pair{score, ratio - 1.0};
}

std::vector<RelatedTrackRanking::Pick> RelatedTrackRanking::rank(const TrackAnalysis& reference,
                                                                 const std::vector<std::optional<TrackAnalysis>>& candidates,
                                                                 const std::set<size_t>& excluding, int64_t limit) {
    std::vector<Pick> picks;
    if (!usable(reference.bpm)) return picks;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        if (excluding.count(i) || !c || c->duration <= 60 || !usable(c->bpm)) continue;
        if (auto close = closeness(reference, *c)) picks.push_back({i, close->first, close->second});
    }
    std::stable_sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) { return a.score > b.score; });
    const size_t keep = limit <= 0 ? 0 : size_t(std::min<int64_t>(limit, int64_t(picks.size())));
    picks.resize(keep);
    return picks;
}

}  // namespace sorvane
