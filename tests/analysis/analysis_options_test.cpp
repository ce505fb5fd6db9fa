#include "analysis/analysis_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {
namespace analysis_options_test {
namespace {

TEST(AnalysisBPMRange, FoldTable) {
    using R = AnalysisBPMRange;
    struct Row { R range; double in; double out; };
    const Row rows[] = {
        {R::r70to180, 65, 130.0},      {R::r70to180, 190.5, 95.25},   {R::r70to180, 190.01, 95.0},
        {R::r70to180, 180.004, 180.004}, {R::r70to180, 69.996, 69.996}, {R::r70to180, 128, 128},
        {R::r70to180, 17.5, 70.0},    {R::r70to180, 400, 100.0},
        {R::r128to255, 100, 200.0},    {R::r128to255, 255.01, 127.5},
        {R::r48to95, 96, 48.0},        {R::r48to95, 95.5, 47.75},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.range.fold(r.in, false), r.out) << r.range.label() << " " << r.in;
    }
    // 87.99 → 17598 → halved to 8799: a tempo can come out below the range.
    EXPECT_EQ(R(R::r88to175).fold(87.99, false), 87.99);
}

TEST(AnalysisBPMRange, FoldLeavesUnusableTemposAndAlwaysReturns) {
    const double inf = std::numeric_limits<double>::infinity();
    for (auto range : AnalysisBPMRange::allCases) {
        for (double t : {0.0, -120.0, inf, -inf, 0.004, 1e-300, std::numeric_limits<double>::denorm_min()}) {
            EXPECT_EQ(range.fold(t, false), t) << range.label() << " " << t;
        }
        EXPECT_TRUE(std::isnan(range.fold(std::nan(""), false)));
        EXPECT_EQ(range.fold(65, true), 65);
        // Huge and tiny finite tempos still end inside or just below the range.
        for (double t : {1e308, std::numeric_limits<double>::max(), 1e15, 0.005, 0.01}) {
            const double f = range.fold(t, false);
            EXPECT_LE(f, range.bounds().upper) << range.label() << " " << t;
            EXPECT_GE(f, range.bounds().lower / 2) << range.label() << " " << t;
        }
    }
}

TEST(AnalysisBPMRange, CasesRawValuesAndLabels) {
    ASSERT_EQ(AnalysisBPMRange::allCases.size(), 10u);
    EXPECT_EQ(AnalysisBPMRange::allCases[0].label(), "70 - 180");
    EXPECT_EQ(AnalysisBPMRange::allCases[9].label(), "128 - 255");
    EXPECT_EQ(AnalysisBPMRange(AnalysisBPMRange::r48to95).bounds(), (AnalysisBPMRange::Bounds{48, 95}));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(AnalysisBPMRange::allCases[size_t(i)].rawValue(), i + 1);
    EXPECT_FALSE(AnalysisBPMRange::fromRawValue(0));
    EXPECT_FALSE(AnalysisBPMRange::fromRawValue(11));
    EXPECT_EQ(AnalysisBPMRange::fromRawValue(1), AnalysisBPMRange::r70to180);
}

TEST(AnalysisProcessMode, ConcurrentTracks) {
    using M = AnalysisProcessMode;
    const int64_t cpus[] = {0, 1, 4, 8, 10};
    const int64_t normal[] = {1, 1, 2, 4, 5}, saving[] = {1, 1, 1, 2, 2}, perf[] = {1, 1, 4, 8, 10};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(M(M::normal).concurrentTracks(cpus[i]), normal[i]);
        EXPECT_EQ(M(M::powerSaving).concurrentTracks(cpus[i]), saving[i]);
        EXPECT_EQ(M(M::performance).concurrentTracks(cpus[i]), perf[i]);
    }
    EXPECT_EQ(M(M::normal).cratelineMode(), 0);
    EXPECT_EQ(M(M::powerSaving).cratelineMode(), 2);
    EXPECT_EQ(M(M::performance).cratelineMode(), 1);
    EXPECT_FALSE(M::fromRawValue(3));
    EXPECT_FALSE(M::fromRawValue(-1));
    EXPECT_GE(AnalysisOptions::onlineProcessorCount(), 1);
}

TEST(AnalysisOptions, PreferencesDictionary) {
    auto d = Defaults::inMemory();
    EXPECT_EQ(AnalysisOptions::fromPreferences(*d), AnalysisOptions{});

    d->set("prefs16", DefaultsDictionary{{"bpmRange", int64_t(10)}, {"process", int64_t(2)},
                                         {"writeKey", true}, {"highPrecision", true}});
    AnalysisOptions o = AnalysisOptions::fromPreferences(*d);
    EXPECT_EQ(o, (AnalysisOptions{true, AnalysisBPMRange::r128to255, true, AnalysisProcessMode::performance}));

    // Out of range or of another type: that setting stays at its default.
    d->set("prefs16", DefaultsDictionary{{"bpmRange", int64_t(11)}, {"process", int64_t(3)},
                                         {"writeKeyToTag", true}, {"highPrecision", int64_t(1)}});
    EXPECT_EQ(AnalysisOptions::fromPreferences(*d), AnalysisOptions{});
    d->set("prefs16", DefaultsDictionary{{"bpmRange", 4.0}, {"process", "1"}});
    EXPECT_EQ(AnalysisOptions::fromPreferences(*d), AnalysisOptions{});
    d->set("prefs16", int64_t(5));
    EXPECT_EQ(AnalysisOptions::fromPreferences(*d), AnalysisOptions{});

    // Saving writes the four keys and keeps others in the dictionary.
    d->set("prefs16", DefaultsDictionary{{"other", "kept"}});
    AnalysisOptions s{false, AnalysisBPMRange::r88to175, true, AnalysisProcessMode::powerSaving};
    s.saveToPreferences(*d);
    auto dict = d->dictionaryValue("prefs16");
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->at("other"), DefaultsValue("kept"));
    EXPECT_EQ(dict->at("bpmRange"), DefaultsValue(int64_t(6)));
    EXPECT_EQ(dict->at("writeKey"), DefaultsValue(true));
    EXPECT_EQ(dict->at("process"), DefaultsValue(int64_t(1)));
    EXPECT_EQ(dict->at("highPrecision"), DefaultsValue(false));
    EXPECT_EQ(AnalysisOptions::loadCurrent(*d), s);
    EXPECT_EQ(AnalysisOptions::current(), s);
    AnalysisOptions::setCurrent({});
    EXPECT_EQ(AnalysisOptions::current(), AnalysisOptions{});
}

TEST(AnalysisOptions, CodedForm) {
    AnalysisOptions o{true, AnalysisBPMRange::r58to115, false, AnalysisProcessMode::performance};
    EXPECT_EQ(o.toJson().dump(), R"({"highPrecision":true,"bpmRange":3,"writeKeyToTag":false,"process":2})");
    EXPECT_EQ(*AnalysisOptions::fromJson(o.toJson()), o);
    EXPECT_EQ(AnalysisOptions::fromJson(Json::parse(R"({"highPrecision":true,"bpmRange":3,"writeKeyToTag":false})")).error(),
              JsonError::missingKey);
    EXPECT_FALSE(AnalysisOptions::fromJson(Json::parse(R"({"highPrecision":true,"bpmRange":13,"writeKeyToTag":false,"process":0})")));
}

}  // namespace
}  // namespace analysis_options_test
}  // namespace sorvane
