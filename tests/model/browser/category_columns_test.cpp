#include <gtest/gtest.h>

#include "model/browser/browser_pane.h"
#include "model/browser/category_columns.h"
#include "model/model_harness.h"

namespace sorvane {
namespace category_columns_test {
namespace {

using namespace sorvane::test;

LibraryTrack track(const std::string& path, const std::string& genre, const std::string& artist,
                   const std::string& album) {
    LibraryTrack t;
    t.url = path;
    t.genre = genre;
    t.artist = artist;
    t.album = album;
    return t;
}

// The values of a library of five tracks, gathered on a queue run by hand.
struct Fixture {
    Harness h;
    QueueExecutor gather;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPane> pane;
    std::unique_ptr<CategoryColumnsModel> columns;

    Fixture() {
        model = &h.start();
        model->setTracks({track("/m/1.mp3", "Techno", "Ada", "Night"), track("/m/2.mp3", "Techno", "Kai", "Day"),
                          track("/m/3.mp3", "House", "Ada", "Sun"), track("/m/4.mp3", "house", "Lou", ""),
                          track("/m/5.mp3", "", "Kai", "Moon")});
        h.events();
        pane = std::make_unique<BrowserPane>(true, BrowserPane::Seams{&h.clock, &h.loads});
        columns = std::make_unique<CategoryColumnsModel>(model, *pane, &gather);
        settle();
    }
    void settle() {
        while (gather.runOne()) {}
        h.events();
    }
};


TEST(CategoryColumnsModelTest, ChoicesNarrowTheListsAndWriteOnlyTheirField) {
    Fixture f;
    using Field = CategoryColumnsModel::Field;
    const auto& v = f.columns->values();
    // Genres differing only in case are two values; empty values add nothing.
    EXPECT_EQ(v.genres.size(), 3u);
    EXPECT_EQ(v.artists, (std::vector<std::string>{"Ada", "Kai", "Lou"}));

    f.columns->choose(Field::genre, "Techno");
    EXPECT_EQ(f.pane->query().category.genre, "Techno");
    f.settle();
    EXPECT_EQ(f.columns->values().artists, (std::vector<std::string>{"Ada", "Kai"}));
    EXPECT_EQ(f.columns->values().albums, (std::vector<std::string>{"Day", "Night"}));

    // An artist under that genre; choosing the all-values row of the genre keeps the artist.
    f.columns->choose(Field::artist, "Ada");
    f.settle();
    EXPECT_EQ(f.columns->values().albums, (std::vector<std::string>{"Night"}));
    f.columns->choose(Field::genre, std::nullopt);
    f.settle();
    EXPECT_FALSE(f.pane->query().category.genre);
    EXPECT_EQ(f.pane->query().category.artist, "Ada");
    EXPECT_EQ(f.columns->values().artists, (std::vector<std::string>{"Ada", "Kai", "Lou"}));
    EXPECT_EQ(f.columns->values().albums, (std::vector<std::string>{"Night", "Sun"}));
}

TEST(CategoryColumnsModelTest, AGatheringOvertakenByANewerOneNeverPublishes) {
    Fixture f;
    using Field = CategoryColumnsModel::Field;
    // Two choices in a row: the first gathering finishes last but is stale.
    f.columns->choose(Field::genre, "House");
    f.columns->choose(Field::genre, "Techno");
    ASSERT_EQ(f.gather.pending(), 2u);
    ASSERT_TRUE(f.gather.runNewest());
    f.h.events();
    EXPECT_EQ(f.columns->values().artists, (std::vector<std::string>{"Ada", "Kai"}));
    ASSERT_TRUE(f.gather.runOne());
    f.h.events();
    EXPECT_EQ(f.columns->values().artists, (std::vector<std::string>{"Ada", "Kai"}));

    // Choosing an album changes no key: nothing is gathered.
    f.columns->choose(Field::album, "Day");
    EXPECT_EQ(f.gather.pending(), 0u);
    EXPECT_EQ(CategoryColumnsModel::key(f.pane->query().category, 5, 3), "Techno||5|3");
}

}  // namespace
}  // namespace category_columns_test
}  // namespace sorvane
