#include <gtest/gtest.h>

#include <QCoreApplication>

#include "model/app/analysis_progress_state.h"

namespace sorvane {
namespace analysis_progress_state_test {
namespace {

TEST(AnalysisProgressStateTest, BarsLiveFromTheFirstReportToTheLastEnd) {
    AnalysisProgressState state;
    int published = 0;
    QObject::connect(&state, &AnalysisProgressState::percentChanged, [&] { ++published; });
    const std::filesystem::path f = "/m/a.mp3";
    state.report(f, 40);  // not running: ignored
    EXPECT_FALSE(state.analysing(f));
    state.began(f);
    state.began(f);  // a second analysis of the same file
    state.report(f, 0);
    EXPECT_FALSE(state.analysing(f));  // 0 % shows nothing
    state.report(f, 50);
    state.report(f, 50);
    EXPECT_EQ(published, 2);  // an equal percentage is not published again
    EXPECT_EQ(state.analysing(f), 50);
    state.report(f, 100);
    EXPECT_FALSE(state.analysing(f));  // done decoding, still running
    state.report(f, 70);
    EXPECT_EQ(state.analysing(f), 70);
    state.ended(f);
    EXPECT_EQ(state.analysing(f), 70);  // the other analysis still runs
    state.ended(f);
    EXPECT_FALSE(state.analysing(f));
    state.report(f, 80);  // late
    EXPECT_FALSE(state.analysing(f));
}

TEST(AnalysisProgressStateTest, GateAndBar) {
    AnalysisProgressGate gate;
    EXPECT_TRUE(gate.passes(10, 1000));
    EXPECT_FALSE(gate.passes(11, 1010));  // within 20 ms
    EXPECT_TRUE(gate.passes(100, 1011));  // 100 always passes
    EXPECT_TRUE(gate.passes(12, 1040));
    const std::pair<int, int> bars[] = {{50, 11}, {99, 21}, {0, 0}, {100, 22}, {-5, 0}, {250, 22}};
    for (const auto& [percent, width] : bars) EXPECT_EQ(AnalysisProgressState::barWidth(percent), width) << percent;
}

TEST(AnalysisProgressStateTest, SinkReportsReachTheSharedStateOnTheMainThread) {
    const std::filesystem::path f = "/m/sink.mp3";
    AnalysisProgressState::shared().began(f);
    AnalysisProgressState::sink(f)->report(100);  // always passes; removes nothing yet
    AnalysisProgressState::shared().report(f, 30);
    AnalysisProgressState::sink(f)->report(100);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(AnalysisProgressState::shared().analysing(f));
    AnalysisProgressState::shared().ended(f);
}

}  // namespace
}  // namespace analysis_progress_state_test
}  // namespace sorvane
