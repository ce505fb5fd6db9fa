#include "analysis/analysis_cache.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/hashing.h"
#include "support/synth.h"

namespace sorvane {
namespace analysis_cache_test {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

void setMtime(const fs::path& p, time_t sec, long nsec) {
    struct timespec times[2] = {{sec, nsec}, {sec, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TrackAnalysis sample(int64_t version = TrackAnalysis::currentVersion) {
    TrackAnalysis a = TrackAnalysis::make(200, 128, 0.1, 0.6, MusicalKey(0, false), -9);
    a.version = version;
    a.energy = {-20, -10.5f};
    return a;
}

size_t fileCount(const fs::path& dir) {
    if (!fs::exists(dir)) return 0;
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct AnalysisCacheTest : ::testing::Test {
    test::TempDir tmp;
    fs::path audio = tmp / "music" / "track.mp3";
    AnalysisCache cache{tmp / "deep" / "cache"};
    void SetUp() override {
        fs::create_directories(audio.parent_path());
        writeText(audio, "not really audio");
    }
};

TEST_F(AnalysisCacheTest, StoreCreatesFolderAndLoadsBack) {
    EXPECT_FALSE(cache.load(audio));
    ASSERT_TRUE(cache.store(sample(), audio).ok());
    auto back = cache.load(audio);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sample());
    auto e = cache.entry(audio);
    ASSERT_TRUE(e);
    const std::string name = e->file.filename().string();
    EXPECT_EQ(name.size(), 32u + 5u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 32u);
    EXPECT_EQ(name.substr(32), ".json");
    EXPECT_EQ(fileCount(cache.directory), 1u);  // no temporary file left behind
}

TEST_F(AnalysisCacheTest, KeyFollowsPathSizeAndModificationTime) {
    setMtime(audio, 1700000000, 0);
    const std::string std = fs::path(audio).lexically_normal().string();
    EXPECT_EQ(AnalysisCache::entryKey(audio), std + "|16|1700000000.0");
    setMtime(audio, 1700000000, 500000000);
    EXPECT_EQ(AnalysisCache::entryKey(audio), std + "|16|1700000000.5");
    EXPECT_EQ(AnalysisCache::entryName("/a|1|2.0"), hexPrefix(sha256("/a|1|2.0"), 16) + ".json");
    // Dot and dot-dot spellings share the entry.
    fs::path spelled = tmp / "music" / "." / ".." / "music" / "track.mp3";
    EXPECT_EQ(cache.entry(spelled), cache.entry(audio));
    // Touching the file makes the old entry unreachable.
    ASSERT_TRUE(cache.store(sample(), audio).ok());
    setMtime(audio, 1700000100, 0);
    EXPECT_FALSE(cache.load(audio));
    EXPECT_FALSE(cache.entry(tmp / "missing.mp3"));
}

TEST_F(AnalysisCacheTest, UnicodeCompositionIsNotNormalised) {
    fs::path composed = tmp / "caf\xC3\xA9.mp3";
    fs::path decomposed = tmp / "cafe\xCC\x81.mp3";
    writeText(composed, "x");
    writeText(decomposed, "x");
    setMtime(composed, 1700000000, 0);
    setMtime(decomposed, 1700000000, 0);
    EXPECT_NE(cache.entry(composed), cache.entry(decomposed));
}

TEST_F(AnalysisCacheTest, VersionGate) {
    for (int64_t version : {int64_t(4), int64_t(6)}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(cache.store(sample(version), audio).ok());
        EXPECT_FALSE(cache.load(audio));
        auto any = cache.loadAnyVersion(audio);
        ASSERT_TRUE(any);
        EXPECT_EQ(any->version, version);
    }
}

TEST_F(AnalysisCacheTest, BadEntriesReadAsNothingAndStay) {
    auto e = cache.entry(audio);
    fs::create_directories(cache.directory);
    for (const char* text : {"", "{not json", R"({"version":5})", "[]"}) {
        writeText(e->file, text);
        EXPECT_FALSE(cache.loadAnyVersion(audio)) << text;
        EXPECT_TRUE(fs::exists(e->file));
    }
    fs::remove(e->file);
    fs::create_directory(e->file);  // a folder in the entry's place
    EXPECT_FALSE(cache.load(audio));
}

TEST_F(AnalysisCacheTest, FailedStoresKeepThePreviousEntry) {
    ASSERT_TRUE(cache.store(sample(), audio).ok());
    TrackAnalysis bad = sample();
    bad.lufs = NAN;
    auto r = cache.store(bad, audio);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, StoreError::Kind::encoding);
    EXPECT_EQ(*cache.load(audio), sample());
    EXPECT_EQ(fileCount(cache.directory), 1u);
    // A file that cannot be examined is skipped without an error and without writing.
    AnalysisCache other(tmp / "other");
    EXPECT_TRUE(other.store(sample(), tmp / "gone.mp3").ok());
    EXPECT_FALSE(fs::exists(other.directory));
    // A folder that cannot be made is reported.
    writeText(tmp / "blocker", "x");
    AnalysisCache blocked(tmp / "blocker" / "cache");
    EXPECT_FALSE(blocked.store(sample(), audio).ok());
}

TEST_F(AnalysisCacheTest, KeyTakenBeforeDecodingKeepsChangedFilesApart) {
    auto before = cache.entry(audio);
    ASSERT_TRUE(before);
    writeText(audio, "rewritten while it was analysed");
    ASSERT_TRUE(cache.store(sample(), *before).ok());
    EXPECT_FALSE(cache.load(audio));  // the new contents are analysed afresh
    EXPECT_TRUE(cache.loadAnyVersion(*before));
}

TEST(AnalysisCacheFolder, EnvironmentMovesTheFolder) {
    ::setenv("SORVANE_ANALYSIS_CACHE", "/tmp/somewhere/else", 1);
    EXPECT_EQ(AnalysisCache::defaultDirectory(), fs::path("/tmp/somewhere/else"));
    ::unsetenv("SORVANE_ANALYSIS_CACHE");
}

}  // namespace
}  // namespace analysis_cache_test
}  // namespace sorvane
