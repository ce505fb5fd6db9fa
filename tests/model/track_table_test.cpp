#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "model/browser_pane.h"
#include "model/track_table.h"

namespace sorvane {
namespace track_table_test {
namespace {

BrowserRow row(int64_t position) {
    BrowserRow r;
    r.id = std::to_string(position);
    r.position = position;
    return r;
}

}  // namespace
}  // namespace track_table_test

using namespace track_table_test;

TEST(RowComparatorTest, ComparesPositionsOnlyAndIgnoresTheColumn) {
    const RowComparator forward{std::nullopt, SortOrder::forward};
    const RowComparator titleReverse{LibraryColumn::title, SortOrder::reverse};
    EXPECT_EQ(forward.compare(row(1), row(2)), -1);
    EXPECT_EQ(forward.compare(row(2), row(1)), 1);
    EXPECT_EQ(forward.compare(row(3), row(3)), 0);
    EXPECT_EQ(titleReverse.compare(row(1), row(2)), 1);
    EXPECT_EQ(titleReverse.compare(row(3), row(3)), 0);

    // Differing only in column: unequal, yet they order rows alike.
    const RowComparator title{LibraryColumn::title, SortOrder::forward};
    EXPECT_NE(forward, title);
    EXPECT_EQ(forward.compare(row(1), row(5)), title.compare(row(1), row(5)));
    std::unordered_set<RowComparator, RowComparatorHash> set{forward, title, titleReverse, title};
    EXPECT_EQ(set.size(), 3u);

    std::vector<BrowserRow> rows{row(2), row(5), row(1), row(4)};
    std::sort(rows.begin(), rows.end(), [&](const BrowserRow& a, const BrowserRow& b) {
        return titleReverse.compare(a, b) < 0;
    });
    std::vector<int64_t> got;
    for (const auto& r : rows) got.push_back(r.position);
    EXPECT_EQ(got, (std::vector<int64_t>{5, 4, 2, 1}));
}

TEST(RowComparatorTest, SortBindingMirrorsThePane) {
    BrowserPane pane(true);
    // No sort column and the pane reversed: the position column sorted in reverse.
    pane.setReversed(true);
    EXPECT_EQ(TrackList::sortOrder(pane), (std::vector<RowComparator>{{std::nullopt, SortOrder::reverse}}));

    // A header click on BPM, then a second click flipping it.
    TrackList::setSortOrder(pane, {{LibraryColumn::bpm, SortOrder::forward}});
    EXPECT_EQ(pane.query().sortColumn, LibraryColumn::bpm);
    EXPECT_TRUE(pane.query().ascending);
    EXPECT_FALSE(pane.reversed());
    TrackList::setSortOrder(pane, {{LibraryColumn::bpm, SortOrder::reverse}});
    EXPECT_EQ(TrackList::sortOrder(pane), (std::vector<RowComparator>{{LibraryColumn::bpm, SortOrder::reverse}}));

    // The position column in reverse: reversal on, no sort column.
    TrackList::setSortOrder(pane, {{std::nullopt, SortOrder::reverse}});
    EXPECT_FALSE(pane.query().sortColumn.has_value());
    EXPECT_TRUE(pane.reversed());

    // An empty list changes nothing.
    TrackList::setSortOrder(pane, {});
    EXPECT_TRUE(pane.reversed());
}

TEST(TrackTableTextTest, FileSizesFollowTheLocaleAndUnitWords) {
    struct Case {
        std::optional<int64_t> bytes;
        std::string text;
    } cases[] = {{std::nullopt, ""}, {0, ""}, {1, "1 byte"}, {1023, "1,023 bytes"}, {1536, "1.5 KB"},
                 {1048576, "1 MB"}, {int64_t(3) * 1073741824, "3 GB"}};
    for (const auto& c : cases) {
        TrackRecord record;
        record.info.fileSize = c.bytes;
        EXPECT_EQ(TrackList::cellText(record, LibraryColumn::fileSize), c.text) << c.text;
    }
    TrackRecord record;
    record.info.fileSize = 1536;
    EXPECT_EQ(TrackList::cellText(record, LibraryColumn::fileSize, "de_DE"), "1,5 KB");
    // Other columns are the library's column texts.
    EXPECT_EQ(TrackList::cellText(record, LibraryColumn::title), AlphabetSearch::text(record, LibraryColumn::title));
}

TEST(TrackTableTextTest, StarTapsSetOrClear) {
    EXPECT_EQ(TrackList::starTap(3, 3), 0);
    EXPECT_EQ(TrackList::starTap(3, 5), 5);
    EXPECT_EQ(TrackList::starTap(2, 3), 3);
    EXPECT_EQ(TrackList::starTap(0, 1), 1);
    EXPECT_EQ(TrackList::starTap(4, 9), 4);  // no such star
}

TEST(TrackTableTextTest, FilterTempoIsRoundedAndClamped) {
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(127.996, 120), 128.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(124.254, 120), 124.25);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(-5, 120), 0.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(12000, 120), 999.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(INFINITY, 120), 999.0);
    EXPECT_DOUBLE_EQ(TrackList::filterBpm(NAN, 120), 120.0);
}

}  // namespace sorvane
