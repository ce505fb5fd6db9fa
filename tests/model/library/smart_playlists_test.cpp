// Smart playlists as the application lists and counts them, and the limit on making new ones.
#include <gtest/gtest.h>

#include "library/rules/smart_playlist_match.h"
#include "model/browser/browser_pane.h"
#include "model/model_harness.h"
#include "model/app/prompter.h"
#include "model/browser/sidebar_actions.h"

namespace sorvane {
namespace smart_playlists_test {
namespace {

using namespace sorvane::test;

constexpr uint64_t MiB = 1 << 20;

SmartRule ruleOf(SmartRule::Field field, SmartRule::Op op, std::string text = {}, double a = 0, double b = 0) {
    SmartRule r = SmartRule::make(field, op);
    r.text = std::move(text);
    r.number = a;
    r.number2 = b;
    return r;
}

std::vector<std::string> ids(const std::vector<BrowserRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

// A library of five tracks (genre, tempo, size) with a folder holding a smart playlist of the
// house tracks from 120 to 130 BPM, and a pane over it whose builds run by hand.
struct SmartFixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;

    SmartFixture() {
        model = &h.start();
        struct Made {
            const char* name;
            const char* genre;
            std::optional<double> bpm;
            uint64_t size;
        };
        const Made made[] = {
            {"a", "Deep House", 124, 1 * MiB},  // in
            {"b", "house", 130, 2 * MiB},       // in: the upper bound counts
            {"c", "Techno", 125, 4 * MiB},      // not house
            {"d", "Tech House", 131, 8 * MiB},  // too fast
            {"e", "Hóuse", std::nullopt, 16 * MiB},  // no tempo
        };
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        for (const Made& m : made) {
            const std::string path = std::string("/m/") + m.name + ".mp3";
            StoredTrack s;
            s.id = m.name;
            s.path = path;
            s.inCollection = true;
            s.size = int64_t(m.size);
            store.tracks[m.name] = s;
            LibraryTrack t;
            t.url = path;
            t.genre = m.genre;
            if (m.bpm) t.analysis = TrackAnalysis::make(300, m.bpm, 0.1, std::nullopt, std::nullopt, -8);
            tracks.push_back(t);
        }
        SmartPlaylist smart;
        smart.matchAll = true;
        smart.rules = {ruleOf(SmartRule::Field::genre, SmartRule::Op::contains, "house"),
                       ruleOf(SmartRule::Field::bpm, SmartRule::Op::inRange, {}, 120, 130)};
        PlaylistNode folder("F", PlaylistNode::Kind::folder, {}, std::nullopt, "f");
        folder.children->push_back(PlaylistNode("S", PlaylistNode::Kind::smart, {}, smart, "s"));
        store.playlists.push_back(folder);
        model->library().setStore(store);
        model->setTracks(tracks);
    }

    std::unique_ptr<BrowserPane> pane(bool isMain, const BrowserSource& source) {
        auto p = std::make_unique<BrowserPane>(isMain, BrowserPane::Seams{&h.clock, &builds});
        p->attach(model);
        p->setSource(source);
        settle();
        return p;
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
};

TEST(SmartPlaylistListingTest, PanesListExactlyTheMatchingTracksAndFoldersCountThem) {
    SmartFixture f;
    const std::vector<std::string> expected = {"/m/a.mp3", "/m/b.mp3"};
    EXPECT_EQ(ids(f.pane(true, BrowserSource::playlist("s"))->rows()), expected);
    EXPECT_EQ(ids(f.pane(false, BrowserSource::playlist("s"))->rows()), expected);  // the sub-browser

    // The folder lists its smart playlist's tracks; its status line counts one list and their sizes.
    const auto folder = f.pane(true, BrowserSource::playlist("f"));
    EXPECT_EQ(ids(folder->rows()), expected);
    EXPECT_EQ(folder->status().text, BrowserStatusText::lists(1, 3 * MiB, BrowserStatusWords::current()));

    // An edit of the rules lists the tracks anew.
    f.model->library().mutate([](LibraryStore& s) {
        PlaylistNode* smart = PlaylistNode::find("s", s.playlists);
        smart->smart->rules[1].number2 = 131;
    });
    f.settle();
    EXPECT_EQ(ids(folder->rows()), (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3", "/m/d.mp3"}));
}

TEST(SmartPlaylistListingTest, ExportsTakeTheSmartPlaylistsTracks) {
    SmartFixture f;
    std::vector<std::string> exported;
    for (const auto& r : PlaylistExport::records(*f.model, "s")) exported.push_back(r.id);
    EXPECT_EQ(exported, (std::vector<std::string>{"/m/a.mp3", "/m/b.mp3"}));
}

TEST(SmartPlaylistLimitTest, TheHundredAndTwentyNinthIsRefusedWithAnAlert) {
    Harness h;
    AppModel& model = h.start();
    LibraryStore store;
    for (int i = 0; i < 127; ++i) {
        store.playlists.push_back(
            PlaylistNode("S" + std::to_string(i), PlaylistNode::Kind::smart, {}, SmartPlaylist{}, "s" + std::to_string(i)));
    }
    model.library().setStore(store);
    EXPECT_TRUE(model.library().mayCreateIntelligentPlaylist21AV());
    EXPECT_TRUE(h.prompter.asked().empty());

    model.library().newNode(PlaylistNode::Kind::smart, std::nullopt, std::nullopt, SmartPlaylist{});
    EXPECT_FALSE(model.library().mayCreateIntelligentPlaylist21AV());
    ASSERT_EQ(h.prompter.asked().size(), 1u);
    const Prompt& alert = h.prompter.asked()[0];
    EXPECT_EQ(alert.title, L("playlist.smartLimit.title"));
    EXPECT_EQ(alert.message, L("playlist.smartLimit.text", {int64_t(128)}));
    EXPECT_NE(alert.message.find("128"), std::string::npos);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{L("common.ok")}));
}

}  // namespace
}  // namespace smart_playlists_test
}  // namespace sorvane
