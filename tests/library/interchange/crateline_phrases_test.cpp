// The outside software's song structure: the phrase tag stored plain or masked, the names of its
// entries by mood, their place on a beat grid, and finding a track's tag through the index.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "library/interchange/crateline_phrases.h"
#include "library/interchange/crateline_vocal.h"
#include "support/anlz_fixture.h"
#include "support/synth.h"

namespace crateline_phrases_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
using Info = CratelinePhrases::Info;
using Entry = CratelinePhrases::Entry;
namespace fs = std::filesystem;

AnlzPhrases threeEntries(uint16_t mood) {
    AnlzPhrases p;
    p.mood = mood;
    p.endBeat = 400;
    p.entries = {{1, 1, 1, 0, 0}, {33, 2, 0, 1, 1}, {97, 5, 0, 0, 0}};
    return p;
}

TEST(CratelinePhraseTag, ReadsPlainAndMaskedTags) {
    const Info expected{2, 400, {{1, 1, 1, 0, 0}, {33, 2, 0, 1, 1}, {97, 5, 0, 0, 0}}};
    EXPECT_EQ(CratelinePhrases::pssi(anlzPhraseTag(threeEntries(2))), expected);
    auto masked = threeEntries(2);
    masked.mask = CratelinePhrases::scrambleMask;
    const auto maskedBytes = anlzPhraseTag(masked);
    ASSERT_FALSE(maskedBytes[18] == 0 && maskedBytes[19] >= 1 && maskedBytes[19] <= 3);  // really masked
    EXPECT_EQ(CratelinePhrases::pssi(maskedBytes), expected);
    // The count's low byte raises every mask byte.
    auto many = threeEntries(3);
    many.statedCount = 0x0150;
    many.mask = CratelinePhrases::scrambleMask;
    auto read = CratelinePhrases::pssi(anlzPhraseTag(many));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->mood, 3);
    EXPECT_EQ(read->entries.size(), 3u);
    // Masked with another mask: the mood stays outside 1 ... 3.
    auto wrong = threeEntries(2);
    wrong.mask = std::array<uint8_t, 19>{};
    wrong.mask->fill(0x11);
    EXPECT_FALSE(CratelinePhrases::pssi(anlzPhraseTag(wrong)));
}

TEST(CratelinePhraseTag, HeaderChecksAndEntryBounds) {
    auto big = threeEntries(1);
    big.entrySize = 64;
    const auto bigRead = CratelinePhrases::pssi(anlzPhraseTag(big));
    ASSERT_TRUE(bigRead);
    EXPECT_EQ(bigRead->entries[2], (Entry{97, 5, 0, 0, 0}));
    auto stated = threeEntries(1);
    stated.entries.push_back({129, 6, 1, 0, 0});
    stated.statedCount = 10;  // room for 4
    ASSERT_TRUE(CratelinePhrases::pssi(anlzPhraseTag(stated)));
    EXPECT_EQ(CratelinePhrases::pssi(anlzPhraseTag(stated))->entries.size(), 4u);

    auto shortHeader = threeEntries(1), small = threeEntries(1), large = threeEntries(1), moodless = threeEntries(4);
    shortHeader.headerLength = 28;
    small.entrySize = 20;
    large.entrySize = 65;
    const auto full = anlzPhraseTag(threeEntries(1));
    for (const auto& bytes : {anlzPhraseTag(shortHeader), anlzPhraseTag(small), anlzPhraseTag(large),
                              std::vector<uint8_t>(full.begin(), full.begin() + 17)})
        EXPECT_FALSE(CratelinePhrases::pssi(bytes));
    // Mood 4 stored plain is taken as masked, and unmasks to nothing usable.
    EXPECT_FALSE(CratelinePhrases::pssi(anlzPhraseTag(moodless)));
}

TEST(CratelinePhraseNames, FollowTheMood) {
    struct Case {
        int64_t mood;
        Entry entry;
        std::optional<CratelinePhrases::Named> named;
    };
    using K = Phrase::Kind;
    using N = CratelinePhrases::Named;
    const Case cases[] = {
        {1, {0, 1, 1, 0, 0}, N{"INTRO 1", K::intro}},  {1, {0, 1, 2, 0, 0}, N{"INTRO 2", K::intro}},
        {1, {0, 5, 2, 0, 0}, N{"CHORUS 1", K::chorus}}, {1, {0, 5, 0, 0, 0}, N{"CHORUS 2", K::chorus}},
        {1, {0, 2, 0, 1, 1}, N{"UP 3", K::up}},         {1, {0, 2, 0, 0, 1}, N{"UP 2", K::up}},
        {1, {0, 2, 0, 0, 0}, N{"UP 1", K::up}},         {1, {0, 4, 9, 9, 9}, N{"UP 2", K::up}},
        {1, {0, 3, 0, 0, 0}, N{"DOWN", K::down}},       {1, {0, 6, 0, 0, 0}, N{"OUTRO 2", K::outro}},
        {1, {0, 7, 0, 0, 0}, std::nullopt},             {2, {0, 4, 0, 0, 0}, N{"VERSE3", K::verse}},
        {3, {0, 4, 0, 0, 0}, N{"VERSE 1", K::verse}},   {3, {0, 7, 0, 0, 0}, N{"VERSE 2", K::verse}},
        {2, {0, 8, 0, 0, 0}, N{"BRIDGE", K::bridge}},   {3, {0, 10, 0, 0, 0}, N{"OUTRO", K::outro}},
        {2, {0, 11, 0, 0, 0}, std::nullopt},            {3, {0, 11, 0, 0, 0}, std::nullopt},
        {4, {0, 1, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CratelinePhrases::name(c.mood, c.entry), c.named) << c.mood << "/" << c.entry.kind;
}

TEST(CratelinePhraseTiming, BeatTimesOnOutsideGrids) {
    CratelineGrids::Grid constant;
    constant.bpm = 120;
    constant.firstBeat = 0.25;
    EXPECT_EQ(CratelinePhrases::beatTime(1, constant), 0.25);
    EXPECT_DOUBLE_EQ(*CratelinePhrases::beatTime(9, constant), 4.25);
    EXPECT_FALSE(CratelinePhrases::beatTime(0, constant));
    EXPECT_FALSE(CratelinePhrases::beatTime(1000001, constant));
    CratelineGrids::Grid listed = constant;
    listed.beats = std::vector<double>(256);
    for (size_t i = 0; i < 256; ++i) (*listed.beats)[i] = 1.0 + 0.5 * double(i);
    EXPECT_EQ(CratelinePhrases::beatTime(256, listed), 128.5);
    EXPECT_DOUBLE_EQ(*CratelinePhrases::beatTime(300, listed), 128.5 + 22);
    constant.bpm = 0;
    EXPECT_FALSE(CratelinePhrases::beatTime(5, constant));
}

TEST(CratelinePhraseTiming, PhrasesStartInIncreasingBars) {
    const GridState grid(120, 0, 0);  // bars of 2 s from 0
    const std::map<int64_t, double> times = {{1, 0}, {2, 1.0}, {3, 3.997}, {4, 7.994}, {5, 5.0}, {6, 12.0}};
    const auto beatTime = [&](int64_t beat) -> std::optional<double> {
        if (beat == 7) return std::nan("");
        auto it = times.find(beat);
        return it == times.end() ? std::nullopt : std::optional(it->second);
    };
    Info info{3, 0, {{1, 1}, {2, 9}, {3, 8}, {4, 10}, {5, 9}, {0, 2}, {7, 9}, {6, 11}, {6, 2}}};
    const auto phrases = CratelinePhrases::phrases(info, beatTime, grid);
    std::vector<std::tuple<int64_t, Phrase::Kind, std::string>> got;
    for (const auto& p : phrases) got.emplace_back(p.startBar, p.kind, p.name.value_or(""));
    using K = Phrase::Kind;
    // Beat 2 shares bar 0 with beat 1; 3 ms before a bar line counts as the next bar, 6 ms not;
    // an earlier bar, beat 0, a time that is not a number and an unnamed kind are skipped.
    EXPECT_EQ(got, (std::vector<std::tuple<int64_t, K, std::string>>{
                       {0, K::intro, "INTRO"}, {2, K::bridge, "BRIDGE"}, {3, K::outro, "OUTRO"}, {6, K::verse, "VERSE 1"}}));
    info.mood = 4;
    EXPECT_TRUE(CratelinePhrases::phrases(info, beatTime, grid).empty());
}

TEST(CratelinePhraseFiles, WalkTheTagsToTheFirstPhraseTag) {
    TempDir dir;
    const auto tag = anlzPhraseTag(threeEntries(2));
    auto refused = threeEntries(2);
    refused.entrySize = 20;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool found;
    };
    std::vector<std::vector<uint8_t>> late(63, anlzOtherTag("PWAV", 16));
    late.push_back(tag);
    std::vector<std::vector<uint8_t>> tooLate(64, anlzOtherTag("PWAV", 16));
    tooLate.push_back(tag);
    auto cut = anlzFile({anlzOtherTag("PVB2", 30), tag});
    cut.pop_back();
    const Case cases[] = {
        {"after waveforms", anlzFile({anlzOtherTag("PVB2", 5000), anlzOtherTag("PKEY", 40), tag}), true},
        {"64th tag", anlzFile(late), true},
        {"65th tag", anlzFile(tooLate), false},
        {"first refused", anlzFile({anlzPhraseTag(refused), tag}), false},
        {"cut short", cut, false},
        {"none", anlzFile({anlzOtherTag("PVB2", 30)}), false},
        {"12 bytes", std::vector<uint8_t>(tag.begin(), tag.begin() + 12), false},
    };
    for (const Case& c : cases) {
        writeBytes(dir / "ANLZ0000.EXT", c.bytes);
        EXPECT_EQ(CratelinePhrases::readFile(dir / "ANLZ0000.EXT").has_value(), c.found) << c.name;
        EXPECT_EQ(CratelinePhrases::read(c.bytes).has_value(), c.found) << c.name;
    }
}

TEST(CratelinePhraseFiles, FoundThroughTheIndex) {
    TempDir dir;
    const auto set = [&](const std::string& folder, const std::string& track, std::optional<uint16_t> mood) {
        writeBytes(dir / folder / "ANLZ0000.2EX", anlzFile({anlzPathTag(track)}));
        writeBytes(dir / folder / "ANLZ0000.EXT",
                   anlzFile({anlzOtherTag("PVB2", 64), mood ? anlzPhraseTag(threeEntries(*mood)) : anlzOtherTag("PKEY", 20)}));
    };
    set("A", "/m/tune.mp3", std::nullopt);  // exact, without phrases
    set("B", "/gone/tune.mp3", 1);
    {
        CratelineVocal index(dir.path(), [](const std::string&) { return false; });
        const auto info = CratelinePhrases::info("/m/tune.mp3", index);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->mood, 1);
    }
    set("C", "/lost/tune.mp3", 3);
    CratelineVocal index(dir.path(), [](const std::string&) { return false; });
    EXPECT_FALSE(CratelinePhrases::info("/m/tune.mp3", index));  // two moved candidates
    set("A", "/m/tune.mp3", 2);
    EXPECT_EQ(CratelinePhrases::info("/m/tune.mp3", index)->mood, 2);  // the exact one, read anew
}

}  // namespace
}  // namespace crateline_phrases_test
