// The related-tracks header above the track table, the related sub panel, the condition editor
// and the device export window, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QUrl>

#include "app/app_harness.h"
#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/export/device_export_window.h"
#include "app/shell/dialog_prompter.h"
#include "app/mixer_views/controls.h"
#include "app/shell/probes.h"
#include "app/browser/related_tracks.h"
#include "app/track_list/track_table.h"
#include "model/library/device_export_pending.h"
#include "model/model_harness.h"
#include "model/browser/track_context_menu.h"
#include "model/app/ui_text.h"

namespace sorvane {
namespace related_tracks_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

struct RelatedPanelFixture {
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPanel> panel;
    std::vector<fs::path> files;

    explicit RelatedPanelFixture(bool probes = false) {
        application();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        if (probes) LayoutCheck::setEnabledForTesting(true);
        model = &h.start();
        h.drain();
        LibraryStore store = model->library().store();
        std::vector<LibraryTrack> tracks;
        for (int i = 0; i < 4; ++i) {
            files.push_back(h.addTrack("r" + std::to_string(i) + ".wav", 2, 120 + i));
            StoredTrack s;
            s.id = "t" + std::to_string(i);
            s.path = files.back().string();
            s.inCollection = true;
            store.tracks[s.id] = s;
            LibraryTrack t = trackAt(files.back());
            t.tagTitle = "Track " + std::to_string(i);
            TrackAnalysis a;
            a.bpm = 124 + i % 2;
            a.key = MusicalKey(9, true);
            a.duration = 240;
            a.loudness = -9;
            t.analysis = a;
            tracks.push_back(t);
        }
        RelatedCondition c;
        c.id = "cond";
        c.name = "BPM & Key";
        c.criteria = RelatedCriterion::newConditionItems();
        store.relatedFolders = {{"folder", "Sets", std::nullopt}};
        store.relatedConditions = {c};
        model->library().setStore(store);
        model->setTracks(tracks);
        panel = std::make_unique<BrowserPanel>(*model, nullptr, BrowserPane::Seams{&h.clock, &builds});
        panel->resize(1200, 460);
        panel->show();
        settle();
    }
    ~RelatedPanelFixture() {
        panel.reset();
        LayoutCheck::setEnabledForTesting(std::nullopt);
        ProbeRegistry::shared().clear();
        ProbeHooks::shared().editRelated.clear();
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
        panel->refresh();
        h.events();
    }
    void load(int deck, const fs::path& file) {
        DeckDisplays d = model->decks();
        d[size_t(deck - 1)].track = trackAt(file);
        model->setDecks(d);
    }
};

TEST(RelatedTracksView, TheSubPanelsHeaderIsNeverCutAtTheDefaultWidth) {
    RelatedPanelFixture f;
    f.panel->resize(1360, 460);
    f.model->setSelection(f.files[0]);
    f.model->library().setPanelShown(LibraryController::Panel::relatedSub, true);
    f.settle();
    auto* sub = dynamic_cast<RelatedTrackList*>(f.panel->relatedPanel());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->isVisible());
    RelatedTracksHeader* header = sub->header();
    ASSERT_FALSE(header->referenceButtons().empty());
    EXPECT_LE(sub->width(), 420);
    EXPECT_GE(header->width(), header->minimumSizeHint().width());
    for (QToolButton* b : header->referenceButtons()) EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    for (QToolButton* b : {header->conditionButton(), header->targetButton(), header->matchingButton()})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}

TEST(RelatedTracksView, TheHeaderSitsAboveTheTrackTableWhileTheTableListsTheRelatedTracks) {
    RelatedPanelFixture f;
    RelatedTracksHeader* header = f.panel->relatedHeader();
    EXPECT_FALSE(header->isVisible());
    EXPECT_FALSE(f.model->relatedShown());

    f.model->setSelection(f.files[0]);
    f.model->setRelatedReference(RelatedReference::list());
    f.panel->mainPane().setSource(BrowserSource::related());
    f.settle();
    ASSERT_TRUE(header->isVisible());
    EXPECT_TRUE(f.model->relatedShown());
    // The table below lists the suggestions; the header does not cover it.
    TrackTable* table = f.panel->trackList();
    EXPECT_EQ(f.panel->mainPane().rows().size(), f.model->suggestions().size());
    EXPECT_FALSE(f.model->suggestions().empty());
    const QRect headerBox(header->mapTo(f.panel.get(), QPoint(0, 0)), header->size());
    const QRect tableBox(table->mapTo(f.panel.get(), QPoint(0, 0)), table->size());
    EXPECT_LE(headerBox.bottom(), tableBox.top());
    EXPECT_EQ(headerBox.left(), tableBox.left());
    EXPECT_GT(header->conditionButton()->width(), 0);

    // The labels follow the model at the refresh tick.
    EXPECT_EQ(header->conditionButton()->text(), ui("related.condition.none"));
    f.model->setRelatedConditionID(std::string("cond"));
    f.panel->refresh();
    EXPECT_EQ(header->conditionButton()->text(), QStringLiteral("BPM && Key"));  // drawn as "BPM & Key"
    EXPECT_EQ(header->targetButton()->text(), ui("related.target.collection"));

    // The reference buttons: list, master and the shown decks; pressing one marks it.
    const auto& refs = header->referenceButtons();
    ASSERT_GE(refs.size(), 3u);
    EXPECT_TRUE(refs[0]->isChecked());
    refs[1]->click();
    EXPECT_EQ(f.model->relatedReference(), RelatedReference::master());
    EXPECT_TRUE(refs[1]->isChecked());
    EXPECT_FALSE(refs[0]->isChecked());

    // The condition menu opens under its button with the model's items.
    QMenu* menu = header->openConditionMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_TRUE(texts.contains(ui("related.condition.new")));
    EXPECT_TRUE(texts.contains(ui("related.subpanel.show")));
    menu->close();

    f.panel->mainPane().setSource(BrowserSource::collection());
    f.settle();
    EXPECT_FALSE(header->isVisible());
    EXPECT_FALSE(f.model->relatedShown());
}

TEST(RelatedTracksView, MatchingButtonFollowsDecksOneAndTwo) {
    RelatedPanelFixture f;
    f.panel->mainPane().setSource(BrowserSource::related());
    f.settle();
    QToolButton* matching = f.panel->relatedHeader()->matchingButton();
    EXPECT_FALSE(matching->isEnabled());
    EXPECT_EQ(matching->toolTip(), ui("related.matching.needsDecks"));
    f.load(1, f.files[0]);
    f.load(2, f.files[0]);
    f.panel->refresh();
    EXPECT_FALSE(matching->isEnabled());
    EXPECT_EQ(matching->toolTip(), ui("related.matching.same"));
    f.load(2, f.files[1]);
    f.panel->refresh();
    ASSERT_TRUE(matching->isEnabled());
    matching->click();
    EXPECT_TRUE(f.model->library().isMatching(f.files[0], f.files[1]));
    EXPECT_TRUE(matching->isChecked());
    EXPECT_EQ(matching->toolTip(), ui("related.matching.registered"));
}

TEST(RelatedTracksView, TheSubPanelOpensFromTheToolbarLoadsWithoutPlayingAndClosesWithItsButton) {
    RelatedPanelFixture f(true);
    RelatedTrackList* sub = f.panel->relatedSub();
    SmallButton* toggle = f.panel->toolbar()->panelButton(LibraryController::Panel::relatedSub);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(ProbeRegistry::shared().probes().count(QStringLiteral("relatedSubButton")));

    f.model->setSelection(f.files[0]);
    f.model->setRelatedSubReference(RelatedReference::list());
    toggle->click();
    f.settle();
    ASSERT_TRUE(sub->isVisible());
    EXPECT_TRUE(f.model->relatedSubShown());
    // The panel's list is the model's second list, with a load button per row naming the free deck.
    const auto& list = f.model->subSuggestions();
    ASSERT_FALSE(list.empty());
    ASSERT_EQ(sub->rows()->topLevelItemCount(), int(list.size()));
    QToolButton* load = sub->loadButton(0);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->text(), ui("library.loadTo", {std::to_string(f.model->freeDeck())}));
    // A row drags out as its file.
    std::unique_ptr<QMimeData> mime(sub->rows()->model()->mimeData({sub->rows()->model()->index(0, 1)}));
    ASSERT_TRUE(mime);
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(fs::path(mime->urls()[0].toLocalFile().toStdString()), list[0].track.url);

    const fs::path wanted = list[0].track.url;
    load->click();
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].url, wanted);
    for (const auto& c : f.h.engine->sent) EXPECT_NE(c.kind, CommandKind::playPause);

    sub->header()->closeButton()->click();
    f.settle();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(f.model->relatedSubShown());
    EXPECT_FALSE(f.model->library().panelShown(LibraryController::Panel::relatedSub));
}

TEST(RelatedTracksView, TheSelfCheckReadsTheHeadersProbesAndOpensTheEditorThroughItsHook) {
    RelatedPanelFixture f(true);
    f.panel->mainPane().setSource(BrowserSource::related());
    f.model->setRelatedConditionID(std::string("cond"));
    f.settle();
    const auto& probes = ProbeRegistry::shared();
    EXPECT_EQ(probes.text(QStringLiteral("relatedCondition")), std::optional<QString>("BPM & Key"));
    EXPECT_EQ(probes.text(QStringLiteral("relatedConditionMenu")), std::optional<QString>("menu|Sets\nitem|BPM & Key"));
    EXPECT_EQ(probes.text(QStringLiteral("relatedMatching")), std::optional<QString>("disabled"));
    ASSERT_TRUE(ProbeHooks::shared().editRelated.count(false));
    ASSERT_TRUE(ProbeHooks::shared().editRelated.count(true));
    ProbeHooks::shared().editRelated[false](f.model->library().store().relatedConditions.front());
    EXPECT_EQ(f.h.prompter.conditionsAsked().size(), 1u);
}

TEST(RelatedConditionEditorView, ConfirmingNeedsACriterionAndAnUnlockedLibrary) {
    application();
    RelatedCondition c;
    c.id = "c";
    c.name = "Deep";
    c.criteria = {RelatedCriterion::bpm(4, false), RelatedCriterion::plain(RelatedCriterion::Kind::sameGenre)};
    RelatedConditionEditor editor(c, false);
    EXPECT_TRUE(editor.criterionBox(RelatedCriterion::Kind::bpm)->isChecked());
    EXPECT_TRUE(editor.criterionBox(RelatedCriterion::Kind::sameGenre)->isChecked());
    EXPECT_FALSE(editor.criterionBox(RelatedCriterion::Kind::key)->isChecked());
    EXPECT_EQ(editor.edited(), c);  // nothing touched, nothing changed
    EXPECT_TRUE(editor.okButton()->isEnabled());

    // Stored order is kept; a newly checked criterion follows.
    editor.criterionBox(RelatedCriterion::Kind::key)->setChecked(true);
    editor.criterionBox(RelatedCriterion::Kind::bpm)->setChecked(false);
    const auto kinds = [](const RelatedCondition& e) {
        std::vector<RelatedCriterion::Kind> out;
        for (const auto& k : e.criteria) out.push_back(k.kind);
        return out;
    };
    EXPECT_EQ(kinds(editor.edited()), (std::vector{RelatedCriterion::Kind::sameGenre, RelatedCriterion::Kind::key}));
    // Every criterion off: OK is disabled.
    editor.criterionBox(RelatedCriterion::Kind::key)->setChecked(false);
    editor.criterionBox(RelatedCriterion::Kind::sameGenre)->setChecked(false);
    EXPECT_FALSE(editor.okButton()->isEnabled());
    editor.okButton()->click();
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    // Turning a file format off gives the condition a format of its own.
    editor.formatBox(0)->setChecked(false);
    ASSERT_TRUE(editor.edited().fileFormat);
    EXPECT_FALSE(editor.edited().fileFormat->formats[0]);

    // Locked: shown, not changeable, not confirmable.
    RelatedConditionEditor locked(c, true);
    EXPECT_FALSE(locked.criterionBox(RelatedCriterion::Kind::bpm)->isEnabled());
    EXPECT_FALSE(locked.formatBox(0)->isEnabled());
    EXPECT_FALSE(locked.okButton()->isEnabled());
    EXPECT_TRUE(locked.cancelButton()->isEnabled());
}

TEST(DeviceExportWindowView, TheTrackMenuReplacesTheQueueAndOpensOneWindow) {
    ShellHarness s;
    s.show();
    AppModel& m = s.model();
    LibraryStore store;
    std::vector<fs::path> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(s.h.addTrack("x" + std::to_string(i) + ".wav", 1));
        StoredTrack t;
        t.id = "x" + std::to_string(i);
        t.path = files.back().string();
        t.inCollection = true;
        store.tracks[t.id] = t;
    }
    m.library().setStore(store);
    std::vector<LibraryTrack> tracks;
    for (const auto& f : files) tracks.push_back(trackAt(f));
    m.setTracks(tracks);
    QueueExecutor builds;
    BrowserPane pane(true, BrowserPane::Seams{&s.h.clock, &builds});
    pane.attach(&m);
    s.h.clock.advance(BrowserPane::debounceSeconds);
    while (builds.runOne()) {}
    s.settle();
    ASSERT_EQ(pane.rows().size(), 3u);
    DeviceExportPending::shared().setTracks({"/elsewhere/old.mp3"});

    auto exportRows = [&](std::set<std::string> ids) {
        const auto menu = TrackContextMenu::build(m, pane, ids);
        const MenuItem* item = MenuItem::find(menu, "deviceExport.exportTracks");
        ASSERT_NE(item, nullptr);
        item->run();
    };
    exportRows({pane.rows()[0].id, pane.rows()[2].id});
    DeviceExportWindow* window = s.shell->deviceExportWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), ui("deviceExport.window"));
    EXPECT_EQ(DeviceExportPending::shared().tracks(),
              (std::vector<fs::path>{pane.rows()[0].track().url, pane.rows()[2].track().url}));
    EXPECT_EQ(window->queue()->count(), 2);

    exportRows({pane.rows()[1].id});
    EXPECT_EQ(s.shell->deviceExportWindow(), window);
    EXPECT_EQ(window->queue()->count(), 1);
    DeviceExportPending::shared().setTracks({});
}

TEST(RelatedFolderNameView, TheNameSheetCannotConfirmBlanks) {
    application();
    QWidget window;
    DialogPrompter prompter(&window);
    TextPrompt prompt;
    prompt.title = "Folder";
    prompt.text = "Sets";
    prompt.needsText = true;
    std::optional<std::string> answered;
    prompter.askText(prompt, [&](bool ok, std::string text) {
        if (ok) answered = text;
    });
    QInputDialog* dialog = window.findChild<QInputDialog*>();
    ASSERT_NE(dialog, nullptr);
    QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    dialog->setTextValue("   ");
    EXPECT_FALSE(ok->isEnabled());
    dialog->setTextValue(" Closing ");
    EXPECT_TRUE(ok->isEnabled());
    ok->click();
    EXPECT_EQ(answered, std::optional<std::string>(" Closing "));
}

}  // namespace
}  // namespace related_tracks_test
}  // namespace sorvane
