#include <gtest/gtest.h>

#include "model/browser/track_columns.h"
#include "platform/defaults.h"

namespace sorvane {

TEST(TrackColumnsTest, CatalogueOrderAndDefaults) {
    const auto& all = TrackColumns::all();
    EXPECT_EQ(all.front().id, "position");
    EXPECT_EQ(all[20].id, "tracknumber");
    EXPECT_EQ(all.back().id, "hotcue");
    size_t shown = 0;
    std::set<std::string_view> ids;
    for (const auto& c : all) {
        shown += c.shownByDefault;
        ids.insert(c.id);
    }
    EXPECT_EQ(shown, 10u);
    EXPECT_EQ(ids.size(), TrackColumns::count);
    EXPECT_FALSE(TrackColumns::find("preview")->sortable);
    EXPECT_FALSE(TrackColumns::find("artwork")->sortable);
    EXPECT_EQ(TrackColumns::find("playcount")->sortColumn, LibraryColumn::playCount);
    EXPECT_EQ(TrackColumns::find("nope"), nullptr);
}

TEST(TrackColumnsTest, RowHeightsAndMyTagTexts) {
    EXPECT_EQ(TrackColumns::minimumRowHeight(12, 0), 15);
    EXPECT_EQ(TrackColumns::minimumRowHeight(16, 1), 21);
    EXPECT_EQ(TrackColumns::minimumRowHeight(NAN, 0), 15);
    EXPECT_EQ(TrackColumns::myTagText({"beta", "Alpha", "alpha"}), "Alpha, alpha, beta");
    EXPECT_EQ(TrackColumns::myTagText({}), "");
}

TEST(ColumnLayoutTest, HiddenColumnIDs) {
    EXPECT_EQ(ColumnLayout::hiddenColumnIDs({}), (std::set<std::string>{"tracknumber"}));
    ColumnLayout layout;
    layout.visibility["tracknumber"] = ColumnLayout::Visibility::visible;
    layout.visibility["title"] = ColumnLayout::Visibility::hidden;
    layout.visibility["comment"] = ColumnLayout::Visibility::hidden;  // not among the first ten
    EXPECT_EQ(ColumnLayout::hiddenColumnIDs(layout), (std::set<std::string>{"title"}));
}

TEST(ColumnLayoutTest, SavesAndReadsBackAndRejectsBadData) {
    auto defaults = Defaults::inMemory();
    EXPECT_EQ(ColumnLayout::saved(*defaults), ColumnLayout());

    ColumnLayout layout;
    layout.order = {"bpm", "title", "bogus", "bpm"};
    layout.visibility["artwork"] = ColumnLayout::Visibility::visible;
    layout.visibility["album"] = ColumnLayout::Visibility::hidden;
    layout.widths["title"] = 240;
    layout.save(*defaults);
    const auto back = ColumnLayout::saved(*defaults);
    EXPECT_EQ(back, layout);
    EXPECT_TRUE(back.isShown(*TrackColumns::find("artwork")));
    EXPECT_FALSE(back.isShown(*TrackColumns::find("album")));
    EXPECT_TRUE(back.isShown(*TrackColumns::find("artist")));
    const auto order = back.displayOrder();
    ASSERT_EQ(order.size(), TrackColumns::count);
    EXPECT_EQ(order[0], "bpm");
    EXPECT_EQ(order[1], "title");
    EXPECT_EQ(order[2], "position");

    for (std::string_view bad : {"", "[]", "{\"order\": 3}", "{\"visibility\": {\"title\": \"maybe\"}}",
                                 "{\"widths\": {\"title\": \"wide\"}}", "{\"order\": [1]}", "not json"})
        EXPECT_EQ(ColumnLayout::fromJSON(bad), ColumnLayout()) << bad;
    // Widths that are no sizes are dropped.
    EXPECT_TRUE(ColumnLayout::fromJSON("{\"widths\": {\"title\": -4, \"bpm\": 1e9}}").widths.empty());
}

}  // namespace sorvane
