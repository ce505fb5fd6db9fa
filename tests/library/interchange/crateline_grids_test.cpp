// The outside software's beat grids: reading one analysis file, runs of a varying tempo, the
// index of a share folder and its plausibility look-ups.
#include <gtest/gtest.h>

#include "library/interchange/crateline_grids.h"
#include "platform/strings.h"
#include "support/anlz_fixture.h"
#include "support/synth.h"

namespace crateline_grids_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
using Kind = CratelineGrids::Result::Kind;
namespace fs = std::filesystem;

CratelineGrids::Result readBytes(const std::vector<uint8_t>& bytes) { return CratelineGrids::read(bytes); }

TEST(CratelineGridRead, DamagedOrShortFilesGiveNothing) {
    const auto good = anlzBytes("/m/a.mp3", anlzBeats(120, 0.5, 16));
    ASSERT_EQ(readBytes(good).kind, Kind::grid);
    auto notPmai = good;
    notPmai[0] = 'X';
    auto shortHeader = good;
    shortHeader[7] = 11;
    auto firstTempoZero = anlzBeats(120, 0.5, 20);
    firstTempoZero[0].tempo = 0;
    auto noDownbeat = anlzBeats(120, 0.5, 16);
    for (auto& b : noDownbeat) b.bar = 2;
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"12 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 12)},
        {"not PMAI", notPmai},
        {"header length 11", shortHeader},
        {"15 beats", anlzBytes("/m/a.mp3", anlzBeats(120, 0.5, 15))},
        {"first tempo 0", anlzBytes("/m/a.mp3", firstTempoZero)},
        {"no bar start", anlzBytes("/m/a.mp3", noDownbeat)},
        {"no path", anlzBytes("", anlzBeats(120, 0.5, 16))},
        {"count beyond the tag", anlzBytes("/m/a.mp3", anlzBeats(120, 0.5, 15), 40)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(readBytes(bytes).kind, Kind::none) << name;
}

TEST(CratelineGridRead, OneTempoGivesAConstantGrid) {
    const auto r = readBytes(anlzBytes("/Music/Track.mp3", anlzBeats(128, 0.25, 64, 3)));
    ASSERT_EQ(r.kind, Kind::grid);
    EXPECT_EQ(r.path, "/Music/Track.mp3");
    EXPECT_EQ(r.grid.bpm, 128);
    EXPECT_EQ(r.grid.firstBeat, 0.25);
    EXPECT_NEAR(r.grid.firstDownbeat, 0.25 + 2 * 60.0 / 128, 0.001);  // the third beat starts a bar
    EXPECT_NEAR(r.grid.lastBeat, 0.25 + 63 * 60.0 / 128, 0.001);
    EXPECT_FALSE(r.grid.isDynamic());
}

TEST(CratelineGridRead, TempoChangesBecomeBeatLists) {
    auto twoTempos = [](int first, int second) {
        auto beats = anlzBeats(128, 1.0, first);
        const double next = 1.0 + first * 60.0 / 128;
        for (auto b : anlzBeats(130, next, second, first % 4 + 1)) beats.push_back(b);
        return beats;
    };
    const auto r = readBytes(anlzBytes("/m/x.mp3", twoTempos(40, 24)));
    ASSERT_EQ(r.kind, Kind::grid);
    ASSERT_TRUE(r.grid.isDynamic());
    EXPECT_EQ(r.grid.beats->size(), 64u);
    EXPECT_EQ(r.grid.bpm, 128);
    EXPECT_EQ(r.grid.beatNumbers->at(40), 1);
    EXPECT_EQ(readBytes(anlzBytes("/m/x.mp3", twoTempos(32, 32))).grid.bpm, 128);  // a tie: the lower
    // A run at 10 BPM cannot be a grid.
    auto slow = anlzBeats(128, 1.0, 20);
    for (auto b : anlzBeats(10, 1.0 + 20 * 60.0 / 128, 4, 1)) slow.push_back(b);
    EXPECT_EQ(readBytes(anlzBytes("/m/x.mp3", slow)).kind, Kind::variableTempo);
    // Bar position 0 continues a run; a broken 1-2-3-4 cycle starts a new one at the same tempo.
    auto cycles = twoTempos(40, 24);
    cycles[5].bar = 0;
    cycles[9].bar = 3;
    const auto r2 = readBytes(anlzBytes("/m/x.mp3", cycles));
    ASSERT_EQ(r2.kind, Kind::grid);
    EXPECT_EQ(r2.grid.beatNumbers->at(5), 2);
    EXPECT_EQ(r2.grid.beatNumbers->at(9), 3);
    EXPECT_EQ(r2.grid.beatNumbers->at(10), 3);  // the file's own number starts yet another run
    EXPECT_EQ(r2.grid.beats->size(), 64u);
}

TEST(CratelineGridIndex, FindsGridsByPathThenByNameWhenPlausible) {
    TempDir dir;
    EXPECT_EQ(CratelineGrids(dir.path() / "missing").count(), 0);
    const std::string composed = "/Music/Caf\xC3\xA9.mp3", decomposed = "/Music/Cafe\xCC\x81.mp3";
    const double period = 60.0 / 120;
    // Last beats at 201.0 s (by path) and 150 s (another copy, found by name); a relative path is
    // found by name only.
    writeAnlz(dir.path() / "P001/0001/ANLZ0000.DAT", composed, anlzBeats(120, 201.0 - 63 * period, 64));
    writeAnlz(dir.path() / "P002/0002/ANLZ0000.DAT", composed, anlzBeats(120, 150.0 - 63 * period, 64));
    writeAnlz(dir.path() / "P003/0003/ANLZ0000.DAT", "Music/Windows.mp3", anlzBeats(120, 100.0 - 63 * period, 64));
    writeAnlz(dir.path() / "P003/0003/ANLZ0000.EXT", "/Music/ext.mp3", anlzBeats(120, 1, 64));
    const CratelineGrids grids(dir.path());
    EXPECT_EQ(grids.count(), 3);
    EXPECT_EQ(grids.variableTempoCount(), 0);
    struct Case {
        const char* name;
        std::string file;
        double duration;
        std::optional<double> lastBeat;
    };
    const Case cases[] = {
        {"by path, decomposed", decomposed, 200, 201.0},
        {"the path's grid ends too late: the name's copy", composed, 199.9, 150.0},
        {"by name, at half the duration", "/elsewhere/windows.MP3", 200, 100.0},
        {"by name, below half", "/elsewhere/windows.MP3", 200.2, std::nullopt},
        {"by name, one second past the end", "/elsewhere/Windows.mp3", 99, 100.0},
        {"by name, later", "/elsewhere/Windows.mp3", 98.9, std::nullopt},
        {"not indexed", "/Music/ext.mp3", 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto g = grids.grid(c.file, c.duration);
        ASSERT_EQ(g.has_value(), c.lastBeat.has_value()) << c.name;
        if (g) {
            EXPECT_NEAR(g->lastBeat, *c.lastBeat, 0.001) << c.name;
        }
    }
}

TEST(CratelineGridIndex, ShiftingMovesEveryTime) {
    CratelineGrids::Grid g{120, 1.0, 1.5, 100, std::nullopt, std::nullopt};
    const auto s = g.shifted(0.5);
    EXPECT_EQ(s, (CratelineGrids::Grid{120, 1.5, 2.0, 100.5, std::nullopt, std::nullopt}));
    g.beats = std::vector<double>{1.0, 1.5};
    g.beatNumbers = std::vector<int>{1, 2};
    EXPECT_EQ(g.shifted(-0.25).beats, (std::vector<double>{0.75, 1.25}));
}

}  // namespace
}  // namespace crateline_grids_test
