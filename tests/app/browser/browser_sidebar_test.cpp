// The sidebar's outside libraries (Apple Music, crateline XML), its playlist search and its
// settings, through the browser panel as the user sees it; and that the tree the sidebar shows is
// the tree the controller's steps walk.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <fstream>

#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/own_application.h"
#include "app/track_list/track_table.h"
#include "library/interchange/crateline_xml_export.h"
#include "model/browser/sidebar_actions.h"
#include "model/model_harness.h"
#include "support/synth.h"

namespace sorvane {
namespace browser_sidebar_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

std::string fileURL(const fs::path& p) {
    std::string out = "file://";
    for (char c : p.string()) out += c == ' ' ? std::string("%20") : std::string(1, c);
    return out;
}

struct SidebarFixture {
    OwnApplication app;
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;
    std::vector<fs::path> files;

    SidebarFixture() {
        h.readTrack = [](const fs::path&) { return TrackReaders::All{}; };
        model = &h.start();
        h.drain();
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        for (int i = 0; i < 3; ++i) {
            files.push_back(h.addTrack("in" + std::to_string(i) + ".wav", 2, 120 + i));
            StoredTrack s;
            s.id = "t" + std::to_string(i);
            s.path = files.back().string();
            s.inCollection = true;
            store.tracks[s.id] = s;
            tracks.push_back(trackAt(files.back()));
        }
        store.playlists.push_back(PlaylistNode("Peak", PlaylistNode::Kind::playlist, {"t1"}, std::nullopt, "peak"));
        store.playlists.push_back(PlaylistNode("Warm", PlaylistNode::Kind::playlist, {"t0"}, std::nullopt, "warm"));
        model->library().setStore(store);
        model->setTracks(tracks);
        panel = std::make_unique<BrowserPanel>(*model, nullptr, BrowserPane::Seams{&h.clock, &builds});
        panel->trackList()->setClock([this] { return h.clock.now(); });
        panel->resize(1100, 520);
        panel->show();
        settle();
    }
    void settle() {
        for (int i = 0; i < 5; ++i) {
            while (h.loads.runOne()) {}
            h.events();
            h.clock.advance(BrowserPane::debounceSeconds);
            while (builds.runOne()) {}
            h.events();
        }
    }
    BrowserTree& tree() { return *panel->tree(); }
    // The row whose label ends with `label` (marks and counts aside), of a source kind.
    QTreeWidgetItem* rowNamed(BrowserSource::Kind kind, const QString& label) {
        for (QTreeWidgetItemIterator it(&tree()); *it; ++it) {
            const auto s = tree().sourceOf(*it);
            if (s && s->kind == kind && (*it)->text(0).endsWith(label)) return *it;
        }
        return nullptr;
    }
    // Shows a row's list and loads its row `index` by a double-click, as the user does.
    void doubleClickRow(int index) {
        h.clock.advance(1);  // apart from any earlier load by mouse
        TrackTable* list = panel->trackList();
        const QPointF at = list->visualRect(list->model()->index(index, 1)).center();
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                          QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &e);
        }
        h.drain();
    }
    // The sources of the rows the sidebar shows, open folders included, in order.
    std::vector<BrowserSource> shownSources() {
        std::vector<BrowserSource> out;
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            if (const auto s = tree().sourceOf(item)) out.push_back(*s);
            if (item->isExpanded())
                for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
        };
        for (int i = 0; i < tree().topLevelItemCount(); ++i) walk(tree().topLevelItem(i));
        return out;
    }
};

TEST(SidebarOutsideLibraries, AppleMusicAndCratelineXMLListTheirPlaylistsAndLoadATrackFromEach) {
    SidebarFixture f;
    // A first run without a crateline XML library keeps its section hidden; the settings show it.
    EXPECT_EQ(f.tree().chooseButton("crateline.import"), nullptr);
    MediaBrowserVisibility sections = f.model->library().mediaBrowser();
    sections.cratelineXML = true;
    f.model->library().setMediaBrowser(sections);
    f.settle();
    // Until a library is read, each section offers to choose one.
    ASSERT_NE(f.tree().chooseButton("applemusic.choose"), nullptr);
    ASSERT_NE(f.tree().chooseButton("crateline.import"), nullptr);

    // Apple Music: a playlist of a collection file and a file outside the collection.
    const fs::path outside = f.h.addTrack("outside.wav", 2, 124);
    const fs::path appleFile = f.h.home.path() / "Library.xml";
    std::ofstream(appleFile) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>"
                             << "<key>1</key><dict><key>Track ID</key><integer>1</integer><key>Location</key><string>"
                             << fileURL(f.files[2]) << "</string></dict>"
                             << "<key>2</key><dict><key>Track ID</key><integer>2</integer><key>Name</key><string>Far Shore"
                             << "</string><key>Location</key><string>" << fileURL(outside) << "</string></dict>"
                             << "</dict><key>Playlists</key><array><dict><key>Playlist Persistent ID</key><string>AP1"
                             << "</string><key>Name</key><string>Sunday</string><key>Playlist Items</key><array>"
                             << "<dict><key>Track ID</key><integer>2</integer></dict>"
                             << "<dict><key>Track ID</key><integer>1</integer></dict></array></dict></array></dict></plist>";
    f.h.prompter.answerFiles({appleFile.string()});
    f.tree().chooseButton("applemusic.choose")->click();
    f.settle();
    ASSERT_TRUE(f.model->library().appleMusic());
    EXPECT_EQ(f.tree().chooseButton("applemusic.choose"), nullptr);
    EXPECT_NE(f.tree().itemFor(BrowserSource::appleAll()), nullptr);
    QTreeWidgetItem* sunday = f.tree().itemFor(BrowserSource::apple("AP1"));
    ASSERT_NE(sunday, nullptr);
    EXPECT_TRUE(sunday->text(0).endsWith("Sunday"));
    f.tree().setCurrentItem(sunday);
    f.settle();
    const auto& appleRows = f.panel->mainPane().rows();
    ASSERT_EQ(appleRows.size(), 2u);
    EXPECT_EQ(appleRows[0].record().title, "Far Shore");  // Apple Music's own title for an outside file
    EXPECT_FALSE(appleRows[0].inCollection);
    EXPECT_TRUE(appleRows[1].inCollection);
    f.doubleClickRow(1);
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].url, f.files[2]);

    // crateline XML: a folder with a playlist of two collection files.
    const fs::path xml = f.h.home.path() / "export" / "crateline.xml";
    fs::create_directories(xml.parent_path());
    std::vector<CratelineXMLExport::Track> xmlTracks(2);
    xmlTracks[0].record.url = f.files[0];
    xmlTracks[0].record.title = "First";
    xmlTracks[1].record.url = f.files[1];
    xmlTracks[1].record.title = "Second";
    using Node = CratelineXMLExport::Node;
    std::ofstream(xml, std::ios::binary) << CratelineXMLExport::data(
        xmlTracks, {Node::folder("Club", {Node::playlist("Friday", {1, 0})})}, "p", "v", "c",
        CratelineXMLExport::BeatGridMode::no);
    f.model->loadCratelineXML(xml);
    f.settle();
    ASSERT_TRUE(f.model->cratelineLibrary());
    EXPECT_EQ(f.tree().chooseButton("crateline.import"), nullptr);
    QTreeWidgetItem* club = f.rowNamed(BrowserSource::Kind::crateline, "Club");
    ASSERT_NE(club, nullptr);
    club->setExpanded(true);
    QTreeWidgetItem* friday = f.rowNamed(BrowserSource::Kind::crateline, "Friday");
    ASSERT_NE(friday, nullptr);
    const BrowserSource fridaySource = *f.tree().sourceOf(friday);  // rows are made again on changes
    f.tree().setCurrentItem(friday);
    f.settle();
    const auto& xmlRows = f.panel->mainPane().rows();
    ASSERT_EQ(xmlRows.size(), 2u);
    EXPECT_EQ(xmlRows[0].track().url, f.files[1]);  // the playlist's own order
    f.doubleClickRow(0);
    ASSERT_EQ(f.h.engine->loads.size(), 2u);
    EXPECT_EQ(f.h.engine->loads[1].url, f.files[1]);

    // "Import to Playlists" makes a library playlist of the XML playlist's tracks.
    const auto menu = SidebarActions::outsideMenu(*f.model, fridaySource);
    ASSERT_EQ(menu.size(), 1u);
    menu[0].run();
    f.settle();
    const auto& lists = f.model->library().store().playlists;
    const auto imported = std::find_if(lists.begin(), lists.end(), [](const PlaylistNode& n) { return n.name == "Friday"; });
    ASSERT_NE(imported, lists.end());
    EXPECT_EQ(imported->trackIDs.size(), 2u);

    // The tree the controller walks is the tree on screen, row for row.
    std::vector<BrowserSource> walked;
    for (const auto& r : LibraryTree::visible(SidebarActions::roots(*f.model), [&](const std::string& key) {
             return f.model->browser().folders().isOpen(key);
         }))
        walked.push_back(r.source);
    EXPECT_EQ(f.shownSources(), walked);

    // Hidden sections leave the sidebar and the controller's tree alike.
    MediaBrowserVisibility hidden = f.model->library().mediaBrowser();
    hidden.iTunes = false;
    hidden.cratelineXML = false;
    f.model->library().setMediaBrowser(hidden);
    f.settle();
    EXPECT_EQ(f.tree().itemFor(BrowserSource::appleAll()), nullptr);
    EXPECT_EQ(f.tree().itemFor(BrowserSource::cratelineAll()), nullptr);
    EXPECT_EQ(f.tree().chooseButton("applemusic.choose"), nullptr);
}

TEST(SidebarRecordings, TheRecordingsFolderIsListedByArtistWithItsOwnTitles) {
    SidebarFixture f;
    const auto rootSource = BrowserSource::treeFolder(RecordingsTree::rootKey);
    // Without recordings the section is there, counting none.
    QTreeWidgetItem* root = f.tree().itemFor(rootSource);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->text(0).endsWith("Recordings (0)")) << root->text(0).toStdString();

    // Two recordings of one artist appear after a new look at the folder, as the recorder asks.
    const fs::path folder = AppModel::recordingsFolder();
    fs::create_directories(folder);
    const auto audio = toStereo(sine(440, 0.5, 44100), 44100);
    writeWav(folder / "rec 1.wav", audio, 16, {{"INAM", "Warm-up Set"}, {"IART", "Night Shift"}});
    writeWav(folder / "rec 2.wav", audio, 16, {{"INAM", "Peak Set"}, {"IART", "Night Shift"}});
    writeWav(folder / ".hidden.wav", audio);
    f.model->rescanRecordings();
    f.h.drain();
    f.settle();
    ASSERT_EQ(f.model->missing().recordings().size(), 2u);
    root = f.tree().itemFor(rootSource);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->text(0).endsWith("Recordings (2)")) << root->text(0).toStdString();
    root->setExpanded(true);
    EXPECT_NE(f.tree().itemFor(BrowserSource::treeFolder(RecordingsTree::artistKey("Night Shift"))), nullptr);

    // Selecting the section lists the recordings under the titles they were saved with.
    f.tree().setCurrentItem(f.tree().itemFor(rootSource));
    f.settle();
    std::vector<std::string> titles;
    for (const auto& row : f.panel->mainPane().rows()) titles.push_back(row.record().title);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Peak Set", "Warm-up Set"}));

    // The tree the controller walks holds the same section.
    std::vector<BrowserSource> walked;
    for (const auto& r : LibraryTree::visible(SidebarActions::roots(*f.model), [&](const std::string& key) {
             return f.model->browser().folders().isOpen(key);
         }))
        walked.push_back(r.source);
    EXPECT_EQ(f.shownSources(), walked);
}

TEST(SidebarPlaylists, TheSearchButtonShowsTheFieldThatNarrowsThePlaylists) {
    SidebarFixture f;
    EXPECT_EQ(f.tree().playlistSearchField(), nullptr);
    f.tree().searchButton()->click();
    f.settle();
    QLineEdit* field = f.tree().playlistSearchField();
    ASSERT_NE(field, nullptr);
    field->setText("pea");
    emit field->textEdited("pea");
    f.settle();
    EXPECT_NE(f.tree().itemFor(BrowserSource::playlist("peak")), nullptr);
    EXPECT_EQ(f.tree().itemFor(BrowserSource::playlist("warm")), nullptr);
    ASSERT_NE(f.tree().playlistSearchField(), nullptr);
    EXPECT_EQ(f.tree().playlistSearchField()->text(), "pea");
    f.tree().searchButton()->click();
    f.settle();
    EXPECT_EQ(f.tree().playlistSearchField(), nullptr);
    EXPECT_NE(f.tree().itemFor(BrowserSource::playlist("warm")), nullptr);

    // The playlists' all-tracks row and the track counts follow their settings.
    EXPECT_NE(f.tree().itemFor(BrowserSource::playlistsAllTracks()), nullptr);
    EXPECT_EQ(f.tree().itemFor(BrowserSource::playlist("peak"))->text(1), "1");
    f.h.defaults().set("showPlaylistAllTracks", false);
    f.h.defaults().set("showPlaylistTrackNum", false);
    f.tree().rebuild();
    EXPECT_EQ(f.tree().itemFor(BrowserSource::playlistsAllTracks()), nullptr);
    EXPECT_EQ(f.tree().itemFor(BrowserSource::playlist("peak"))->text(1), "");
}

}  // namespace
}  // namespace browser_sidebar_test
}  // namespace sorvane
