#include "analysis/analysis_parts.h"

#include <gtest/gtest.h>

#include "analysis/analysis_merge.h"
#include "platform/json.h"

namespace sorvane {
namespace analysis_parts_test {
namespace {

using Kind = Phrase::Kind;

TrackAnalysis analysis(double bpm, double firstBeat, int tonic, int64_t phraseBar) {
    auto a = TrackAnalysis::make(200, bpm, firstBeat, firstBeat + 0.5, MusicalKey(tonic, true), -9);
    a.bpmConfidence = 0.7;
    a.downbeatConfidence = 0.4;
    a.keyConfidence = 0.3;
    a.phrases = std::vector<Phrase>{{0, Kind::intro, std::nullopt}, {phraseBar, Kind::chorus, std::nullopt}};
    a.phraseGrid = a.grid();
    a.vocalLevels = VocalLevels({0, 2, 4});
    return a;
}

TEST(AnalysisParts, RestrictKeepsTheGroupsNotChosen) {
    const auto fresh = analysis(128, 0.1, 9, 16);
    const auto previous = analysis(100, 0.3, 2, 32);
    EXPECT_EQ(AnalysisParts().restrict(fresh, previous), fresh);

    auto noPhrase = AnalysisParts::make(true, true, false).restrict(fresh, previous);
    EXPECT_EQ(noPhrase.bpm, 128);
    EXPECT_EQ(noPhrase.key, fresh.key);
    EXPECT_EQ(noPhrase.phrases, previous.phrases);
    EXPECT_EQ(noPhrase.phraseGrid, previous.phraseGrid);
    auto alone = AnalysisParts::make(true, true, false).restrict(fresh, std::nullopt);
    EXPECT_FALSE(alone.phrases || alone.phraseGrid);

    auto noGrid = AnalysisParts::make(false, true, true).restrict(fresh, previous);
    EXPECT_EQ(noGrid.bpm, 100);
    EXPECT_EQ(noGrid.firstBeat, 0.3);
    EXPECT_EQ(noGrid.firstDownbeat, 0.8);
    EXPECT_EQ(noGrid.bpmConfidence, previous.bpmConfidence);
    EXPECT_EQ(noGrid.phrases, previous.phrases);
    EXPECT_EQ(noGrid.key, fresh.key);
    auto noGridAlone = AnalysisParts::make(false, false, true).restrict(fresh, std::nullopt);
    EXPECT_FALSE(noGridAlone.bpm || noGridAlone.firstBeat || noGridAlone.firstDownbeat || noGridAlone.key ||
                 noGridAlone.phrases);
    EXPECT_EQ(noGridAlone.bpmConfidence, 0);
    EXPECT_EQ(noGridAlone.downbeatConfidence, 0);
    EXPECT_EQ(noGridAlone.keyConfidence, 0);
    EXPECT_EQ(noGridAlone.vocalLevels, fresh.vocalLevels);
    EXPECT_EQ(noGridAlone.energy, fresh.energy);
}

TEST(AnalysisParts, JsonSettingAndCurrent) {
    auto parts = AnalysisParts::make(true, false, true);
    EXPECT_EQ(AnalysisParts::fromJson(parts.toJson()).value(), parts);
    EXPECT_FALSE(AnalysisParts::fromJson(Json{{"bpmGrid", true}, {"key", true}}).ok());
    EXPECT_FALSE(AnalysisParts::fromJson(Json{{"bpmGrid", 1}, {"key", true}, {"phrase", true}}).ok());
    EXPECT_EQ(AnalysisParts::fromSetting(std::nullopt), AnalysisParts::make(true, true, true));
    EXPECT_EQ(AnalysisParts::fromSetting(Json("junk")), AnalysisParts::make(true, true, true));
    EXPECT_EQ(AnalysisParts::fromSetting(parts.toJson()), parts);
    EXPECT_EQ(AnalysisParts::cratelineDefaults(), AnalysisParts::make(true, false, false));

    EXPECT_EQ(AnalysisParts::current(), AnalysisParts::make(true, true, true));
    AnalysisParts::setCurrent(parts);
    EXPECT_EQ(AnalysisParts::current(), parts);
    AnalysisParts::setCurrent({});
}

TEST(AnalysisMissingData, NeedsAnalysis) {
    auto full = analysis(128, 0.1, 9, 16);
    auto noPhrases = full;
    noPhrases.phrases = std::vector<Phrase>{};
    auto old = full;
    old.version = 4;
    auto noTempo = TrackAnalysis::make(200, std::nullopt, std::nullopt, std::nullopt, MusicalKey(0, false), -9);
    auto emptyLevels = full;
    emptyLevels.vocalLevels = VocalLevels();
    const auto all = AnalysisParts::make(true, true, true);
    const auto phraseOnly = AnalysisParts::make(false, false, true);
    struct Case {
        std::optional<TrackAnalysis> cached;
        AnalysisParts parts;
        bool vocal, expected;
    } cases[] = {
        {std::nullopt, all, true, false},
        {old, AnalysisParts::make(false, false, false), false, true},
        {full, all, true, false},
        {noPhrases, all, false, true},
        {noPhrases, phraseOnly, false, false},
        {noTempo, all, false, true},
        {noTempo, AnalysisParts::make(false, true, true), false, false},
        {emptyLevels, all, true, true},
        {emptyLevels, all, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(AnalysisMissingData::needsAnalysis(cases[i].cached, cases[i].parts, cases[i].vocal),
                  cases[i].expected)
            << i;
}

TEST(AnalysisMissingData, FilledOnlyFillsGaps) {
    const auto fresh = analysis(128, 0.1, 9, 16);
    EXPECT_EQ(AnalysisMissingData::filled(std::nullopt, fresh), fresh);

    auto old = analysis(100, 0.3, 2, 32);
    old.version = 4;
    EXPECT_EQ(AnalysisMissingData::filled(old, fresh), AnalysisMerge::merged(fresh, old));

    // Present data of a current analysis is never replaced.
    const auto cached = analysis(100, 0.3, 2, 32);
    EXPECT_EQ(AnalysisMissingData::filled(cached, fresh), cached);

    // Missing tempo comes with its phrases; missing key and vocal levels are filled.
    auto gaps = TrackAnalysis::make(200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -9);
    auto filled = AnalysisMissingData::filled(gaps, fresh);
    EXPECT_EQ(filled.bpm, fresh.bpm);
    EXPECT_EQ(filled.firstDownbeat, fresh.firstDownbeat);
    EXPECT_EQ(filled.phrases, fresh.phrases);
    EXPECT_EQ(filled.phraseGrid, fresh.phraseGrid);
    EXPECT_EQ(filled.key, fresh.key);
    EXPECT_EQ(filled.keyConfidence, fresh.keyConfidence);
    EXPECT_EQ(filled.vocalLevels, fresh.vocalLevels);

    // Phrases alone are taken only on the grid the cached tempo gives.
    auto tempoNoPhrases = cached;
    tempoNoPhrases.phrases.reset();
    EXPECT_FALSE(AnalysisMissingData::filled(tempoNoPhrases, fresh).phrases);
    auto sameGrid = fresh;
    sameGrid.phraseGrid = tempoNoPhrases.grid();
    EXPECT_EQ(AnalysisMissingData::filled(tempoNoPhrases, sameGrid).phrases, fresh.phrases);

    // Neither has a tempo: phrases only from a fresh analysis without a phrase grid.
    auto freshNoTempo = TrackAnalysis::make(200, std::nullopt, std::nullopt, std::nullopt, std::nullopt, -9);
    freshNoTempo.phrases = fresh.phrases;
    freshNoTempo.phraseGrid = fresh.phraseGrid;
    auto r = AnalysisMissingData::filled(gaps, freshNoTempo);
    EXPECT_FALSE(r.bpm || r.phrases);
    freshNoTempo.phraseGrid.reset();
    r = AnalysisMissingData::filled(gaps, freshNoTempo);
    EXPECT_EQ(r.phrases, fresh.phrases);
    EXPECT_FALSE(r.phraseGrid);
}

}  // namespace
}  // namespace analysis_parts_test
}  // namespace sorvane
