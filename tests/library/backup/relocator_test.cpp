#include <gtest/gtest.h>

#include <fstream>

#include "library/store/library_store_file.h"
#include "library/backup/relocator.h"
#include "support/synth.h"

namespace sorvane {
namespace relocator_test {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

auto none = [](const fs::path&) { return false; };

TEST(Relocator, AutomaticSearchOrderAndRules) {
    test::TempDir dir;
    const fs::path old = dir / "old";
    touch(old / "moved/a.mp3");                   // moved below its old folder
    touch(dir / "search1/a.mp3");                 // would be found later
    touch(dir / "search1/b.mp3");
    touch(dir / "search2/c.mp3");
    touch(dir / "search2/Cafe\xCC\x81.mp3");      // decomposed on disk
    touch(dir / "search2/CASE.mp3");
    fs::create_directories(dir / "search2/d.mp3");  // a folder of the wanted name
    touch(dir / "search2/deeper/d.mp3");
    const std::vector<Relocator::Missing> missing = {
        {"A", (old / "a.mp3").string(), 1},
        {"B", (old / "b.mp3").string(), std::nullopt},
        {"C", (old / "c.mp3").string(), std::nullopt},
        {"E", (old / "Caf\xC3\xA9.mp3").string(), std::nullopt},
        {"K", (old / "case.mp3").string(), std::nullopt},
        {"D", (old / "d.mp3").string(), std::nullopt},
        {"T", "/home/u/.Trash/b.mp3", std::nullopt},
        {"V", "/.vol/1/2/b.mp3", std::nullopt},
    };
    const auto inCollection = [&](const fs::path& p) { return p == dir / "search2/c.mp3"; };
    const auto r = Relocator::autoRelocate(missing, {dir / "gone", dir / "search1", dir / "search2"}, {}, inCollection);
    EXPECT_EQ(r.at("A"), old / "moved/a.mp3");
    EXPECT_EQ(r.at("B"), dir / "search1/b.mp3");
    EXPECT_FALSE(r.count("C"));  // used by a collection track; later folders are not tried
    EXPECT_EQ(r.at("E"), dir / "search2/Cafe\xCC\x81.mp3");
    EXPECT_FALSE(r.count("K"));
    EXPECT_EQ(r.at("D"), dir / "search2/deeper/d.mp3");
    EXPECT_FALSE(r.count("T"));
    EXPECT_FALSE(r.count("V"));
    EXPECT_TRUE(Relocator::autoRelocate({}, {dir.path()}, {}, none).empty());
}

TEST(Relocator, FirstInListingOrderAndNoDirectoryLinks) {
    test::TempDir dir;
    touch(dir / "s/x/song.mp3");
    touch(dir / "s/y/song.mp3");
    touch(dir / "elsewhere/linked.mp3");
    fs::create_directory_symlink(dir / "elsewhere", dir / "s/link");
    fs::path first;
    for (fs::recursive_directory_iterator it(dir / "s"), end; it != end; ++it) {
        if (it->path().filename() == "song.mp3" && first.empty()) first = it->path();
    }
    const std::vector<Relocator::Missing> missing = {{"S", "/nowhere/song.mp3", {}}, {"L", "/nowhere/linked.mp3", {}}};
    const auto r = Relocator::autoRelocate(missing, {dir / "s"}, {}, none);
    EXPECT_EQ(r.at("S"), first);
    EXPECT_FALSE(r.count("L"));
}

TEST(Relocator, PathsTheLibraryFileCannotHoldAreNotTaken) {
    test::TempDir dir;
    touch(dir / "s/\xFF/song.mp3");  // below a folder whose name is not UTF-8
    touch(dir / "t/song.mp3");
    const std::vector<Relocator::Missing> missing = {{"S", "/nowhere/song.mp3", {}}};
    const auto r = Relocator::autoRelocate(missing, {dir / "s", dir / "t"}, {}, none);
    EXPECT_EQ(r.at("S"), dir / "t/song.mp3");

    LibraryStore store;
    PathIndex index;
    const std::string id = store.ensureTrack("/m/song.mp3", index, 0.0, true);
    store.relocate(id, dir / "s/\xFF/song.mp3");
    EXPECT_EQ(store.tracks.at(id).path, "/m/song.mp3");
    EXPECT_TRUE(LibraryStoreFile::encode(store).ok());
}

TEST(Relocator, ByHandBesideTheChosenFile) {
    test::TempDir dir;
    touch(dir / "new/one.mp3");
    touch(dir / "new/two.mp3");
    const std::vector<Relocator::Missing> missing = {
        {"1", "/old/first-name.mp3", {}}, {"2", "/old/two.mp3", {}}, {"3", "/old/three.mp3", {}}};
    const auto r = Relocator::relocate(missing, dir / "new/one.mp3");
    EXPECT_EQ(r.size(), 2u);
    EXPECT_EQ(r.at("1"), dir / "new/one.mp3");
    EXPECT_EQ(r.at("2"), dir / "new/two.mp3");
    EXPECT_TRUE(Relocator::relocate({}, dir / "new/one.mp3").empty());
    // Stored paths without a file name, or naming a folder beside the chosen file, find nothing.
    fs::create_directories(dir / "new/sub");
    const std::vector<Relocator::Missing> odd = {
        {"1", "/old/a.mp3", {}}, {"2", "/old/", {}}, {"3", "/old/..", {}}, {"4", "/old/.", {}}, {"5", "/old/sub", {}}};
    EXPECT_EQ(Relocator::relocate(odd, dir / "new/one.mp3").size(), 1u);
    EXPECT_EQ((Relocator::Missing{"a", "/x/y/z.mp3", {}}).fileName(), "z.mp3");
}

}  // namespace
}  // namespace relocator_test
}  // namespace sorvane
