// The ordered map whose copies share their entries, and the library store over it.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

#include "library/store/library_store.h"
#include "library/store/shared_map.h"

namespace sorvane {
namespace shared_map_test {
namespace {

using Map = SharedMap<std::string, int>;

std::map<std::string, int> plain(const Map& m) {
    std::map<std::string, int> out;
    for (const auto& [k, v] : m) out.emplace(k, v);
    return out;
}

TEST(SharedMapTest, FollowsAnOrderedMapThroughInsertsErasesAndChunkSplits) {
    // Enough keys for many chunks, inserted in random order, erased in part while iterating.
    std::mt19937 rng(5);
    Map m;
    std::map<std::string, int> reference;
    for (int i = 0; i < 3000; ++i) {
        const std::string key = "k" + std::to_string(rng() % 5000);
        const int value = int(rng() % 100);
        const bool fresh = m.emplace(key, value).second;
        EXPECT_EQ(fresh, reference.emplace(key, value).second);
    }
    for (auto it = m.begin(); it != m.end();) {
        if (it->second % 3 == 0) it = m.erase(it);
        else ++it;
    }
    std::erase_if(reference, [](const auto& e) { return e.second % 3 == 0; });
    m["k7"] = 700;
    reference["k7"] = 700;
    m.insert_or_assign("k8", 800);
    reference.insert_or_assign("k8", 800);
    EXPECT_EQ(m.erase("k9"), reference.erase("k9"));
    EXPECT_EQ(m.size(), reference.size());
    EXPECT_EQ(plain(m), reference);
    EXPECT_EQ(m.at("k7"), 700);
    EXPECT_EQ(m.count("absent"), 0u);
    EXPECT_THROW((void)m.at("absent"), std::out_of_range);
    auto last = m.end();
    --last;
    EXPECT_EQ(last->first, reference.rbegin()->first);
}

TEST(SharedMapTest, ACopyChangesWithoutTouchingTheMapItCameFrom) {
    Map original;
    for (int i = 0; i < 1000; ++i) original.emplace("k" + std::to_string(1000 + i), i);
    const Map& shown = original;
    const int* unchanged = &shown.at("k1500");

    Map copy = original;
    copy.at("k1001") = -1;
    copy["k0999"] = 5;   // a new first key
    copy.erase("k1999");  // the last one
    EXPECT_EQ(shown.at("k1001"), 1);
    EXPECT_EQ(shown.count("k0999"), 0u);
    EXPECT_EQ(shown.size(), 1000u);
    EXPECT_EQ(copy.size(), 1000u);
    EXPECT_EQ(std::as_const(copy).at("k1001"), -1);
    // Entries nobody changed are shared, not copied.
    EXPECT_EQ(&std::as_const(copy).at("k1500"), unchanged);
    EXPECT_FALSE(copy == original);

    Map again = original;
    EXPECT_TRUE(again == original);
    again.at("k1002") = 2;  // the same value: still equal
    EXPECT_TRUE(again == original);
}

TEST(SharedMapTest, AStoreCopyEditsOneTrackAndComparesByEntries) {
    StoredTrack a, b;
    a.id = "A";
    a.path = "/m/a.mp3";
    b.id = "B";
    b.path = "/m/b.mp3";
    LibraryStore store;
    store.tracks = {{"A", a}, {"B", b}};
    LibraryStore copy = store;
    EXPECT_EQ(copy, store);
    copy.tracks.at("B").edit.rating = 3;
    EXPECT_FALSE(copy == store);
    EXPECT_FALSE(store.tracks.at("B").edit.rating);
    EXPECT_EQ(copy.tracks.at("B").edit.rating, 3);
    EXPECT_EQ(copy.tracks.begin()->second.path, "/m/a.mp3");
}

}  // namespace
}  // namespace shared_map_test
}  // namespace sorvane
