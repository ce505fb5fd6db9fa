#include "library/rules/related_rules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "library/browse/guarded_numbers.h"
#include "library/store/library_store.h"

namespace sorvane {

namespace {

using Score = CratelineRelatedScore;
using Kind = RelatedCriterion::Kind;

// The record's tempo when it has one (even 0), else the analysis's.
std::optional<double> tempoOf(const RelatedCandidate& c) {
    if (c.record.bpm) return c.record.bpm;
    if (c.analysis) return c.analysis->bpm;
    return std::nullopt;
}

std::optional<int64_t> hundredths(std::optional<double> bpm) {
    if (!bpm || !std::isfinite(*bpm) || *bpm <= 0) return std::nullopt;
    return guarded::rounded(*bpm * 100.0);
}

bool inYearRange(int64_t v) { return v >= 0 && v <= 9999; }

// What a ranking works out once for the reference, rather than per candidate.
struct Prepared {
    const RelatedCandidate& reference;
    const std::set<std::string>& matching;
    double now;
    const std::map<std::string, int64_t>& history;
    DayStarts& days;
    std::optional<double> today;  // start of the day of `now`

    double todayStart() {
        if (!today) today = days.start(now);
        return *today;
    }
};

bool matchOne(const RelatedCriterion& k, const RelatedCandidate& candidate, Prepared& p) {
    const TrackRecord& r = p.reference.record;
    const TrackRecord& c = candidate.record;
    switch (k.kind) {
    case Kind::bpm: {
        const auto R = hundredths(tempoOf(p.reference));
        const auto C = hundredths(tempoOf(candidate));
        if (!R || !C || !std::isfinite(k.range) || k.range < 0 || k.range > 30) return false;
        const auto ranges = RelatedConditions::bpmRanges(*R, guarded::truncated(k.range), k.flag);
        return std::any_of(ranges.begin(), ranges.end(), [&](const auto& x) { return *C >= x.first && *C <= x.second; });
    }
    case Kind::key: {
        const auto rk = Score::camelot(p.reference), ck = Score::camelot(candidate);
        if (!rk || !ck) return false;
        if (!k.flag) return rk->number == ck->number && rk->minor == ck->minor;
        return rk->number == ck->number || (rk->minor == ck->minor && Score::neighbours(rk->number, ck->number));
    }
    case Kind::sameGenre: return !r.genre.empty() && Score::sameGenre(r.genre, c.genre);
    case Kind::sameColor: return r.color && c.color && *r.color == *c.color;
    case Kind::sameArtist:
        if (r.artist.empty()) return false;
        return Score::sameText(c.artist, r.artist) || Score::searchContains(c.title, r.artist);
    case Kind::matching: return c.id != r.id && p.matching.count(c.id) != 0;
    case Kind::rating: return k.number >= 0 && k.number <= 5 && c.rating >= k.number;
    case Kind::myTag:
        if (r.myTags.empty()) return false;
        if (k.flag) return c.myTags == r.myTags;
        return std::any_of(c.myTags.begin(), c.myTags.end(), [&](const std::string& t) { return r.myTags.count(t) != 0; });
    case Kind::dateAdded: {
        if (k.number < 0 || k.number > 180 || !c.added) return false;
        const double end = p.todayStart();
        const double start = end - double(k.number) * 86400.0;
        const double day = p.days.start(*c.added);
        return start <= day && day <= end;
    }
    case Kind::history: {
        if (p.history.empty()) return false;
        const auto it = p.history.find(c.id);
        return it != p.history.end() && it->second > 0 && it->second <= k.number;
    }
    case Kind::year: {
        const __int128 cy = c.year.value_or(0);
        if (k.flag) {
            const __int128 y = r.year.value_or(0);
            return cy >= std::max<__int128>(0, y - k.number) && cy <= y + k.number;
        }
        return cy >= k.from && cy <= k.to;
    }
    case Kind::comment: {
        std::vector<const std::string*> kept;
        for (const auto& w : k.words)
            if (!Score::searchForm(w).empty()) kept.push_back(&w);
        if (kept.empty()) return k.flag;
        const std::string form = Score::searchForm(c.comment);
        auto has = [&](const std::string* w) { return Score::formContains(form, *w); };
        return k.flag ? std::all_of(kept.begin(), kept.end(), has) : std::any_of(kept.begin(), kept.end(), has);
    }
    case Kind::sameComposer: return !r.composer.empty() && Score::sameText(c.composer, r.composer);
    case Kind::sameRemixer: return !r.remixer.empty() && Score::sameText(c.remixer, r.remixer);
    case Kind::sameLabel: return !r.label.empty() && Score::sameText(c.label, r.label);
    }
    return false;
}

}  // namespace

std::optional<std::filesystem::path> RelatedConditions::referenceURL(const RelatedReference& reference,
                                                                     const std::optional<std::filesystem::path>& listSelection,
                                                                     const std::vector<Deck>& decks) {
    switch (reference.kind) {
    case RelatedReference::Kind::list: return listSelection;
    case RelatedReference::Kind::master:
        for (const auto& d : decks)
            if (d.isMaster && d.url) return d.url;
        return std::nullopt;
    case RelatedReference::Kind::deck:
        for (const auto& d : decks)
            if (d.deck == reference.deck) return d.url;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<RelatedCondition> RelatedConditions::presets(const std::string& bpmKey, const std::string& genreRecent,
                                                         const std::string& artist) {
    return {
        {"preset-bpm-key", bpmKey, {RelatedCriterion::bpm(5.0, true), RelatedCriterion::key(true)}, true, {}, {}},
        {"preset-genre-30", genreRecent, {RelatedCriterion::dateAdded(30), RelatedCriterion::plain(Kind::sameGenre)}, true, {}, {}},
        {"preset-artist", artist, {RelatedCriterion::plain(Kind::sameArtist)}, true, {}, {}},
    };
}

bool RelatedConditions::applies(const RelatedCriterion& k, const RelatedCandidate& reference) {
    const TrackRecord& r = reference.record;
    switch (k.kind) {
    case Kind::myTag: return !r.myTags.empty();
    case Kind::history: return k.number >= 1 && k.number <= 5;
    case Kind::year:
        return inYearRange(k.number) && inYearRange(k.from) && inYearRange(k.to) && k.from <= k.to &&
               r.year.value_or(0) > 0;
    case Kind::comment: return !k.words.empty();
    case Kind::sameComposer: return !r.composer.empty();
    case Kind::sameRemixer: return !r.remixer.empty();
    case Kind::sameLabel: return !r.label.empty();
    default: return true;
    }
}

bool RelatedConditions::matches(const RelatedCriterion& criterion, const RelatedCandidate& reference,
                                const RelatedCandidate& candidate, const std::set<std::string>& matching, double now,
                                const std::map<std::string, int64_t>& history) {
    DayStarts days;
    Prepared p{reference, matching, now, history, days, std::nullopt};
    return matchOne(criterion, candidate, p);
}

std::vector<RelatedConditions::Range> RelatedConditions::bpmRanges(int64_t reference, int64_t percent, bool doubleHalf) {
    const double p = double(percent) * 0.01;
    auto around = [&](double x) {
        auto bound = [](double v) { return v > 0 ? guarded::fromWhole(std::nearbyint(v), 0) : 0; };
        const int64_t low = bound(x * (1.0 - p)), high = bound(x * (1.0 + p));
        return Range{low, std::max(low, high)};
    };
    std::vector<Range> out{around(double(reference))};
    if (doubleHalf) {
        out.push_back(around(std::nearbyint(double(reference) * 0.5)));
        out.push_back(around(2.0 * double(reference)));
    }
    return out;
}

std::optional<double> RelatedConditions::bpmChange(const RelatedCandidate& reference, const RelatedCandidate& candidate) {
    const auto r = tempoOf(reference);
    auto c = tempoOf(candidate);
    if (!r || !c || !(*r > 0) || !(*c > 0)) return std::nullopt;
    if (*c / *r > 1.5) *c = *c * 0.5;
    else if (*c / *r < 0.75) *c = *c * 2.0;
    return *c / *r - 1.0;
}

std::vector<RelatedConditions::Pick> RelatedConditions::rank(const RelatedCondition& condition,
                                                             const RelatedCandidate& reference,
                                                             const std::vector<RelatedCandidate>& candidates,
                                                             const std::set<size_t>& excluding,
                                                             const std::set<std::string>& matching,
                                                             const std::optional<CratelineRelatedScore::Context>& given,
                                                             int64_t limit) {
    CratelineRelatedScore::Context context;
    if (given) {
        context = *given;
    } else {
        context.matching = matching;
        const auto wall = std::chrono::system_clock::now().time_since_epoch();
        context.now = std::chrono::duration<double>(wall).count() - 978307200.0;  // since 2001
    }
    DayStarts days;
    std::vector<const RelatedCriterion*> active;
    for (const auto& k : condition.criteria)
        if (applies(k, reference)) active.push_back(&k);
    const RelatedFileFormat filter = condition.fileFormat.value_or(RelatedFileFormat::cratelineDefault());
    Prepared p{reference, context.matching, context.now, context.history, days, std::nullopt};

    std::vector<CratelineRelatedScore::Ranked> ranked;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const RelatedCandidate& c = candidates[i];
        if (excluding.count(i) || c.record.id == reference.record.id) continue;
        if (filter.isValid() && !filter.accepts(c.record)) continue;
        if (!std::all_of(active.begin(), active.end(), [&](const RelatedCriterion* k) { return matchOne(*k, c, p); }))
            continue;
        int64_t total = 0;
        for (auto item : CratelineRelatedScore::allItems) total += CratelineRelatedScore::score(item, reference, c, context, days);
        ranked.push_back({i, total});
    }
    std::vector<Pick> picks;
    for (const auto& r : CratelineRelatedScore::ordered(std::move(ranked), candidates, limit))
        picks.push_back({r.index, r.score, bpmChange(reference, candidates[r.index])});
    return picks;
}

// ---- Tree ----

std::vector<RelatedTree::Entry> RelatedTree::entries(const std::vector<RelatedFolder>& folders,
                                                     const std::vector<RelatedCondition>& conditions) {
    std::set<std::string> ids;
    for (const auto& f : folders) ids.insert(f.id);
    std::set<std::string> visited;
    std::vector<Entry> out;
    auto topLevel = [&](const std::optional<std::string>& parent) { return !parent || !ids.count(*parent); };

    std::function<void(const std::string&, int)> fill = [&](const std::string& parent, int depth) {
        for (const auto& f : folders) {
            if (f.parent && *f.parent == parent && visited.insert(f.id).second) {
                out.push_back({Entry::Kind::folder, f.id, f.name, depth});
                fill(f.id, depth + 1);
            }
        }
        for (const auto& c : conditions)
            if (c.folder && *c.folder == parent) out.push_back({Entry::Kind::condition, c.id, c.name, depth});
    };
    for (const auto& f : folders) {
        if (topLevel(f.parent) && visited.insert(f.id).second) {
            out.push_back({Entry::Kind::folder, f.id, f.name, 0});
            fill(f.id, 1);
        }
    }
    for (const auto& c : conditions)
        if (topLevel(c.folder)) out.push_back({Entry::Kind::condition, c.id, c.name, 0});
    // Folders caught in a parent cycle.
    for (const auto& f : folders) {
        if (visited.insert(f.id).second) {
            out.push_back({Entry::Kind::folder, f.id, f.name, 0});
            fill(f.id, 1);
        }
    }
    return out;
}

std::set<std::string> RelatedTree::subtree(const std::string& id, const std::vector<RelatedFolder>& folders) {
    std::set<std::string> out{id};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& f : folders)
            if (f.parent && out.count(*f.parent) && out.insert(f.id).second) grew = true;
    }
    return out;
}

// ---- Matching button ----

MatchingRegistration MatchingRegistration::decide(
    const std::optional<std::filesystem::path>& deck1, const std::optional<std::filesystem::path>& deck2,
    const std::function<bool(const std::filesystem::path&, const std::filesystem::path&)>& isRegistered) {
    if (!deck1 || !deck2) return {};
    if (LibraryStore::pathKey(*deck1) == LibraryStore::pathKey(*deck2)) return {Kind::sameTrack, {}, {}, false};
    return {Kind::toggle, *deck1, *deck2, isRegistered && isRegistered(*deck1, *deck2)};
}

}  // namespace sorvane
