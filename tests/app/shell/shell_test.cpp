#include <gtest/gtest.h>

#include <QMenu>
#include <QTimer>

#include <csignal>

#include "app/browser/browser_panel.h"
#include "app/shell/app_delegate.h"
#include "app/shell/app_menus.h"
#include "app/deck_views/compact_deck.h"
#include "app/shell/content_view.h"
#include "app/deck_views/deck_layouts.h"
#include "app/shell/global_bar.h"
#include "app/shell/main_window.h"
#include "app/shell/menu_commands.h"
#include "app/app_harness.h"
#include "library/browse/library_protection.h"
#include "library/store/library_store_file.h"
#include "model/app/quit_signals.h"

namespace shell_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

DeckArea* area(ShellHarness& s) { return s.window().content()->deckArea(); }

TEST(ShellLayouts, EachLayoutPicksItsDeckArea) {
    ShellHarness s;
    s.show();
    struct Case {
        DeckLayout layout;
        std::function<bool(DeckArea*)> is;
        size_t compactDecks;
    };
    const Case cases[] = {
        {DeckLayout::twoHorizontal, [](DeckArea* a) { return dynamic_cast<TwoDeckHorizontal*>(a) != nullptr; }, 0},
        {DeckLayout::fourHorizontal, [](DeckArea* a) { return dynamic_cast<FourDeckHorizontal*>(a) != nullptr; }, 4},
        {DeckLayout::twoVertical, [](DeckArea* a) { return dynamic_cast<VerticalDecks*>(a) != nullptr; }, 0},
        {DeckLayout::fourVertical, [](DeckArea* a) { return dynamic_cast<VerticalDecks*>(a) != nullptr; }, 4},
        {DeckLayout::browse, [](DeckArea* a) { return dynamic_cast<BrowseDecks*>(a) != nullptr; }, 4},
    };
    for (const Case& c : cases) {
        s.model().layout().setLayout(c.layout);
        s.settle();
        EXPECT_TRUE(c.is(area(s))) << rawValue(c.layout);
        EXPECT_EQ(area(s)->compactDecks().size(), c.compactDecks) << rawValue(c.layout);
    }
    // Browse after a two-deck layout shows two compact decks.
    s.model().layout().setLayout(DeckLayout::twoVertical);
    s.model().layout().setLayout(DeckLayout::browse);
    s.settle();
    EXPECT_EQ(area(s)->compactDecks().size(), 2u);

    // The vertical middle column is at least 46 x n + 34 wide.
    s.model().vovi7().setMixerShown(false);
    s.model().layout().setLayout(DeckLayout::fourVertical);
    s.settle();
    auto* vertical = dynamic_cast<VerticalDecks*>(area(s));
    ASSERT_TRUE(vertical);
    EXPECT_GE(vertical->middle()->width(), 218);
    EXPECT_LE(vertical->middle()->width(), 474);
    EXPECT_EQ(enlargedWaveformOrder(true), (std::vector<int>{3, 1, 2, 4}));
    EXPECT_EQ(mixerChannels(4), (std::vector<int>{3, 1, 2, 4}));
}

TEST(ShellLayouts, SwitchingLayoutsKeepsTheDecks) {
    ShellHarness s;
    const auto file = s.h.addTrack("Low Tide.wav");
    s.show();
    s.model().load(trackAt(file), 2);
    s.settle();
    DeckSnapshot playing;
    playing.loaded = true;
    playing.playing = true;
    playing.duration = 8;
    playing.bpm = 120;
    s.h.engine->snapshots[2] = playing;
    s.model().refresh();
    const auto before = s.model().decks()[1];
    for (DeckLayout l : {DeckLayout::fourHorizontal, DeckLayout::browse, DeckLayout::fourVertical, DeckLayout::twoHorizontal,
                         DeckLayout::fourHorizontal}) {
        s.model().layout().setLayout(l);
        s.settle();
    }
    EXPECT_EQ(s.model().decks()[1].track, before.track);
    EXPECT_EQ(s.model().decks()[1].snapshot, before.snapshot);
    EXPECT_EQ(s.h.engine->unloads.size(), 0u);
    CompactDeck* deck2 = nullptr;
    for (CompactDeck* d : area(s)->compactDecks())
        if (d->title() == "Low Tide") deck2 = d;
    ASSERT_TRUE(deck2);
    EXPECT_EQ(deck2->bpmText(), "120.00");
    // Loading follows the decks the layout shows.
    EXPECT_EQ(s.model().loadDecks(), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ShellMenus, ItemsFollowTheModel) {
    ShellHarness s;
    s.show();
    AppMenus& menus = *s.window().menus();
    auto* pads = menus.action("layout.padsPlatter");
    for (DeckLayout l : kDeckLayouts) {
        s.model().layout().setLayout(l);
        menus.refresh();
        EXPECT_EQ(pads->isEnabled(), isHorizontal(l)) << rawValue(l);
        EXPECT_TRUE(menus.action(displayNameKey(l))->isChecked());
        EXPECT_FALSE(menus.action("view.panel.mixPointLink")->isEnabled());
    }
    // The stored value shows while disabled.
    EXPECT_TRUE(pads->isChecked());

    // The updater of this build cannot check, and the item says so.
    QAction* update = menus.action("update.check");
    EXPECT_FALSE(update->isEnabled());
    EXPECT_EQ(update->text().toStdString(), L("update.check.unavailable"));
    // The library's file commands are there to choose.
    for (const char* key : {"menu.item.importTrack", "menu.item.showMissing", "menu.item.exportCollectionXML"})
        EXPECT_TRUE(menus.action(key)->isEnabled()) << key;

    // Checkable panel items act on the model.
    menus.action("view.panel.mixer")->trigger();
    EXPECT_FALSE(s.model().vovi7().mixerShown());
    menus.action("view.panel.fx")->trigger();
    EXPECT_TRUE(s.model().fxPanelShown());
    s.model().setFxPanelShown(false);
    menus.refresh();
    EXPECT_FALSE(menus.action("view.panel.fx")->isChecked());

    // Vinyl items list all four decks and send the engine's vinyl command.
    s.model().layout().setLayout(DeckLayout::twoHorizontal);
    menus.refresh();
    QAction* vinyl4 = menus.action("deck.vinyl.deck4");
    ASSERT_TRUE(vinyl4);
    vinyl4->trigger();
    EXPECT_EQ(s.h.engine->count(CommandKind::vinyl, 4), 1u);

    // The collection export is listed once, last before Quit.
    const FileMenuLayout file = fileMenuLayout(cratelineFileMenu());
    EXPECT_EQ(file.top.size(), 1u);
    EXPECT_EQ(*file.top[0].sorvane, "showMissing");
    EXPECT_EQ(file.import.size(), 3u);
    EXPECT_EQ(file.library.size(), 2u);
}

TEST(ShellMenus, FileItemsRunTheLibraryCommandsAndImportsAskProtectionFirst) {
    ShellHarness s;
    s.show();
    AppMenus& menus = *s.window().menus();

    // File > Library > Back Up Library writes the archive the user names.
    const auto archive = s.h.home.path() / "menu backup.zip";
    s.script.answerButton(1);  // without the music files
    s.script.answerFiles({archive.string()});
    menus.action("menu.item.backupLibrary")->trigger();
    s.settle();
    EXPECT_TRUE(std::filesystem::is_regular_file(archive));
    EXPECT_GT(std::filesystem::file_size(archive), 0u);

    // Display All Missing Files switches the main list, whatever it showed.
    BrowserPane& main = s.window().content()->browser()->mainPane();
    main.setSource(BrowserSource::playlistsAllTracks());
    menus.action("menu.item.showMissing")->trigger();
    EXPECT_EQ(main.source(), BrowserSource::missing());

    // With library protection on, an import shows the refusal and opens no panel; the library
    // items outside the import submenu still run.
    s.h.defaults().set(LibraryProtection21BB::key, true);
    const size_t panels = s.script.panels().size();
    menus.action("menu.item.importTrack")->trigger();
    menus.action("menu.item.importPlaylist")->trigger();
    EXPECT_EQ(s.script.panels().size(), panels);
    EXPECT_TRUE(s.model().notice());
    menus.action("menu.item.exportCollectionXML")->trigger();
    EXPECT_EQ(s.script.panels().size(), panels + 1);
    s.h.defaults().set(LibraryProtection21BB::key, false);
    menus.action("menu.item.importFolder")->trigger();
    EXPECT_EQ(s.script.panels().size(), panels + 2);
}

TEST(ShellMenus, ChoosingTheLayoutInForceChangesNothing) {
    ShellHarness s;
    s.show();
    AppMenus& menus = *s.window().menus();
    s.model().layout().setLayout(DeckLayout::fourVertical);
    int changes = 0;
    QObject::connect(&s.model().layout(), &LayoutState::changed, [&] { ++changes; });
    menus.action("layout.fourVertical")->trigger();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(menus.action("layout.fourVertical")->isChecked());
    menus.action("layout.browse")->trigger();
    EXPECT_EQ(s.model().layout().layout(), DeckLayout::browse);
}

TEST(ShellQuit, PlayingAsksOnceAndNoKeepsEverything) {
    HeldPrompter prompter;
    ShellHarness s(&prompter);
    s.show();
    DeckSnapshot playing;
    playing.loaded = playing.playing = true;
    s.h.engine->snapshots[1] = playing;
    EXPECT_FALSE(s.shell->requestQuit());
    EXPECT_FALSE(s.window().close());  // a second request while the question is open
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, L("app.quit.playing"));
    prompter.answer(1);
    EXPECT_TRUE(s.window().isVisible());
    EXPECT_FALSE(s.shell->delegate().terminated());

    // Yes closes the window.
    EXPECT_FALSE(s.shell->requestQuit());
    prompter.answer(0);
    QApplication::processEvents();
    EXPECT_FALSE(s.window().isVisible());
}

TEST(ShellQuit, ASamplerSlotAloneStillAsks) {
    HeldPrompter prompter;
    ShellHarness s(&prompter);
    s.show();
    SamplerState sampler;
    sampler.playingSlot[3] = 19;  // one voice plays slot 19; no deck plays
    s.h.engine->sampler = sampler;
    EXPECT_FALSE(s.shell->requestQuit());
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].title, L("app.quit.playing"));
    prompter.answer(1);
    EXPECT_TRUE(s.window().isVisible());

    // Silent voices hold negative slots: nothing to ask.
    s.h.engine->sampler = SamplerState();
    EXPECT_TRUE(s.shell->requestQuit());
    EXPECT_EQ(prompter.asked.size(), 1u);
}

TEST(ShellQuit, BeforeTheContentShowsAQuitAsksNothing) {
    HeldPrompter prompter;
    ShellHarness s(&prompter);
    DeckSnapshot playing;
    playing.loaded = playing.playing = true;
    s.h.engine->snapshots[1] = playing;
    EXPECT_TRUE(s.shell->requestQuit());
    EXPECT_TRUE(prompter.asked.empty());
}

// A pending library save and a cue edit; both must reach the disk when the application quits.
void pendingWork(ShellHarness& s, const std::filesystem::path& file) {
    s.model().load(trackAt(file), 1);
    s.settle();
    s.h.clock.advance(0.6);  // cue saving arms a moment after the load
    ASSERT_TRUE(s.model().cueSaveArmed(1));
    DeckSnapshot cued;
    cued.loaded = true;
    cued.duration = 8;
    cued.hotCues[0] = 1.5;
    s.h.engine->snapshots[1] = cued;
    LibraryStore store = s.model().library().store();
    store.tagList.push_back("warm-up");
    s.model().library().setStore(store);
    ASSERT_TRUE(s.model().library().savePending());
    ASSERT_FALSE(std::filesystem::exists(s.model().library().folder() / LibraryStoreFile::fileName));
}

void expectOnDisk(ShellHarness& s, const std::filesystem::path& file) {
    EXPECT_TRUE(std::filesystem::exists(s.model().library().folder() / LibraryStoreFile::fileName));
    const auto cues = CueStore(s.model().dirs().cues).load(file);
    ASSERT_TRUE(cues);
    ASSERT_EQ(cues->hotCues.size(), 1u);
    EXPECT_DOUBLE_EQ(cues->hotCues[0].seconds, 1.5);
    EXPECT_TRUE(s.shell->delegate().terminated());
}

TEST(ShellQuit, QuittingWritesThePendingLibrarySaveAndCueEdits) {
    ShellHarness s;
    const auto file = s.h.addTrack("Pending.wav");
    s.show();
    pendingWork(s, file);
    EXPECT_TRUE(s.shell->requestQuit());  // nothing plays: no question
    s.shell->terminate();                 // the application's about-to-quit
    expectOnDisk(s, file);
}

TEST(ShellQuit, ATerminationSignalQuitsTheSameOrderlyWay) {
    ShellHarness s;
    const auto file = s.h.addTrack("Signalled.wav");
    s.show();
    pendingWork(s, file);
    QuitSignals quitSignals([] { QApplication::quit(); });
    ASSERT_TRUE(quitSignals.installed());
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(10000, [] { QApplication::exit(1); });  // a safety net only
    EXPECT_EQ(QApplication::exec(), 0);
    expectOnDisk(s, file);
}

}  // namespace
}  // namespace shell_test
