// The related-track lists of the browser: which reference and condition they follow, when they
// are recomputed, and how their rows are labelled.
#include <algorithm>
#include <unordered_map>

#include "library/rules/related_rules.h"
#include "model/app/app_model.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

// The track's analysis with the outside library's key in place of the analysed one.
std::optional<TrackAnalysis> keyAdjusted(const LibraryTrack& t) {
    if (!t.analysis) return std::nullopt;
    TrackAnalysis a = *t.analysis;
    if (t.databaseKey) a.key = t.databaseKey->key;
    return a;
}

std::string keyText(const LibraryTrack& t) {
    if (t.databaseKey) return t.databaseKey->key.camelot();
    if (t.analysis && t.analysis->key) return t.analysis->key->camelot();
    return "?";
}

std::string tempoChangeText(double change) { return formatString("%+.1f%%", {change * 100.0}); }

}  // namespace

double AppModel::wallNow() const { return clock_->wallSince2001(); }

std::optional<RelatedCondition> AppModel::relatedCondition() const {
    if (!relatedConditionID_) return std::nullopt;
    for (const auto& c : library_->store().relatedConditions)
        if (c.id == *relatedConditionID_) return c;
    return std::nullopt;
}

void AppModel::updateSuggestions() {
    if (!relatedShown_ && relatedListSelection_ != selection_) relatedListSelection_ = selection_;

    std::vector<RelatedConditions::Deck> decks;
    for (int n : layout_->shownDecks()) {
        const DeckDisplay& d = displayOf(feed_.decks(), n);
        RelatedConditions::Deck deck;
        deck.deck = n;
        if (d.track) deck.url = d.track->url;
        if (d.snapshot) {
            deck.isMaster = d.snapshot->isMaster;
            deck.playing = d.snapshot->playing;
        }
        decks.push_back(std::move(deck));
    }
    const auto reference = RelatedConditions::referenceURL(relatedReference_, relatedListSelection_, decks);
    const auto condition = relatedCondition();
    const int64_t targetSize =
        relatedTarget_ ? int64_t(library_->store().trackIDs(*relatedTarget_).size()) : int64_t(-1);

    // Everything either list depends on besides its reference; a unit separator keeps the parts apart.
    std::string common;
    for (const auto& d : feed_.decks()) {
        common += '\x1f';
        if (d.track) common += d.track->url.string();
    }
    const auto analysed = std::count_if(tracks().begin(), tracks().end(), [](const LibraryTrack& t) { return t.analysis.has_value(); });
    common += "|" + std::to_string(analysed) + "|" + std::to_string(tracks().size()) + "|" +
              std::to_string(condition ? condition->hash() : 0) + "|" + relatedTarget_.value_or("") + "|" +
              std::to_string(targetSize) + "|" + std::to_string(condition ? library_->storeRevision() : 0);
    auto keyOf = [&](const std::optional<fs::path>& ref) { return (ref ? ref->string() : std::string()) + "|" + common; };

    if (const std::string key = keyOf(reference); key != suggestionKey_) {
        suggestionKey_ = key;
        suggestions_ = relatedList(reference, condition);
        emit suggestionsChanged();
    }
    if (!relatedSubShown_) return;
    const auto second = RelatedConditions::referenceURL(relatedSubReference_, relatedListSelection_, decks);
    if (const std::string key = keyOf(second); key != subSuggestionKey_) {
        subSuggestionKey_ = key;
        subSuggestions_ = second == reference ? suggestions_ : relatedList(second, condition);
        emit subSuggestionsChanged();
    }
}

std::vector<AppModel::Suggestion> AppModel::relatedList(const std::optional<fs::path>& reference,
                                                        const std::optional<RelatedCondition>& condition) const {
    std::vector<Suggestion> out;
    if (!reference) return out;
    const LibraryTrack* ref = nullptr;
    for (const auto& t : tracks()) {
        if (t.url == *reference) {
            ref = &t;
            break;
        }
    }
    if (!ref) {
        for (const auto& d : feed_.decks()) {
            if (d.track && d.track->url == *reference) {
                ref = &*d.track;
                break;
            }
        }
    }
    if (!ref) return out;
    const std::string refKey = keyText(*ref);

    if (condition) {
        std::vector<const LibraryTrack*> pool;
        if (relatedTarget_) {
            std::unordered_map<std::string, const LibraryTrack*> byKey;
            for (const auto& t : tracks()) byKey[LibraryStore::pathKey(t.url)] = &t;  // the last one wins
            for (const auto& file : library_->urls(*relatedTarget_))
                if (auto it = byKey.find(LibraryStore::pathKey(file)); it != byKey.end()) pool.push_back(it->second);
        } else {
            pool.reserve(tracks().size());
            for (const auto& t : tracks()) pool.push_back(&t);
        }
        std::vector<RelatedCandidate> candidates;
        candidates.reserve(pool.size());
        for (const LibraryTrack* t : pool) candidates.push_back({library_->record(*t), keyAdjusted(*t)});
        const RelatedCandidate refCandidate{library_->record(*ref), keyAdjusted(*ref)};
        CratelineRelatedScore::Context context;
        context.matching = library_->matchingPathKeys(*reference);
        context.history = CratelineRelatedScore::historyDistances(LibraryStore::pathKey(*reference), library_->historyPathKeys());
        context.now = clock_->wallSince2001();
        const auto picks = RelatedConditions::rank(*condition, refCandidate, candidates, {}, {}, context,
                                                   RelatedConditions::limit);
        int64_t position = 0;
        for (const auto& p : picks) {
            if (p.index >= pool.size()) continue;
            const LibraryTrack& row = *pool[p.index];
            const std::string detail = p.bpmChange
                ? L("copilot.reason", {refKey, keyText(row), tempoChangeText(*p.bpmChange)})
                : row.artist.value_or("");
            out.push_back({row, double(p.score), L("related.reason.score", {p.score, detail}), ++position});
        }
        return out;
    }

    const auto refAnalysis = keyAdjusted(*ref);
    if (!refAnalysis || !refAnalysis->bpm) return out;
    std::set<size_t> excluded;
    std::vector<std::optional<TrackAnalysis>> candidates;
    candidates.reserve(tracks().size());
    for (size_t i = 0; i < tracks().size(); ++i) {
        const LibraryTrack& t = tracks()[i];
        const bool loaded = std::any_of(feed_.decks().begin(), feed_.decks().end(),
                                        [&](const DeckDisplay& d) { return d.track && d.track->url == t.url; });
        if (loaded || t.url == *reference) excluded.insert(i);
        candidates.push_back(keyAdjusted(t));
    }
    for (const auto& p : RelatedTrackRanking::rank(*refAnalysis, candidates, excluded, RelatedTrackRanking::limit)) {
        if (p.index >= tracks().size()) continue;
        const LibraryTrack& row = tracks()[p.index];
        out.push_back({row, p.score, L("copilot.reason", {refKey, keyText(row), tempoChangeText(p.bpmChange)}), std::nullopt});
    }
    return out;
}

}  // namespace sorvane
