// The players' database: string forms, row layouts, pages and the file, with the byte values the
// players expect; the writer's fitting and tables; the readers on written and damaged bytes.
#include <gtest/gtest.h>

#include "library/device_export/device_pdb.h"

namespace sorvane {
namespace device_pdb_test {
namespace {

using Bytes = std::vector<uint8_t>;
using V = DevicePDB::Value;

uint32_t le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }
uint32_t le16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }
Bytes ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

DeviceTrack track(uint32_t id, const std::string& title = "Title") {
    DeviceTrack t;
    t.id = id;
    t.title = title;
    t.artist = "Artist";
    t.album = "Album";
    t.genre = "House";
    t.keyName = "8A";
    t.bpm = 128;
    t.duration = 215.4;
    t.devicePath = "/Contents/Artist/Album/" + std::to_string(id) + " song.mp3";
    t.analysisPath = "/HALVORN/USBANLZ/P000/0000000" + std::to_string(id) + "/ANLZ0000.DAT";
    t.fileType = DeviceFileType::mp3;
    return t;
}

TEST(DevicePDBStrings, KnownForms) {
    EXPECT_EQ(DevicePDB::string(""), Bytes{0x03});
    EXPECT_EQ(DevicePDB::string("ON"), (Bytes{0x07, 0x4F, 0x4E}));
    const auto s126 = DevicePDB::string(std::string(126, 'a'));
    EXPECT_EQ(s126.size(), 127u);
    EXPECT_EQ(s126[0], 0xFF);
    const auto s127 = DevicePDB::string(std::string(127, 'a'));
    EXPECT_EQ(s127, cat({{0x40, 0x83, 0x00, 0x00}, Bytes(127, 'a')}));
    EXPECT_EQ(DevicePDB::string("\xC3\xA9"), (Bytes{0x90, 0x06, 0x00, 0x00, 0xE9, 0x00}));
}

TEST(DevicePDBStrings, LongFormsAreCutOnScalarBoundaries) {
    // 32764 'a' then a pair: the 32765-unit limit falls inside the pair, which goes whole.
    std::string text = "\xC3\xA9" + std::string(32763, 'a') + "\xF0\x9F\x8E\xB5";
    const auto s = DevicePDB::string(text);
    EXPECT_EQ(s.size(), 4u + 32764 * 2);
    EXPECT_EQ(le16(s, 1), 32764u * 2 + 4);
    const auto back = DevicePDB::readString(s, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "\xC3\xA9" + std::string(32763, 'a'));
    EXPECT_EQ(DevicePDB::string(std::string(70000, 'b')).size(), 0xFFFBu + 4);
}

TEST(DevicePDBStrings, ShortenedKeepsWholeCharacters) {
    EXPECT_EQ(DevicePDB::shortened("abc", 4), "abc");
    EXPECT_EQ(DevicePDB::shortened("abcd", 4), "abc");  // a header byte and one byte per character
    // "e" + combining acute is one character: never cut between them.
    const std::string accented = "e\xCC\x81";
    EXPECT_EQ(DevicePDB::shortened(accented + accented, 10), accented);
    EXPECT_EQ(DevicePDB::shortened(accented, 5), "");
}

TEST(DevicePDBRows, SchemasAndKnownRows) {
    EXPECT_FALSE(DevicePDB::genre().headered);
    EXPECT_TRUE(DevicePDB::artist().headered);
    Bytes artistRow = cat({{0x60, 0, 0, 0, 5, 0, 0, 0, 0x03, 0x0A, 0x19}, ascii("Elevenchars"), Bytes(6, 0)});
    EXPECT_EQ(DevicePDB::form(DevicePDB::artist(), {V(5u), V("Elevenchars"), V("")}).bytes, artistRow);
    EXPECT_EQ(DevicePDB::form(DevicePDB::songPlaylist(), {V(10u), V(7u), V(1u)}).bytes,
              (Bytes{1, 0, 0, 0, 7, 0, 0, 0, 0x0A, 0, 0, 0}));
    EXPECT_EQ(DevicePDB::form(DevicePDB::color(), {V(1u), V(0u), V(1u), V("Pink")}).bytes,
              cat({{0, 0, 0, 0, 1, 1, 0, 0, 0x0B}, ascii("Pink")}));
    EXPECT_EQ(DevicePDB::form(DevicePDB::category(), {V(1u), V(1u), V(0u), V(1u), V(99u)}).bytes,
              (Bytes{1, 0, 1, 0, 0x63, 1, 0}));
    EXPECT_EQ(DevicePDB::form(DevicePDB::sort(), {V(6u), V(1u), V(0u), V(1u)}).bytes, (Bytes{1, 0, 6, 0, 1, 0}));
    const Bytes property = DevicePDB::historySyncRow(12, "2026-12-17", "MYUSB1").bytes;
    EXPECT_EQ(property, cat({{0x80, 0x02, 0, 0, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0x17}, ascii("2026-12-17"), {0x19, 0x1E, 0x0B},
                             ascii("1000"), {0x0F}, ascii("MYUSB1"), Bytes(6, 0)}));
    EXPECT_EQ(property.size(), 43u);
    EXPECT_EQ(DevicePDB::form(DevicePDB::menuItems(), {V(1u), V(128u), V("\xEF\xBF\xBAGENRE\xEF\xBF\xBB")}).bytes,
              (Bytes{1, 0, 0x80, 0, 0x90, 0x12, 0, 0, 0xFA, 0xFF, 'G', 0, 'E', 0, 'N', 0, 'R', 0, 'E', 0, 0xFB, 0xFF}));
    EXPECT_EQ(DevicePDB::songHistoryRow(3, 2, 9, 1), (Bytes{9, 0, 0, 0, 3, 0, 0, 0, 2, 0, 1, 0}));
    EXPECT_EQ(DevicePDB::historyListRow(4, "AB"), (Bytes{4, 0, 0, 0, 0x07, 'A', 'B'}));
}

TEST(DevicePDBRows, TrackRowLayoutAndTextColumns) {
    DeviceTrack t = track(42);
    t.hotCueAutoLoad = true;
    const Bytes row = DevicePDB::form(DevicePDB::content(), {}).bytes;
    EXPECT_TRUE(row.empty());  // wrong value count
    DevicePDB::Report report = DevicePDB::build({{t}, {}, "2026-12-17", "USB", std::nullopt}, {});
    const auto rows = DevicePDB::rowOffsets(report.data, 0);
    ASSERT_EQ(rows.size(), 1u);
    const Bytes& f = report.data;
    const size_t r = size_t(rows[0]);
    EXPECT_EQ(f[r] & 0x0C, 4);  // 2-byte entries
    EXPECT_EQ(le32(f, r + 4), 0x000C0700u);
    EXPECT_EQ(le32(f, r + 24), DevicePDB::sorvaneMasterDBID);
    EXPECT_EQ(le32(f, r + 20), DevicePDB::fnv32(t.devicePath));
    EXPECT_EQ(le32(f, r + 56), 12800u);
    EXPECT_EQ(le32(f, r + 72), 42u);
    EXPECT_EQ(le16(f, r + 84), 215u);
    EXPECT_EQ(f[r + 86], 41);
    EXPECT_EQ(f[r + 90], 1);
    EXPECT_EQ(f[r + 92], 0x03);
    EXPECT_EQ(DevicePDB::readString(f, int64_t(r + le16(f, r + 134)))->text, t.devicePath);
    const auto& s = DevicePDB::content();
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 1), t.devicePath);
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 2), "42 song.mp3");
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 4), "Title");
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 27), t.analysisPath);
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 41), "ON");
    EXPECT_EQ(DevicePDB::textColumn(f, rows[0], s, 0), std::nullopt);  // an integer column
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 0), 42u);
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 4), std::nullopt);
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 50), std::nullopt);
    EXPECT_EQ(DevicePDB::intColumn(f, -1, s, 0), std::nullopt);
    EXPECT_EQ(DevicePDB::intColumn(f, int64_t(f.size()) - 2, s, 0), std::nullopt);
    const auto content = DevicePDB::contentRows(f);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_TRUE(DevicePDB::isOwnRow(content[0]));
    auto moved = content[0];
    moved.folderPath += "x";
    EXPECT_FALSE(DevicePDB::isOwnRow(moved));
}

TEST(DevicePDBPages, RowGroupsAndPacking) {
    std::vector<DevicePDB::Row> rows(17, DevicePDB::Row{Bytes(8, 1), false});
    const Bytes page = DevicePDB::dataPageBytes(5, 2, 9, rows, 3);
    EXPECT_EQ(le16(page, 4092), 0xFFFFu);
    EXPECT_EQ(le16(page, 4094), 0xFFFFu);
    EXPECT_EQ(le16(page, 4092 - 36), 0x0001u);
    EXPECT_EQ(le16(page, 4090 - 36), 128u);  // row 16 after 16 rows of 8 bytes
    EXPECT_EQ(le16(page, 30), 136u);
    EXPECT_EQ(le16(page, 28), 4056u - 136 - 34 - 8);
    EXPECT_EQ(page[24] | page[25] << 8 | page[26] << 16, 17u + 17u * 8192);

    int64_t dropped = 0;
    auto pages = DevicePDB::packRows({{Bytes(4048, 0), false}}, dropped);
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(dropped, 0);
    pages = DevicePDB::packRows({{Bytes(4), false}, {Bytes(4049, 0), false}, {Bytes(4), false}}, dropped);
    EXPECT_EQ(dropped, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].size(), 2u);  // the page stays open past the dropped row
    // Headered rows carry their index in the page.
    const Bytes headered = DevicePDB::dataPageBytes(1, 2, 3, {{Bytes{0x60, 0, 0, 0}, true}, {Bytes{0x60, 0, 0, 0}, true}}, 1);
    EXPECT_EQ(le16(headered, 40 + 4 + 2), 32u);
}

TEST(DevicePDBFile, EmptyLibraryLayout) {
    const auto report = DevicePDB::build({{}, {}, "2026-12-17", "USB", std::nullopt}, {});
    const Bytes& f = report.data;
    ASSERT_EQ(f.size(), 167936u);
    EXPECT_EQ(le32(f, 4), 4096u);
    EXPECT_EQ(le32(f, 8), 20u);
    EXPECT_EQ(le32(f, 12), 46u);
    EXPECT_EQ(le32(f, 20), 7u);
    std::vector<uint32_t> dataPages;
    for (uint32_t p = 1; p < 41; ++p)
        if (f[p * 4096 + 27] == 0x24) dataPages.push_back(p);
    EXPECT_EQ(dataPages, (std::vector<uint32_t>{14, 34, 36, 38, 40}));
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(le32(f, dataPages[i] * 4096 + 16), i + 2);
    // An empty table: first = last = its index page, empty = 2t + 2, index page still unlinked.
    EXPECT_EQ(le32(f, 28 + 16 * 0 + 4), 2u);
    EXPECT_EQ(le32(f, 28 + 16 * 0 + 8), 1u);
    EXPECT_EQ(le32(f, 28 + 16 * 0 + 12), 1u);
    EXPECT_EQ(le32(f, 4096 + 44), 0x03FFFFFFu);
    EXPECT_EQ(le32(f, 13 * 4096 + 44), 14u);
    EXPECT_EQ(DevicePDB::rowCount(f, 6), 8);
    EXPECT_EQ(DevicePDB::rowCount(f, 16), 27);
    EXPECT_EQ(DevicePDB::rowCount(f, 17), 22);
    EXPECT_EQ(DevicePDB::rowCount(f, 18), 17);
    EXPECT_EQ(DevicePDB::deviceName(f), "USB");
    EXPECT_EQ(DevicePDB::propertyDate(f), "2026-12-17");
    EXPECT_EQ(DevicePDB::rowOffsets(f, 0), std::vector<int64_t>{});
}

TEST(DevicePDBWriter, TablesLinksAndFitting) {
    DeviceLibrary lib;
    lib.exportDate = "2026-12-17";
    lib.deviceName = "USB";
    auto a = track(3);
    a.remixer = "Artist";  // the same name as artist and remixer: one row
    auto b = track(1);
    b.album = "";
    b.genre = "";
    b.artist = "Cafe\xCC\x81";  // canonically equal to "Café"
    b.composer = "Caf\xC3\xA9";
    auto c = track(2);
    c.comment = std::string(5000, 'c');
    auto d = track(4, std::string(5000, 't'));
    d.comment = std::string(5000, 'c');
    d.devicePath = "/" + std::string(4100, 'p');
    lib.tracks = {a, b, c, d};
    lib.playlists = {{20, 10, "Inner", false, 0, {4, 2, 9, 3, 2}}, {10, 0, "Folder", true, 1, {}}, {5, 0, "Top", false, 0, {1}}};
    lib.colorNames = std::vector<std::string>(7, "x");
    const auto report = DevicePDB::build(lib, {});
    EXPECT_EQ(report.tracksLeftOut, std::vector<uint32_t>{4});
    EXPECT_EQ(report.tracksShortened, std::vector<uint32_t>{2});
    EXPECT_EQ(report.rowsLeftOut, 0);
    const Bytes& f = report.data;
    EXPECT_EQ(DevicePDB::rowCount(f, 0), 3);
    EXPECT_EQ(DevicePDB::rowCount(f, 2), 2);  // "Artist", "Café"
    EXPECT_EQ(DevicePDB::rowCount(f, 1), 1);
    EXPECT_EQ(DevicePDB::rowCount(f, 3), 1);  // "Album" by "Artist" for tracks 2 and 3
    const auto rows = DevicePDB::rowOffsets(f, 0);
    const auto& s = DevicePDB::content();
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 0), 1u);  // sorted by id
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 6), 0u);  // no album
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 7), 0u);  // no genre
    EXPECT_EQ(DevicePDB::intColumn(f, rows[0], s, 5), DevicePDB::intColumn(f, rows[0], s, 31));
    EXPECT_EQ(DevicePDB::intColumn(f, rows[2], s, 5), DevicePDB::intColumn(f, rows[2], s, 17));
    const auto shortened = DevicePDB::textColumn(f, rows[1], s, 13);
    ASSERT_TRUE(shortened);
    EXPECT_GT(shortened->size(), 3000u);
    EXPECT_LT(shortened->size(), 5000u);
    EXPECT_EQ(DevicePDB::textColumn(f, rows[1], s, 4), "Title");
    // Default colour names when the list does not hold eight.
    const auto colours = DevicePDB::rowOffsets(f, 6);
    EXPECT_EQ(DevicePDB::readString(f, colours[0] + 8)->text, "Pink");
    // Tree order (parent, sort order, id) and entries without the left-out track.
    const auto tree = DevicePDB::rowOffsets(f, 7);
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(DevicePDB::intColumn(f, tree[0], DevicePDB::playlist(), 0), 5u);
    EXPECT_EQ(DevicePDB::intColumn(f, tree[1], DevicePDB::playlist(), 0), 10u);
    EXPECT_EQ(DevicePDB::intColumn(f, tree[2], DevicePDB::playlist(), 0), 20u);
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (auto r : DevicePDB::rowOffsets(f, 8))
        entries.emplace_back(*DevicePDB::intColumn(f, r, DevicePDB::songPlaylist(), 1),
                             *DevicePDB::intColumn(f, r, DevicePDB::songPlaylist(), 2));
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 1}, {3, 2}, {2, 3}}));
}

TEST(DevicePDBWriter, FittingAndDeviceName) {
    auto t = track(1);
    t.comment = std::string(5000, 'c');
    auto f = DevicePDB::fitted(t);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->title, t.title);
    EXPECT_LE(DevicePDB::trackRowBytes(*f), 4048);
    EXPECT_GT(DevicePDB::trackRowBytes(*f), 4030);
    auto plain = track(2);
    EXPECT_EQ(DevicePDB::fitted(plain), plain);

    EXPECT_EQ(DevicePDB::fittedDeviceName(std::string(1024, 'n')), std::string(1024, 'n'));
    EXPECT_EQ(DevicePDB::fittedDeviceName(std::string(1030, 'n')), std::string(1024, 'n'));
    std::string wide;
    for (int i = 0; i < 1030; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(DevicePDB::fittedDeviceName(wide).size(), 2048u);
    // 1024 scalars outside the basic plane: cut so the property row still fits its page.
    std::string notes;
    for (int i = 0; i < 1024; ++i) notes += "\xF0\x9F\x8E\xB5";
    const auto name = DevicePDB::fittedDeviceName(notes);
    EXPECT_EQ(name.size(), 512u * 4);
    const auto report = DevicePDB::build({{}, {}, "2026-12-17", notes, std::nullopt}, {});
    EXPECT_EQ(report.rowsLeftOut, 0);
    EXPECT_EQ(DevicePDB::deviceName(report.data), name);
}

TEST(DevicePDBReaders, HistoryRoundTripAndReadBack) {
    DeviceHistory history;
    history.playlists = {DevicePDB::historyListRow(2, "HISTORY 002"), DevicePDB::historyListRow(1, "HISTORY 001"),
                         DevicePDB::historyListRow(2, "Again")};
    history.entries = {DevicePDB::songHistoryRow(1, 3, 30, 1), DevicePDB::songHistoryRow(1, 1, 10, 0),
                       DevicePDB::songHistoryRow(2, 1, 5, 0), DevicePDB::songHistoryRow(1, 1, 11, 0)};
    const Bytes f = DevicePDB::write({{track(10)}, {}, "d", "n", std::nullopt}, history);
    EXPECT_EQ(DevicePDB::history(f), history);
    const auto lists = DevicePDB::historyRows(f);
    EXPECT_EQ(lists, (std::vector<DevicePDB::HistoryRow>{{1, "HISTORY 001"}, {2, "HISTORY 002"}, {2, "Again"}}));
    EXPECT_EQ(DevicePDB::historyTrackIDs(f, 1), (std::vector<uint32_t>{10, 11, 30}));
    EXPECT_EQ(DevicePDB::historyTrackIDs(f, 0), std::vector<uint32_t>{});
    // The rows go into the next file unchanged.
    EXPECT_EQ(DevicePDB::history(DevicePDB::write({}, DevicePDB::history(f))), history);
}

TEST(DevicePDBReaders, DamagedBytesGiveEmptyAnswers) {
    const Bytes empty;
    EXPECT_TRUE(DevicePDB::rowOffsets(empty, 0).empty());
    EXPECT_EQ(DevicePDB::deviceName(empty), "");
    EXPECT_EQ(DevicePDB::propertyDate(empty), std::nullopt);
    EXPECT_EQ(DevicePDB::history(empty), DeviceHistory{});
    EXPECT_TRUE(DevicePDB::contentRows(empty).empty());
    EXPECT_TRUE(DevicePDB::historyRows(empty).empty());
    EXPECT_TRUE(DevicePDB::historyTrackIDs(empty, 0).empty());

    Bytes f = DevicePDB::write({{track(1)}, {}, "d", "n", std::nullopt}, {});
    Bytes tables64 = f;
    tables64[8] = 64;
    EXPECT_TRUE(DevicePDB::rowOffsets(tables64, 6).empty());
    // Presence bits 0x0005 give rows 0 and 2.
    Bytes sparse = f;
    const size_t colourPage = 14 * 4096;
    sparse[colourPage + 4092] = 0x05;
    sparse[colourPage + 4093] = 0x00;
    const auto rows = DevicePDB::rowOffsets(sparse, 6);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(DevicePDB::readString(sparse, rows[1] + 8)->text, "Orange");

    EXPECT_EQ(DevicePDB::readString(Bytes{0x01}, 0), std::nullopt);
    EXPECT_EQ(DevicePDB::readString(Bytes{0x03}, 0), (DevicePDB::StoredString{"", 1}));
    EXPECT_EQ(DevicePDB::readString(Bytes{0x40, 0xFF, 0xFF, 0xFF}, 0), std::nullopt);
    EXPECT_EQ(DevicePDB::readString(Bytes{0x90, 0x07, 0, 0, 0x41, 0, 0}, 0)->text, "A");  // last odd byte ignored

    // Every cut of a real file reads without leaving the bytes (the sanitizer build checks).
    for (size_t cut = 0; cut < f.size(); cut += 509) {
        const std::span<const uint8_t> part(f.data(), cut);
        (void)DevicePDB::contentRows(part);
        (void)DevicePDB::history(part);
        (void)DevicePDB::deviceName(part);
    }
    // A page chain that loops ends.
    Bytes loop = f;
    loop[28 + 12] = 99;  // last page never reached
    loop[2 * 4096 + 12] = 2;
    loop[2 * 4096 + 13] = 0;
    EXPECT_EQ(DevicePDB::rowOffsets(loop, 0).size(), 9999u);  // the index page, then the data page again and again
}

TEST(DevicePDBReaders, DamagedColumnsDegradeOneField) {
    Bytes f = DevicePDB::write({{track(7, "Song")}, {}, "d", "n", std::nullopt},
                               {{DevicePDB::historyListRow(3, "H")}, {}});
    const auto row = DevicePDB::rowOffsets(f, 0)[0];
    const size_t titleEntry = size_t(row + 94 + 2 * 17);
    f[size_t(row) + le16(f, titleEntry)] = 0x02;  // an unknown string header
    const auto content = DevicePDB::contentRows(f);
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(content[0].title, "");
    EXPECT_EQ(content[0].id, 7u);
    EXPECT_EQ(content[0].folderPath, track(7).devicePath);
    const auto list = DevicePDB::rowOffsets(f, 11)[0];
    f[size_t(list + 4)] = 0x01;
    EXPECT_EQ(DevicePDB::historyRows(f), (std::vector<DevicePDB::HistoryRow>{{3, ""}}));
}

}  // namespace
}  // namespace device_pdb_test
}  // namespace sorvane
