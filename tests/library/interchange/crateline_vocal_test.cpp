// The outside software's vocal analysis files: reading the path and vocal tags, reading only
// the tags needed from a large file, the index of a share folder (also for moved tracks) and the
// levels whose length fits a track.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <set>

#include "library/interchange/crateline_vocal.h"
#include "platform/unicode.h"
#include "support/anlz_fixture.h"
#include "support/synth.h"

namespace crateline_vocal_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;
using Kind = CratelineVocal::Result::Kind;
namespace fs = std::filesystem;

std::vector<uint8_t> vocalFile(const std::string& track, std::vector<uint8_t> levels) {
    return anlzFile({anlzPathTag(track), anlzOtherTag("PWV3", 40), anlzVocalTag({std::move(levels)})});
}

TEST(CratelineVocalRead, ChecksEveryFieldOfTheVocalTag) {
    const std::vector<uint8_t> levels = {0, 1, 2, 3, 4, 4, 0};
    const auto good = CratelineVocal::read(vocalFile("/m/a.mp3", levels), true);
    EXPECT_EQ(good, (CratelineVocal::Result{Kind::levels, "/m/a.mp3", levels}));
    // Without levels wanted the path is answered at once.
    EXPECT_EQ(CratelineVocal::read(vocalFile("/m/a.mp3", levels), false),
              (CratelineVocal::Result{Kind::levels, "/m/a.mp3", {}}));

    AnlzVocal loud{{0, 5}}, masked{{1, 2}}, rate{{1, 2}}, header{{1, 2}}, counted{{1, 2}};
    masked.version = 0x8000;
    rate.rate = 44100;
    header.headerLength = 12;
    counted.statedCount = 3;
    auto before = anlzFile({anlzVocalTag({{1, 2}}), anlzPathTag("/m/a.mp3")});
    const auto twelve = std::vector<uint8_t>(before.begin(), before.begin() + 12);
    auto cut = anlzFile({anlzPathTag("/m/a.mp3"), anlzOtherTag("PWV3", 40)});
    cut.pop_back();
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> refused = {
        {"level 5", anlzFile({anlzPathTag("/m/a.mp3"), anlzVocalTag(loud)})},
        {"masked levels", anlzFile({anlzPathTag("/m/a.mp3"), anlzVocalTag(masked)})},
        {"44100 Hz", anlzFile({anlzPathTag("/m/a.mp3"), anlzVocalTag(rate)})},
        {"tag header 12", anlzFile({anlzPathTag("/m/a.mp3"), anlzVocalTag(header)})},
        {"count beyond the tag", anlzFile({anlzPathTag("/m/a.mp3"), anlzVocalTag(counted)})},
        {"vocal before path", before},
        {"12 bytes", twelve},
        {"no vocal tag", anlzFile({anlzPathTag("/m/a.mp3")})},
        {"tag past the end", cut},
    };
    for (const auto& [name, bytes] : refused) EXPECT_EQ(CratelineVocal::read(bytes, true).kind, Kind::none) << name;
}

TEST(CratelineVocalRead, ReadsOnlyTheHeaderAndThePathAndVocalTags) {
    TempDir dir;
    const std::vector<uint8_t> levels(300, 2);
    const auto path = anlzPathTag("/m/long.mp3");
    const auto waveform = anlzOtherTag("PWV5", 200000);
    const auto vocal = anlzVocalTag({levels});
    writeBytes(dir / "ANLZ0000.2EX", anlzFile({path, waveform, vocal, anlzOtherTag("PWV7", 50000)}));
    const auto r = CratelineVocal::readTags(dir / "ANLZ0000.2EX");
    EXPECT_EQ(r.result, (CratelineVocal::Result{Kind::levels, "/m/long.mp3", levels}));
    // Probe, file header, the three tag headers, and the two tags whole; the rest stays unread.
    EXPECT_EQ(r.bytesRead, 12u + 28u + 3 * 12u + path.size() + vocal.size());

    // 12 bytes: nothing more is read than the size.
    writeBytes(dir / "short", std::vector<uint8_t>(12, 'P'));
    EXPECT_EQ(CratelineVocal::readTags(dir / "short").result.kind, Kind::none);
    EXPECT_EQ(CratelineVocal::readTags(dir / "short").bytesRead, 0u);

    // The vocal tag as the 65th tag is never reached.
    std::vector<std::vector<uint8_t>> tags = {anlzPathTag("/m/a.mp3")};
    for (int i = 0; i < 63; ++i) tags.push_back(anlzOtherTag("PWAV", 20));
    tags.push_back(anlzVocalTag({{1, 1}}));
    writeBytes(dir / "late", anlzFile(tags));
    EXPECT_EQ(CratelineVocal::readTags(dir / "late").result.kind, Kind::none);
    tags.erase(tags.begin() + 1);  // now the 64th tag
    writeBytes(dir / "late", anlzFile(tags));
    EXPECT_EQ(CratelineVocal::readTags(dir / "late").result.kind, Kind::levels);

    // Neither a folder, a missing file nor a FIFO is read.
    EXPECT_EQ(CratelineVocal::readTags(dir.path()).result.kind, Kind::none);
    EXPECT_EQ(CratelineVocal::readTags(dir / "missing").result.kind, Kind::none);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(CratelineVocal::readTags(dir / "fifo").result.kind, Kind::none);
}

class CratelineVocalIndex : public ::testing::Test {
protected:
    void write(const std::string& folder, const std::string& track, std::vector<uint8_t> levels = {1}) {
        writeBytes(dir / folder / "ANLZ0000.2EX", vocalFile(track, std::move(levels)));
    }
    fs::path file(const std::string& folder) const { return dir / folder / "ANLZ0000.2EX"; }
    CratelineVocal index(std::set<std::string> existing = {}) {
        return CratelineVocal(dir.path(), [existing](const std::string& p) { return existing.contains(p); });
    }
    TempDir dir;
};

TEST_F(CratelineVocalIndex, FindsTheExactFileAndMovedOnesByName) {
    const std::string composed = "/m/Caf\u00e9.mp3", decomposed = toNFD(composed);
    ASSERT_NE(composed, decomposed);
    write("A", composed);
    write("B", "/old/caf\u00e9.MP3");      // moved: same name key, its path is gone
    write("C", "/other/Caf\u00e9.wav");    // still there: another track
    write("D", decomposed);                  // records the same path again
    write("E", "C:\\music\\x.mp3");          // not a path of this system: found by name only
    auto vocal = index({"/other/Caf\u00e9.wav"});
    const auto c = vocal.candidates(decomposed);
    ASSERT_TRUE(c.exact);
    EXPECT_EQ(*c.exact, file("A"));  // listed first
    EXPECT_EQ(c.moved, (std::vector<fs::path>{file("B")}));
    EXPECT_EQ(vocal.candidates(composed).exact, file("A"));
    EXPECT_EQ(vocal.candidates("/m/./Caf\u00e9.mp3").exact, file("A"));
    EXPECT_FALSE(vocal.candidates("/n/C:\\music\\x.mp3").exact);
    EXPECT_EQ(vocal.candidates("/n/C:\\music\\x.mp3").moved, (std::vector<fs::path>{file("E")}));

    // Built once: later files are not seen by this object.
    write("F", "/m/new.mp3");
    EXPECT_FALSE(vocal.candidates("/m/new.mp3").exact);
    EXPECT_EQ(vocal.countWithLevels().files, 6);
    EXPECT_EQ(vocal.countWithLevels().withLevels, 6);
    EXPECT_TRUE(CratelineVocal(dir / "missing").candidates("/m/new.mp3").moved.empty());
}

TEST_F(CratelineVocalIndex, LevelsFitTheTrackWithinTwoSeconds) {
    EXPECT_TRUE(CratelineVocal::fits(4306, 200));   // 199.97 s
    EXPECT_FALSE(CratelineVocal::fits(4263, 200));  // 197.97 s

    const size_t n300 = size_t(std::lround(300 / VocalLevels::frameSeconds));
    const size_t n310 = size_t(std::lround(310 / VocalLevels::frameSeconds));
    write("A", "/m/song.mp3", std::vector<uint8_t>(n300, 1));  // exact, but 300 s
    write("B", "/gone/song.mp3", std::vector<uint8_t>(n310, 2));
    auto one = index();
    auto found = one.levels("/m/song.mp3", 310, -0.055);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->levels, std::vector<uint8_t>(n310, 2));
    EXPECT_DOUBLE_EQ(found->start, -0.055);
    // The exact file wins when it fits; a start that is not a number becomes 0.
    found = one.levels("/m/song.mp3", 300, std::numeric_limits<double>::quiet_NaN());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->levels, std::vector<uint8_t>(n300, 1));
    EXPECT_EQ(found->start, 0);

    // Two moved files that both fit cannot be told apart.
    write("C", "/lost/song.mp3", std::vector<uint8_t>(n310, 3));
    EXPECT_FALSE(index().levels("/m/song.mp3", 310, 0));
    EXPECT_FALSE(index().levels("/m/unknown.mp3", 310, 0));
}

}  // namespace
}  // namespace crateline_vocal_test
