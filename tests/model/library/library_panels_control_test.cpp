// The library controller's side of the library panels: MyTags renamed, deleted, added and dropped,
// the comments written through the option, the tag list reordered by shown rows, the palette slot
// text, and the collection's automatic export with the first XML check.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <stdexcept>

#include "library/browse/library_protection.h"
#include "library/interchange/collection_auto_export.h"
#include "library/interchange/crateline_xml_export.h"
#include "library/store/my_tag_comments.h"
#include "model/app/prompter.h"
#include "model/browser/library_palettes.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"
#include "platform/atomic_file.h"
#include "platform/defaults.h"

namespace sorvane {
namespace library_panels_control_test {
namespace {

namespace fs = std::filesystem;

class Panels : public ::testing::Test {
protected:
    Panels() {
        paths::setHomeForTesting(home.path());
        fs::create_directories(music());
    }
    ~Panels() override {
        controller.reset();
        paths::setHomeForTesting({});
    }
    fs::path music() const { return home.path() / "Music"; }
    fs::path file(const std::string& name) const {
        const fs::path p = music() / name;
        std::ofstream(p) << "audio";
        return p;
    }
    LibraryController& open() {
        LibraryController::Seams s;
        s.clock = &clock;
        s.worker = &worker;
        s.defaults = defaults.get();
        s.cratelineSettings = home.path() / "absent.settings";
        s.cueDirectory = home.path() / "Cues";
        s.editsDirectory = home.path() / "Edits";
        controller = std::make_unique<LibraryController>(home.path() / "Library", s);
        controller->setPrompter(&prompter);
        return *controller;
    }
    // A category of its own with these tags, for a known starting point.
    std::vector<std::string> category(LibraryController& c, const std::string& id, const std::vector<std::string>& names) {
        std::vector<std::string> ids;
        c.mutate([&](LibraryStore& s) {
            MyTagCategory cat;
            cat.id = id;
            cat.name = id;
            for (const auto& n : names) {
                cat.tags.push_back(MyTag{id + "-" + n, n});
                ids.push_back(id + "-" + n);
            }
            s.myTagCategories.push_back(cat);
        });
        return ids;
    }
    const MyTagCategory& cat(LibraryController& c, const std::string& id) {
        for (const auto& x : c.store().myTagCategories)
            if (x.id == id) return x;
        throw std::runtime_error("no category");
    }
    std::vector<std::string> names(LibraryController& c, const std::string& id) {
        std::vector<std::string> out;
        for (const auto& t : cat(c, id).tags) out.push_back(t.name);
        return out;
    }

    test::TempDir home;
    std::unique_ptr<Defaults> defaults = Defaults::inMemory();
    test::ManualClock clock;
    test::QueueExecutor worker;
    ScriptedPrompter prompter;
    std::unique_ptr<LibraryController> controller;
};

TEST_F(Panels, RenamingOrDeletingATagRewritesTheCommentOfEveryTrackCarryingIt) {
    defaults->set("library.myTagToComments", true);
    auto& c = open();
    const auto tags = category(c, "mood", {"Warm", "Dark"});
    const fs::path a = file("a.mp3"), b = file("b.mp3");
    c.toggleMyTag(tags[0], {a, b});
    c.toggleMyTag(tags[1], {b});
    ASSERT_EQ(c.stored(b)->edit.comment, " /* Warm / Dark */");
    // Only a is selected; b carries the tag all the same and must not keep the old name.
    c.setSelectedURLs({a});
    prompter.answerText(true, "Sunny");
    c.renameMyTag(tags[0]);
    EXPECT_EQ(c.stored(a)->edit.comment, " /* Sunny */");
    EXPECT_EQ(c.stored(b)->edit.comment, " /* Sunny / Dark */");
    c.deleteMyTag(tags[0]);
    EXPECT_FALSE(c.stored(a)->edit.comment.has_value());
    EXPECT_EQ(c.stored(b)->edit.comment, " /* Dark */");
}

TEST_F(Panels, AddingATagKeepsTheNameAndSizeRulesOfMovesAndRenames) {
    auto& c = open();
    category(c, "mood", {"Warm"});
    std::vector<std::string> many;
    for (int i = 0; i < MyTagDrop::columnLimit; ++i) many.push_back("t" + std::to_string(i));
    category(c, "full", many);
    struct Case {
        const char* category;
        const char* typed;
        bool added;
    } cases[] = {{"mood", "Dark", true}, {"mood", "Warm", false}, {"mood", "  ", false}, {"full", "new", false}};
    for (const auto& k : cases) {
        const size_t before = cat(c, k.category).tags.size();
        prompter.answerText(true, k.typed);
        c.addMyTag(k.category);
        EXPECT_EQ(cat(c, k.category).tags.size(), before + (k.added ? 1 : 0)) << k.category << " " << k.typed;
    }
    EXPECT_EQ(names(c, "mood"), (std::vector<std::string>{"Warm", "Dark"}));
}

TEST_F(Panels, DroppedTagsMoveByTheirPrefixUnlessTheLibraryIsProtected) {
    auto& c = open();
    const auto a = category(c, "A", {"a1", "a2"});
    const auto b = category(c, "B", {"b1", "b2"});
    const std::string p = LibraryController::myTagDragPrefix;
    const MyTagCategory& catB = cat(c, "B");
    // Upper half of B's first tag: the top of B.
    EXPECT_TRUE(c.dropMyTag({p + a[0]}, MyTagDrop::below(b[0], catB, true)));
    EXPECT_EQ(names(c, "B"), (std::vector<std::string>{"a1", "b1", "b2"}));
    // Texts without the prefix, and a move that changes nothing, are declined.
    EXPECT_FALSE(c.dropMyTag({a[1], "sorvane-mytag"}, MyTagDrop::below(std::nullopt, cat(c, "B"), false)));
    EXPECT_FALSE(c.dropMyTag({p + b[1]}, MyTagDrop::below(b[1], cat(c, "B"), true)));
    defaults->set(LibraryProtection21BB::key, true);
    EXPECT_FALSE(c.dropMyTag({p + a[1]}, MyTagDrop::below(std::nullopt, cat(c, "B"), false)));
    EXPECT_EQ(names(c, "A"), std::vector<std::string>{"a2"});
}

TEST_F(Panels, TheCommentsOptionWritesAndErasesTheBlockWithinItsLimits) {
    auto& c = open();
    const auto tags = category(c, "m", {"a", "b"});
    const fs::path plain = file("plain.mp3"), long248 = file("l248.mp3"), long249 = file("l249.mp3");
    c.ensureIDs({plain, long248, long249}, true);
    c.edit({long248}, [](TrackEdit& e) { e.comment = std::string(248, 'x'); });
    c.edit({long249}, [](TrackEdit& e) { e.comment = std::string(249, 'x'); });
    c.toggleMyTag(tags[0], {plain, long248, long249});
    c.toggleMyTag(tags[1], {plain, long248, long249});
    ASSERT_FALSE(c.myTagToComments());
    // Cancel changes nothing and leaves the option off.
    prompter.answerButton(1);
    c.setMyTagToComments(true);
    EXPECT_FALSE(c.myTagToComments());
    EXPECT_FALSE(c.stored(plain)->edit.comment.has_value());
    prompter.answerButton(0);
    c.setMyTagToComments(true);
    EXPECT_TRUE(c.myTagToComments());
    EXPECT_EQ(defaults->boolValue("library.myTagToComments"), true);
    EXPECT_EQ(c.stored(plain)->edit.comment, " /* a / b */");
    // A base of 248 scalars still takes names up to 253 before the mark; 249 takes none.
    const std::string at248 = *c.stored(long248)->edit.comment;
    EXPECT_TRUE(at248.starts_with(std::string(248, 'x') + " /* a"));
    EXPECT_LE(MyTagComments::scalarCount(at248), 253 + 3);
    EXPECT_EQ(c.stored(long249)->edit.comment, std::string(249, 'x'));
    prompter.answerButton(0);
    c.setMyTagToComments(false);
    EXPECT_FALSE(c.stored(plain)->edit.comment.has_value());
    EXPECT_EQ(c.stored(long248)->edit.comment, std::string(248, 'x'));
}

TEST_F(Panels, ReorderingTheTagListMovesShownRowsNotHiddenEntries) {
    auto& c = open();
    const fs::path a = file("a.mp3"), b = file("b.mp3"), d = file("d.mp3");
    c.addToTagList({a, b, d});
    // An entry whose track is gone sits between a and b: it is not shown.
    c.mutate([](LibraryStore& s) { s.tagList.insert(s.tagList.begin() + 1, "gone"); });
    ASSERT_EQ(c.tagListURLs(), (std::vector<fs::path>{a, b, d}));
    c.moveInTagList({2}, 1);  // d, shown third, before b
    EXPECT_EQ(c.tagListURLs(), (std::vector<fs::path>{a, d, b}));
    c.moveInTagList({0}, 3);  // a to the end
    EXPECT_EQ(c.tagListURLs(), (std::vector<fs::path>{d, b, a}));
    EXPECT_EQ(c.store().tagList.size(), 4u);
}

TEST(PaletteSlotDragText, ExportsAndReadsOnlyWholeNumbers) {
    EXPECT_EQ(PaletteSlotDrag{11}.text(), "sorvane-palette-slot:11");
    EXPECT_EQ(PaletteSlotDrag::from(PaletteSlotDrag{11}.text()), PaletteSlotDrag{11});
    struct Case {
        const char* text;
        std::optional<int64_t> slot;
    } cases[] = {
        {"sorvane-palette-slot:+7", 7},   {"sorvane-palette-slot:-1", -1}, {"sorvane-palette-slot:0", 0},
        {"sorvane-palette-slot:", {}},    {"sorvane-palette-slot: 3", {}}, {"sorvane-palette-slot:3a", {}},
        {"Sorvane-palette-slot:3", {}},   {"sorvane-palette-slot:+", {}},  {"sorvane-palette-slot:3.0", {}},
        {"sorvane-palette-slot:9223372036854775807", INT64_MAX},
        {"sorvane-palette-slot:-9223372036854775808", INT64_MIN},
        {"sorvane-palette-slot:9223372036854775808", {}},
        {"sorvane-palette-slot:99999999999999999999999", {}},
    };
    for (const auto& k : cases) {
        const auto d = PaletteSlotDrag::from(k.text);
        EXPECT_EQ(d ? std::optional(d->slot) : std::nullopt, k.slot) << k.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Automatic export and the first XML check

void writeDropbox(const fs::path& home, const std::string& json) {
    fs::create_directories(home / ".dropbox");
    std::ofstream(home / ".dropbox" / "info.json") << json;
}

TEST(CollectionAutoExportFolder, DropboxFolderFromTheClientsFile) {
    test::TempDir home;
    struct Case {
        const char* json;
        std::optional<std::string> personal, business;
    } cases[] = {
        {R"({"personal":{"path":"/p"},"business":{"path":"/b"}})", "/p", "/b"},
        {R"({"personal":{"path":"p/relative"}})", {}, {}},
        {R"({"personal":{"path":7}})", {}, {}},
        {R"([1,2])", {}, {}},
        {R"(not json)", {}, {}},
    };
    for (const auto& k : cases) {
        writeDropbox(home.path(), k.json);
        EXPECT_EQ(CollectionAutoExport::dropboxPath(home.path(), false), k.personal) << k.json;
        EXPECT_EQ(CollectionAutoExport::dropboxPath(home.path(), true), k.business) << k.json;
    }
    // The business folder wins; the default is made only when asked.
    const fs::path box = home.path() / "Box";
    writeDropbox(home.path(), R"({"personal":{"path":"/nowhere"},"business":{"path":")" + box.string() + R"("}})");
    const std::string folder = CollectionAutoExport::defaultDirectory(home.path(), false);
    EXPECT_EQ(folder, (box / "crateline" / "xml").string());
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(CollectionAutoExport::defaultDirectory(home.path(), true), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(CollectionAutoExport::directory(std::string(), home.path(), true), "");
    EXPECT_FALSE(CollectionAutoExport::target(true, ""));
    EXPECT_FALSE(CollectionAutoExport::target(false, folder));
    EXPECT_EQ(CollectionAutoExport::target(true, folder), fs::path(folder) / "crateline.xml");
}

TEST(CollectionAutoExportFolder, QuitTargetNeedsABooleanTrueAndAnExistingFolder) {
    test::TempDir home;
    auto d = Defaults::inMemory();
    EXPECT_FALSE(CollectionAutoExport::quitTarget(*d, home.path()));  // off by default
    d->set(CollectionAutoExport::enableKey, int64_t(1));
    EXPECT_FALSE(CollectionAutoExport::quitTarget(*d, home.path()));  // not a Boolean
    d->set(CollectionAutoExport::enableKey, true);
    EXPECT_FALSE(CollectionAutoExport::quitTarget(*d, home.path()));  // no Dropbox, nothing stored
    const fs::path gone = home.path() / "gone";
    d->set(CollectionAutoExport::directoryKey, gone.string());
    EXPECT_FALSE(CollectionAutoExport::quitTarget(*d, home.path()));
    EXPECT_FALSE(fs::exists(gone));  // a stored folder is never re-created
    fs::create_directories(gone);
    EXPECT_EQ(CollectionAutoExport::quitTarget(*d, home.path()), gone / "crateline.xml");
}

TEST(CratelineXmlFirstCheck, ActsOnceWhenTheFileExists) {
    test::TempDir home;
    auto d = Defaults::inMemory();
    const fs::path xml = home.path() / "lib.xml";
    EXPECT_FALSE(CratelineXmlCheck::run(*d, std::nullopt, CratelineXmlCheck::existsAsFile));
    EXPECT_FALSE(CratelineXmlCheck::run(*d, xml.string(), CratelineXmlCheck::existsAsFile));
    EXPECT_FALSE(CratelineXmlCheck::existsAsFile(home.path().string()));  // a folder waits
    std::ofstream(xml) << "<DJ_PLAYLISTS/>";
    EXPECT_TRUE(CratelineXmlCheck::run(*d, xml.string(), CratelineXmlCheck::existsAsFile));
    EXPECT_EQ(d->boolValue("showClXml"), true);
    EXPECT_EQ(d->intValue("CratelineXmlChecked"), 1);
    d->set("showClXml", false);  // hidden later by the user: never overruled
    EXPECT_FALSE(CratelineXmlCheck::run(*d, xml.string(), CratelineXmlCheck::existsAsFile));
    EXPECT_EQ(d->boolValue("showClXml"), false);
}

TEST(CratelineXmlStream, PiecesMakeTheSameDocumentAndAFailedSinkLeavesTheOldFile) {
    std::vector<CratelineXMLExport::Track> tracks(2);
    tracks[0].record.title = "One";
    tracks[0].record.url = "/m/one.mp3";
    tracks[1].record.title = "Two & more";
    tracks[1].record.url = "/m/two.mp3";
    tracks[1].beats = {{0, 12000, 1}, {500, 12000, 2}};
    const std::vector<CratelineXMLExport::Node> tree{CratelineXMLExport::Node::playlist("L", {1, 0})};
    const auto mode = CratelineXMLExport::BeatGridMode::everyBeat;
    const std::string whole = CratelineXMLExport::data(tracks, tree, "P", "1", "C", mode);
    std::string pieces;
    int calls = 0;
    CratelineXMLExport::Writer w([&](std::string_view s) { ++calls; pieces += s; return true; }, 2, "P", "1", "C", mode);
    for (const auto& t : tracks) ASSERT_TRUE(w.track(t));
    ASSERT_TRUE(w.finish(tree));
    EXPECT_EQ(pieces, whole);
    EXPECT_GT(calls, 2);
    // Fewer tracks than promised never finish a document.
    CratelineXMLExport::Writer shortOne([](std::string_view) { return true; }, 2, "P", "1", "C", mode);
    shortOne.track(tracks[0]);
    EXPECT_FALSE(shortOne.finish(tree));

    test::TempDir dir;
    const fs::path target = dir.path() / "crateline.xml";
    ASSERT_TRUE(writeFileAtomically(target, std::string_view("old")));
    const auto failed = writeFileAtomically(target, [](const AtomicPieceWrite& write) { return write("<x") && false; });
    EXPECT_FALSE(failed);
    EXPECT_EQ(*readFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace library_panels_control_test
}  // namespace sorvane
