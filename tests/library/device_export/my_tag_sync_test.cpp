// The tag database: known row bytes, rows and pairs derived from the manifest, MyTags merged into
// it, and the record of the last databases written.
#include <gtest/gtest.h>

#include "library/device_export/device_pdb.h"
#include "library/device_export/my_tag_sync.h"
#include "platform/hashing.h"
#include "platform/json.h"

namespace sorvane {
namespace my_tag_sync_test {
namespace {

using Bytes = std::vector<uint8_t>;
using V = DevicePDB::Value;

uint32_t le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

Bytes tagRow(uint32_t id, uint32_t parent, uint32_t seq, bool column, const std::string& name) {
    return DevicePDB::form(DevicePDB::exMyTag(), {V(id), V(seq), V(uint32_t(column)), V(0u), V(0u), V(parent), V(0u),
                                                  V(0u), V(""), V(name), V("")})
        .bytes;
}

TEST(MyTagDatabase, KnownRows) {
    EXPECT_EQ(tagRow(1, 0, 0, true, "Genre"),
              (Bytes{0x80, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0x03,
                     0x1F, 0x25, 0x0D, 'G', 'e', 'n', 'r', 'e', 0x03, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tagRow(2, 1, 0, false, "Rock"),
              (Bytes{0x80, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x03,
                     0x1F, 0x24, 0x0B, 'R', 'o', 'c', 'k', 0x03, 0, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes wide = tagRow(2, 1, 0, false, "R\xC3\xB6" "ck");
    EXPECT_EQ(wide[29], 32);
    EXPECT_EQ(DevicePDB::form(DevicePDB::exSongMyTag(), {V(2u), V(17u), V(0u), V("")}).bytes,
              (Bytes{0, 0, 0, 0, 0x11, 0, 0, 0, 2, 0, 0, 0, 0x03}));
    // No columns: only the 57-byte property row.
    const Bytes empty = DeviceMyTags::extData({});
    EXPECT_EQ(DevicePDB::rowCount(empty, 3), 0);
    EXPECT_EQ(DevicePDB::rowCount(empty, 4), 0);
    const auto property = DevicePDB::rowOffsets(empty, 7);
    ASSERT_EQ(property.size(), 1u);
    EXPECT_EQ(Bytes(empty.begin() + property[0], empty.begin() + property[0] + 39),
              (Bytes{0x00, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x57, 0x52, 0x4F, 0x53,
                     0x03, 34, 35, 36, 37, 38, 3, 3, 3, 3, 3}));
    EXPECT_EQ(DevicePDB::form(DevicePDB::exDBPropertyOption(),
                              {V(1u), V(0u), V(0u), V(0u), V(0u), V(0u), V(""), V(""), V(""), V(""), V(""), V("")})
                  .bytes.size(),
              57u);
    EXPECT_EQ(DevicePDB::extMyTagMasterDBID(empty), DevicePDB::sorvaneMasterDBID + 1);
    EXPECT_EQ(DevicePDB::extMyTagMasterDBID({}), std::nullopt);
    EXPECT_EQ(le32(empty, 8), 9u);
}

TEST(MyTagDatabase, RowsAndPairsFromTheManifest) {
    MyTagManifest m;
    m.tracks = {{"b", {20, std::vector<std::string>{"rock", "rock", "unknown"}}},
                {"a", {5, std::vector<std::string>{"rock", "warm"}}},
                {"c", {9, std::nullopt}}};
    MyTagSync sync;
    sync.columns = {{"Genre", {{"rock", "Rock"}, {"house", "House"}}}, {"Mood", {{"rock", "Again"}, {"warm", "Warm"}}}};
    sync.tagsByKey = {{"c", {"house"}}, {"zz", {"warm"}}};
    DeviceMyTags::takeMyTags(sync, m);
    EXPECT_EQ(m.tracks["c"].myTags, (std::vector<std::string>{"house"}));
    const Bytes ext = DeviceMyTags::extData(m);
    EXPECT_EQ(DevicePDB::extMyTags(ext),
              (std::vector<DevicePDB::ExtMyTag>{{1, 0, 0, true, "Genre"}, {2, 1, 0, false, "Rock"}, {3, 1, 1, false, "House"},
                                               {4, 0, 1, true, "Mood"}, {5, 4, 1, false, "Warm"}}));
    EXPECT_EQ(DevicePDB::extSongMyTags(ext), (std::vector<DevicePDB::TagTrack>{{2, 5}, {2, 20}, {3, 9}, {5, 5}}));

    // An empty list clears a track's tags; no sync keeps everything, and the file with it.
    DeviceMyTags::takeMyTags(MyTagSync{sync.columns, {{"c", {}}}}, m);
    EXPECT_EQ(m.tracks["c"].myTags, std::nullopt);
    const Bytes before = DeviceMyTags::extData(m);
    DeviceMyTags::takeMyTags(std::nullopt, m);
    EXPECT_EQ(DeviceMyTags::extData(m), before);

    const MyTagSync::Column column = sync.columns[0];
    EXPECT_EQ(myTagColumnFromJson(toJson(column)).value(), column);
    EXPECT_FALSE(myTagColumnFromJson(Json{{"name", "x"}}));
}

TEST(MyTagDatabase, HashesKeepTheTwoNewest) {
    MyTagManifest m;
    const Bytes one{1}, two{2}, three{3};
    DeviceMyTags::noteExt(one, m);
    DeviceMyTags::noteExt(two, m);
    DeviceMyTags::noteExt(three, m);
    auto hex = [](const Bytes& b) { return sha256Hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())); };
    EXPECT_EQ(m.exportExtHashes, (std::vector<std::string>{hex(three), hex(two)}));
    DeviceMyTags::noteExt(three, m);
    EXPECT_EQ(m.exportExtHashes, (std::vector<std::string>{hex(three), hex(two)}));
    DeviceMyTags::noteExt(two, m);
    EXPECT_EQ(m.exportExtHashes, (std::vector<std::string>{hex(two), hex(three)}));
}

}  // namespace
}  // namespace my_tag_sync_test
}  // namespace sorvane
