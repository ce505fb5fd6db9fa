#include "analysis/cue_store.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_set>

#include <gtest/gtest.h>

#include "platform/hashing.h"
#include "support/synth.h"

namespace sorvane {
namespace cue_store_test {
namespace {

namespace fs = std::filesystem;
using HotCue = CueStore::HotCue;
using Mark = CueStore::MemoryMark;
using Cues = CueStore::TrackCues;

HotCue hot(int slot, double seconds, std::optional<double> end = std::nullopt) {
    HotCue h;
    h.slot = slot;
    h.seconds = seconds;
    h.end = end;
    return h;
}

Cues richCues() {
    Cues c;
    HotCue h = hot(2, 12.5, 20.0);
    h.red = 255;
    h.green = 18;
    h.blue = 123;
    h.comment = "Drop \"A\"";
    c.hotCues = {h, hot(0, 1.25)};
    c.memoryCues = {30, 40.5};
    c.memoryLoopEnds = std::vector<double>{34};
    Mark m;
    m.seconds = 30;
    m.red = 51;
    m.green = 204;
    m.blue = 102;
    c.memoryMarks = std::vector<Mark>{m, Mark{40.5, std::nullopt, std::nullopt, std::nullopt, "vocal"}};
    c.savedAt = 787000000.25;
    return c;
}

TEST(CueStore, FileNamesByPathHash) {
    CueStore store("/store");
    EXPECT_EQ(store.file("/Music/a.mp3"), fs::path("/store/27f9e21f5198a695.json"));
    EXPECT_EQ(store.file(""), fs::path("/store/cbf29ce484222325.json"));
    EXPECT_EQ(store.file("/Music/x/../a.mp3"), store.file("/Music/./a.mp3"));
    EXPECT_EQ(store.file("/Music/caf\xC3\xA9.mp3"), store.file("/Music/cafe\xCC\x81.mp3"));
    EXPECT_NE(store.file("/Music/a.mp3"), store.file("/Music/b.mp3"));
    // Names that are not UTF-8 (Latin-1 bytes) stay apart and are hashed byte for byte.
    EXPECT_NE(store.file("/Music/caf\xE9.mp3"), store.file("/Music/caf\xE8.mp3"));
    char raw[32];
    std::snprintf(raw, sizeof raw, "%016llx.json", (unsigned long long)fnv1a64("/Music/caf\xE9.mp3"));
    EXPECT_EQ(store.file("/Music/caf\xE9.mp3").filename(), raw);
}

TEST(CueStore, SaveLoadRoundTrip) {
    test::TempDir tmp;
    CueStore store(tmp / "a" / "Cues");
    EXPECT_FALSE(store.load("/Music/a.mp3"));
    ASSERT_TRUE(store.save(richCues(), "/Music/a.mp3").ok());
    auto back = store.load("/Music/a.mp3");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, richCues());
    std::ifstream in(store.file("/Music/a.mp3"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find('\n'), std::string::npos);
    EXPECT_LT(text.find("\"hotCues\""), text.find("\"memoryCues\""));
    EXPECT_LT(text.find("\"blue\""), text.find("\"comment\""));  // sorted at every level
    EXPECT_EQ(std::distance(fs::directory_iterator(store.directory), fs::directory_iterator()), 1);

    // Optional lists stay absent through a load and a save.
    Cues plain;
    plain.memoryCues = {1};
    plain.savedAt = 5;
    ASSERT_TRUE(store.save(plain, "/Music/b.mp3").ok());
    auto plainBack = store.load("/Music/b.mp3");
    ASSERT_TRUE(plainBack);
    EXPECT_FALSE(plainBack->memoryLoopEnds);
    EXPECT_FALSE(plainBack->memoryMarks);
    EXPECT_FALSE(plainBack->toJson().contains("memoryMarks"));

    Cues bad = richCues();
    bad.memoryCues[0] = INFINITY;
    auto failed = store.save(bad, "/Music/a.mp3");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().kind, StoreError::Kind::encoding);
    EXPECT_EQ(*store.load("/Music/a.mp3"), richCues());
}

TEST(CueStore, ReadingIsStrict) {
    struct Case { const char* json; bool reads; };
    const Case cases[] = {
        {R"({"hotCues":[],"memoryCues":[],"savedAt":1})", true},
        {R"({"hotCues":[],"memoryCues":[],"savedAt":1,"memoryMarks":null,"memoryLoopEnds":null})", true},
        {R"({"hotCues":[{"slot":1,"seconds":2,"red":null}],"memoryCues":[],"savedAt":1})", true},
        {R"({"hotCues":[],"memoryCues":[]})", false},
        {R"({"memoryCues":[],"savedAt":1})", false},
        {R"({"hotCues":[{"seconds":2}],"memoryCues":[],"savedAt":1})", false},
        {R"({"hotCues":[{"slot":1,"seconds":2,"red":"ff"}],"memoryCues":[],"savedAt":1})", false},
        {R"({"hotCues":[],"memoryCues":[],"savedAt":1,"memoryMarks":[{"red":1}]})", false},
        {R"({"hotCues":[],"memoryCues":["1"],"savedAt":1})", false},
    };
    test::TempDir tmp;
    CueStore store(tmp.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        std::ofstream(store.file("/x.mp3")) << c.json;
        EXPECT_EQ(store.load("/x.mp3").has_value(), c.reads);
    }
    std::ofstream(store.file("/x.mp3")) << "{broken";
    EXPECT_FALSE(store.load("/x.mp3"));
    EXPECT_TRUE(fs::exists(store.file("/x.mp3")));  // the bad file stays
}

TEST(CueStore, MemoryLoopEnds) {
    Cues c;
    c.memoryCues = {10, 20, 30};
    EXPECT_FALSE(c.memoryLoopEnd(0));
    c.memoryLoopEnds = std::vector<double>{14, 20};
    EXPECT_EQ(c.memoryLoopEnd(0), 14);
    EXPECT_FALSE(c.memoryLoopEnd(1));  // equal to its cue: no loop
    EXPECT_FALSE(c.memoryLoopEnd(2));  // past the list
    EXPECT_FALSE(c.memoryLoopEnd(99));
}

TEST(CueStore, MemoryCuesToHotCues) {
    Cues c;
    c.hotCues = {hot(2, 5), hot(0, 1)};
    c.memoryCues = {10, 1, 30};
    c.memoryLoopEnds = std::vector<double>{12};
    auto out = c.convertingMemoryCuesToHotCues(16);
    ASSERT_EQ(out.hotCues.size(), 5u);
    std::vector<int> slots;
    for (const auto& h : out.hotCues) slots.push_back(h.slot);
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(out.hotCues[1], hot(1, 10, 12));
    EXPECT_EQ(out.hotCues[3], hot(3, 1));  // the same position as a hot cue is converted too
    EXPECT_EQ(out.memoryCues, c.memoryCues);

    Cues full;
    for (int s = 15; s >= 0; --s) full.hotCues.push_back(hot(s, s));
    full.memoryCues = {100};
    auto same = full.convertingMemoryCuesToHotCues(16);
    ASSERT_EQ(same.hotCues.size(), 16u);
    EXPECT_EQ(same.hotCues.front().slot, 0);
    EXPECT_EQ(c.convertingMemoryCuesToHotCues(0).hotCues.size(), 2u);
    EXPECT_EQ(c.convertingMemoryCuesToHotCues(1'000'000'000).hotCues.size(), 5u);
}

TEST(CueStore, HotCuesByTime) {
    Cues c;
    c.hotCues = {hot(5, 30), hot(2, 10, 12), hot(7, 20)};
    auto out = c.sortingHotCuesByTime();
    EXPECT_EQ(out.hotCues, (std::vector<HotCue>{hot(0, 10, 12), hot(1, 20), hot(2, 30)}));
}

TEST(CueStore, SamePositions) {
    const Cues base = richCues();
    Cues recoloured = base;
    recoloured.hotCues[0].red = 1;
    recoloured.hotCues[0].comment.reset();
    recoloured.memoryMarks.reset();
    recoloured.savedAt = 0;
    std::swap(recoloured.hotCues[0], recoloured.hotCues[1]);
    EXPECT_TRUE(base.samePositions(recoloured));
    Cues nearly = base;
    nearly.hotCues[1].seconds += 0.0004;
    EXPECT_TRUE(base.samePositions(nearly));
    Cues moved = base;
    moved.hotCues[1].seconds += 0.001;
    Cues reslotted = base;
    reslotted.hotCues[1].slot = 5;
    Cues unlooped = base;
    unlooped.memoryLoopEnds.reset();
    Cues looped = base;
    looped.hotCues[1].end = 3;
    for (const Cues* other : {&moved, &reslotted, &unlooped, &looped}) EXPECT_FALSE(base.samePositions(*other));
}

TEST(CueStore, ColourTables) {
    const auto& p = CueColor::palette();
    EXPECT_EQ(p[0], (CueColor{51, 204, 102}));
    EXPECT_EQ(p[8], (CueColor{35, 142, 71}));
    EXPECT_EQ(p[13], (CueColor{62, 80, 178}));
    EXPECT_EQ(p[15], (CueColor{178, 71, 133}));
    const auto& h = CueColor::hotCuePicker();
    EXPECT_EQ(h[0], (CueColor{222, 68, 207}));
    EXPECT_EQ(h[15], (CueColor{255, 18, 123}));
    std::unordered_set<CueColor> distinct(h.begin(), h.end());
    EXPECT_EQ(distinct.size(), 16u);
    EXPECT_EQ(Mark(Mark{1, 1, 2, 3, std::nullopt}).color(), (CueColor{1, 2, 3}));
    EXPECT_FALSE((Mark{1, 1, std::nullopt, 3, std::nullopt}).color());
}

TEST(CueStore, EnvironmentMovesTheFolder) {
    ::setenv("SORVANE_CUE_STORE", "/tmp/cues-elsewhere", 1);
    EXPECT_EQ(CueStore::defaultDirectory(), fs::path("/tmp/cues-elsewhere"));
    ::unsetenv("SORVANE_CUE_STORE");
}

}  // namespace
}  // namespace cue_store_test
}  // namespace sorvane
