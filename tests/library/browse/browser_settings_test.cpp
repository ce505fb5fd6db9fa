#include <gtest/gtest.h>

#include "library/browse/browser_settings.h"
#include "library/browse/library_protection.h"
#include "platform/defaults.h"
#include "platform/json.h"

namespace sorvane {
namespace browser_settings_test {
namespace {

TEST(BrowserSettingsTest, PlayedTime) {
    for (auto v : {std::optional<int64_t>{}, std::optional<int64_t>{0}, std::optional<int64_t>{61},
                   std::optional<int64_t>{-5}}) {
        EXPECT_EQ(PlaybackTimeSetting::seconds(v), 60);
    }
    for (int64_t v : {1, 30, 60}) EXPECT_EQ(PlaybackTimeSetting::seconds(v), v);
    auto d = Defaults::inMemory();
    d->set(PlaybackTimeSetting::key, 12.0);
    EXPECT_EQ(PlaybackTimeSetting::load(*d), 60);
    d->set(PlaybackTimeSetting::key, 12);
    EXPECT_EQ(PlaybackTimeSetting::load(*d), 12);
}

TEST(BrowserSettingsTest, RelocationFolders) {
    auto d = Defaults::inMemory();
    EXPECT_EQ(AutoRelocateFolderChoice::load(*d, true), (AutoRelocateFolderChoice{true, true, true, true}));
    EXPECT_EQ(d->boolValue(AutoRelocateFolderChoice::Keys::userFolders), true);
    auto fresh = Defaults::inMemory();
    EXPECT_EQ(AutoRelocateFolderChoice::load(*fresh, false), AutoRelocateFolderChoice::cratelineDefault());
    EXPECT_EQ(fresh->boolValue(AutoRelocateFolderChoice::Keys::movies), true);
    fresh->set(AutoRelocateFolderChoice::Keys::movies, "off");
    fresh->set(AutoRelocateFolderChoice::Keys::music, false);
    fresh->set(AutoRelocateFolderChoice::Keys::userFolders, "YES");
    EXPECT_EQ(AutoRelocateFolderChoice::load(*fresh, false), (AutoRelocateFolderChoice{false, true, true, true}));
    const AutoRelocateFolderChoice c{true, false, true, false};
    EXPECT_EQ(c.standardFolders("/Music", "/Movies", std::nullopt), (std::vector<std::filesystem::path>{"/Music"}));
    EXPECT_TRUE(c.searchFolders({"/saved"}).empty());
    EXPECT_EQ(AutoRelocateFolderChoice::fromJson(c.toJson()), c);
    EXPECT_FALSE(AutoRelocateFolderChoice::fromJson(Json::parse(R"({"music":true,"movies":true,"desktop":true})")));
}

TEST(BrowserSettingsTest, MediaBrowserRoots) {
    auto d = Defaults::inMemory();
    const auto withXML = MediaBrowserVisibility::load(*d, true);
    EXPECT_EQ(withXML, (MediaBrowserVisibility{true, true, true, true, true}));
    EXPECT_EQ(d->boolValue(MediaBrowserVisibility::Keys::cratelineXML), true);
    EXPECT_FALSE(d->object(MediaBrowserVisibility::Keys::iTunes));
    auto other = Defaults::inMemory();
    EXPECT_FALSE(MediaBrowserVisibility::load(*other, false).cratelineXML);
    EXPECT_EQ(other->boolValue(MediaBrowserVisibility::Keys::cratelineXML), false);

    LibraryTree::Inputs in;
    in.apple = std::make_shared<const AppleMusicLibrary>();
    in.crateline = std::vector<std::shared_ptr<CratelineLibrary::Playlist>>{};
    in.hasMissing = true;
    const auto all = withXML.applied(in);
    EXPECT_TRUE(all.apple && all.crateline && all.related && all.folder);
    const auto none = MediaBrowserVisibility{false, false, false, true, false}.applied(in);
    EXPECT_FALSE(none.apple || none.crateline || none.related || none.folder);
    EXPECT_TRUE(none.hasMissing && none.playlistsAllTracks);
}

TEST(BrowserSettingsTest, BeatCountPair) {
    using M = BeatCountDisplaySetting::Mode;
    EXPECT_EQ(BeatCountDisplaySetting::stored(M::currentPosition, {1, 1}), std::make_pair(int64_t(0), int64_t(1)));
    EXPECT_EQ(BeatCountDisplaySetting::display(0, 1), M::currentPosition);
    EXPECT_EQ(BeatCountDisplaySetting::display(1, 2), M::nextMemoryCueBeats);
    EXPECT_EQ(BeatCountDisplaySetting::display(1, 0), M::nextMemoryCueBars);
    EXPECT_EQ(BeatCountDisplaySetting::countdownType(1, 2), 1);
    EXPECT_EQ(BeatCountDisplaySetting::countdownType(1, 1), 2);
    EXPECT_EQ(BeatCountDisplaySetting::countdownType(0, 1), 0);
}

TEST(BrowserSettingsTest, BrowserText) {
    BrowserTextSetting t;
    EXPECT_EQ(t.rowHeight(), 15);
    struct Case {
        int64_t font, line, height;
    } cases[] = {{-5, 1, 30}, {99, 0, 20}, {0, 0, 20}, {-1, 1, 50}, {2, 9, 20}};
    for (const auto& c : cases) EXPECT_EQ((BrowserTextSetting{c.font, false, c.line}.rowHeight()), c.height) << c.font;
    EXPECT_EQ(BrowserTextSetting::fontSizePositionOf(0), 1);
    EXPECT_EQ(BrowserTextSetting::fontSizePositionOf(2), 1);
    t.fontSizeID = 0;
    t.setFontSizePosition(1);
    EXPECT_EQ(t.fontSizeID, 2);
    t.setFontSizePosition(9);
    EXPECT_EQ(t.fontSizeID, 0);
    EXPECT_EQ(BrowserTextSetting::lineSpacePositionOf(9), 1);
    EXPECT_EQ(BrowserTextSetting::lineSpacePixelsOf(9), 0);
    auto d = Defaults::inMemory();
    d->set(BrowserTextSetting::Keys::fontSize, "big");
    EXPECT_EQ(BrowserTextSetting::load(*d), BrowserTextSetting::cratelineDefault());
    const BrowserTextSetting custom{-3, true, 7};
    custom.save(*d);
    EXPECT_EQ(BrowserTextSetting::load(*d), custom);
}

TEST(LibraryProtectionTest, Switch) {
    auto d = Defaults::inMemory();
    EXPECT_FALSE(LibraryProtection21BB::isOn(*d));
    d->set(LibraryProtection21BB::key, false);
    EXPECT_FALSE(LibraryProtection21BB::isOn(*d));
    d->set(LibraryProtection21BB::key, true);
    EXPECT_TRUE(LibraryProtection21BB::isOn(*d));
}

TEST(LibraryProtectionTest, Commands) {
    using R = LibraryProtection21BB::Refusal;
    struct Case {
        int64_t command;
        std::optional<R> refusal;
    } cases[] = {{8192, R::importTracks},  {16399, R::importTracks}, {16387, R::editOrDelete}, {16397, {}},
                 {16384, {}},              {0, {}},                  {20480, R::editOrDelete}, {20488, {}},
                 {45317, {}},              {45339, {}},              {45341, {}},              {45330, R::editOrDelete},
                 {45351, R::editOrDelete}, {45374, R::editOrDelete}, {16640, R::editOrDelete}};
    for (const auto& c : cases) EXPECT_EQ(LibraryProtection21BB::refusal(c.command), c.refusal) << c.command;
    EXPECT_FALSE(LibraryProtection21BB::refusal(16387, false));
}

TEST(LibraryProtectionTest, ListTreeAndSites) {
    using BO = LibraryProtection21BO;
    using O = BO::Outcome;
    using R = LibraryProtection21BB::Refusal;
    EXPECT_EQ(BO::listMenu(0, true, true), O::refused(R::editOrDelete));
    EXPECT_EQ(BO::listMenu(-9, true, true), O::refused(R::importTracks));
    EXPECT_EQ(BO::listMenu(-2, false, true), O::runs());
    EXPECT_EQ(BO::listMenu(-197, false, true), O::refused(R::editOrDelete));
    EXPECT_EQ(BO::listMenu(-197, false, false), O::runs());
    EXPECT_EQ(BO::listMenu(BO::ListMenuItem::importToCollection, true), O::refused(R::importTracks));
    EXPECT_EQ(BO::listMenu(BO::ListMenuItem::loadToDeck1, true), O::runs());
    EXPECT_FALSE(BO::listMenuItem(-5));
    EXPECT_FALSE(BO::treeAction(18));
    EXPECT_EQ(BO::treeAction(49), BO::TreeAction::showInSubPanel);
    EXPECT_EQ(BO::refusedListResults().size(), 27u);
    EXPECT_EQ(BO::treeMessagesRunWhileProtected().size(), 19u);
    int runs = 0;
    for (auto a : BO::allTreeActions()) runs += BO::tree(a, true) == O::runs() ? 1 : 0;
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(BO::tree(BO::TreeAction::importTrack, true), O::refused(R::editOrDelete));
    EXPECT_EQ(BO::tree(BO::TreeAction::saveItemAsM3U8, true), O::runs());
    EXPECT_EQ(BO::outcome(BO::Site::listFilesDropped, true), O::refused(R::importTracks));
    EXPECT_EQ(BO::outcome(BO::Site::trackInfoEdit, true), O::ignored());
    EXPECT_EQ(BO::outcome(BO::Site::paletteRename, true), O::refused(R::editOrDelete));
    EXPECT_EQ(BO::outcome(BO::Site::listDragSort, false), O::runs());
    EXPECT_TRUE(BO::endsEditing(true));

    using BV = LibraryProtection21BV;
    EXPECT_EQ(BV::refusal(BV::Site::addToPalette, true), R::importTracks);
    EXPECT_FALSE(BV::refusal(BV::Site::deviceOther, true));
    EXPECT_FALSE(BV::refusal(BV::Site::sortHotCues, true));
    EXPECT_FALSE(BV::refusal(BV::Site::convertMemoryCues, true));
    EXPECT_EQ(BV::refusal(BV::Site::deviceUpdateCollection, true), R::editOrDelete);
    EXPECT_FALSE(BV::refusal(BV::Site::ratingCell, false));
    EXPECT_EQ(BV::deviceRootResults().at(-129), BV::Site::deviceImportMySettings);
}

}  // namespace
}  // namespace browser_settings_test
}  // namespace sorvane
