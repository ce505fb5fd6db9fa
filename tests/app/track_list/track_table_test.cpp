#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QMouseEvent>
#include <QStyleFactory>

#include <atomic>

#include <QKeyEvent>
#include <QListWidget>

#include "app/shell/probes.h"
#include "app/track_list/artwork_cache.h"
#include "app/track_list/category_columns.h"
#include "app/track_list/sub_browser.h"
#include "app/track_list/artwork_loader.h"
#include "app/track_list/track_filter_bar.h"
#include "app/track_list/track_table.h"
#include "model/browser/browser_pane.h"
#include "model/browser/category_columns.h"
#include "model/library/library_controller.h"
#include "model/model_harness.h"
#include "app/own_application.h"
#include "model/browser/track_table.h"
#include "platform/defaults.h"
#include "platform/strings.h"

namespace sorvane {
namespace track_table_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

using App = OwnApplication;

QImage picture(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return img;
}

// A table over a main pane of four tracks, builds run by hand.
struct TableFixture {
    App app;
    Harness h;
    QueueExecutor builds;
    AppModel* model = nullptr;
    std::unique_ptr<BrowserPane> pane;
    std::unique_ptr<TrackTable> table;
    std::vector<fs::path> files;
    double now = 100;

    TableFixture() {
        model = &h.start();
        LibraryStore store;
        std::vector<LibraryTrack> tracks;
        for (int i = 0; i < 4; ++i) {
            files.push_back(h.addTrack("track" + std::to_string(i) + ".wav", 2, 120 + i));
            StoredTrack s;
            s.id = "t" + std::to_string(i);
            s.path = files.back().string();
            s.inCollection = true;
            store.tracks[s.id] = s;
            LibraryTrack t = trackAt(files.back());
            t.tagTitle = "Track " + std::to_string(i);
            tracks.push_back(t);
        }
        model->library().setStore(store);
        model->setTracks(tracks);
        pane = std::make_unique<BrowserPane>(true, BrowserPane::Seams{&h.clock, &builds});
        pane->attach(model);
        table = std::make_unique<TrackTable>(model, *pane);
        table->setClock([this] { return now; });
        table->resize(1000, 300);
        table->show();
        settle();
    }
    void settle() {
        h.clock.advance(BrowserPane::debounceSeconds);
        while (builds.runOne()) {}
        h.events();
    }
    int column(std::string_view id) const {
        for (size_t i = 0; i < TrackColumns::count; ++i)
            if (TrackColumns::all()[i].id == id) return int(i);
        return -1;
    }
    void key(QWidget* target, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        h.events();
    }
    void click(const QPoint& at, QEvent::Type type = QEvent::MouseButtonRelease) {
        for (auto t : {QEvent::MouseButtonPress, type}) {
            QMouseEvent e(t, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &e);
        }
    }
};


TEST(ArtworkCacheTest, KeepsThumbnailsWithinItsBytesAndRemembersFilesWithoutArt) {
    const int64_t thumbBytes = int64_t(ArtworkCache::thumbnailSide) * ArtworkCache::thumbnailSide * 4;
    ArtworkCache cache(thumbBytes * 3);
    // A full-size picture is never kept: only its thumbnail.
    cache.store("/a", picture(1200, 800));
    auto a = cache.find("/a");
    ASSERT_EQ(a.state, ArtworkCache::State::image);
    EXPECT_EQ(a.image.width(), ArtworkCache::thumbnailSide);
    EXPECT_LE(a.image.height(), ArtworkCache::thumbnailSide);

    cache.store("/none", std::nullopt);
    EXPECT_EQ(cache.find("/none").state, ArtworkCache::State::none);
    EXPECT_EQ(cache.find("/never").state, ArtworkCache::State::unknown);

    for (int i = 0; i < 20; ++i) {
        cache.store("/f" + std::to_string(i), picture(500, 500));
        cache.find("/a");  // kept in use, so it stays
        EXPECT_LE(cache.bytes(), cache.budget());
    }
    EXPECT_EQ(cache.find("/a").state, ArtworkCache::State::image);
    EXPECT_EQ(cache.find("/f19").state, ArtworkCache::State::image);
    EXPECT_EQ(cache.find("/f0").state, ArtworkCache::State::unknown);  // the least recently used went
    // Storing a file again replaces its entry rather than counting it twice.
    const int64_t before = cache.bytes();
    cache.store("/a", picture(1200, 800));
    EXPECT_EQ(cache.bytes(), before);
}

TEST(ArtworkCacheTest, TheLoaderReadsEachFileOnceOffTheMainThreadAndAResetOvertakesOldReads) {
    App app;
    std::atomic<int> reads{0};
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture(300, 300).save(&buffer, "PNG");
    }
    const std::string bytes(png.constData(), size_t(png.size()));
    ArtworkLoader loader([&](const fs::path& file) -> std::shared_ptr<const std::string> {
        ++reads;
        if (file == "/no-art.mp3") return nullptr;
        if (file == "/broken.mp3") return std::make_shared<const std::string>("not an image");
        return std::make_shared<const std::string>(bytes);
    });
    int loaded = 0;
    QObject::connect(&loader, &ArtworkLoader::loaded, [&] { ++loaded; });
    for (const char* f : {"/art.mp3", "/art.mp3", "/no-art.mp3", "/broken.mp3"})
        EXPECT_EQ(loader.request(f).state, ArtworkCache::State::unknown);
    loader.waitForReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads.load(), 3);
    EXPECT_EQ(loaded, 3);
    const auto art = loader.request("/art.mp3");
    ASSERT_EQ(art.state, ArtworkCache::State::image);
    EXPECT_EQ(art.image.width(), ArtworkCache::thumbnailSide);
    EXPECT_EQ(loader.request("/no-art.mp3").state, ArtworkCache::State::none);
    EXPECT_EQ(loader.request("/broken.mp3").state, ArtworkCache::State::none);
    EXPECT_EQ(reads.load(), 3);  // answered from the cache

    // A read started before a reset never stores its result.
    loader.request("/late.mp3");
    loader.reset();
    loader.waitForReads();
    QCoreApplication::processEvents();
    EXPECT_EQ(loader.cache().count(), 0u);
}

TEST(TrackTableTest, HeaderClicksAskThePaneToSortAndTheTableNeverSortsItself) {
    TableFixture f;
    QHeaderView* header = f.table->horizontalHeader();
    emit header->sectionClicked(f.column("bpm"));
    EXPECT_EQ(f.pane->query().sortColumn, LibraryColumn::bpm);
    EXPECT_TRUE(f.pane->query().ascending);
    emit header->sectionClicked(f.column("bpm"));
    EXPECT_FALSE(f.pane->query().ascending);
    EXPECT_EQ(header->sortIndicatorSection(), f.column("bpm"));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // Artwork cannot be sorted by: nothing changes.
    emit header->sectionClicked(f.column("artwork"));
    EXPECT_EQ(f.pane->query().sortColumn, LibraryColumn::bpm);
    // The position column: list order, reversed on the second click.
    emit header->sectionClicked(f.column("position"));
    EXPECT_FALSE(f.pane->query().sortColumn.has_value());
    EXPECT_FALSE(f.pane->reversed());
    emit header->sectionClicked(f.column("position"));
    EXPECT_TRUE(f.pane->reversed());
    f.settle();
    ASSERT_EQ(f.table->rows()->rowCount(), 4);
    // Rows stay in the pane's order: the model shows them as they are.
    EXPECT_EQ(f.table->rows()->index(0, f.column("position")).data().toString(), "4");
}

TEST(TrackTableTest, TheHeaderMenuShowsAndHidesColumnsAndTheLayoutIsKept) {
    TableFixture f;
    QMenu* menu = f.table->headerMenu();
    ASSERT_EQ(menu->actions().size(), qsizetype(TrackColumns::count));
    EXPECT_EQ(menu->actions()[f.column("title")]->text(), "Title");
    EXPECT_TRUE(menu->actions()[f.column("title")]->isChecked());
    EXPECT_FALSE(f.table->isColumnShown("tracknumber"));
    EXPECT_FALSE(f.table->isColumnShown("comment"));

    menu->actions()[f.column("comment")]->trigger();
    menu->actions()[f.column("album")]->trigger();
    EXPECT_TRUE(f.table->isColumnShown("comment"));
    EXPECT_FALSE(f.table->isColumnShown("album"));
    f.table->setColumnWidth(f.column("title"), 260);
    f.table->horizontalHeader()->moveSection(f.table->horizontalHeader()->visualIndex(f.column("bpm")), 1);

    const ColumnLayout saved = ColumnLayout::saved(Defaults::standard());
    EXPECT_EQ(saved.visibilityOf("comment"), ColumnLayout::Visibility::visible);
    EXPECT_EQ(saved.visibilityOf("album"), ColumnLayout::Visibility::hidden);
    EXPECT_EQ(saved.widths.at("title"), 260);
    EXPECT_EQ(ColumnLayout::hiddenColumnIDs(saved), (std::set<std::string>{"album", "tracknumber"}));

    // Another main table starts from the kept layout.
    TrackTable again(f.model, *f.pane);
    EXPECT_TRUE(again.isColumnShown("comment"));
    EXPECT_FALSE(again.isColumnShown("album"));
    EXPECT_EQ(again.columnWidth(f.column("title")), 260);
    EXPECT_EQ(again.horizontalHeader()->logicalIndex(1), f.column("bpm"));
}

TEST(TrackTableTest, StarsSetAndClearTheRatingAndActivationLoadsOncePerInterval) {
    TableFixture f;
    const int rating = f.column("rating");
    const QRect cell = f.table->visualRect(f.table->rows()->index(0, rating));
    auto starX = [&](int star) { return cell.left() + 4 + (star - 1) * 12 + 6; };
    auto ratingOf0 = [&] { return f.pane->rows()[0].record().rating; };

    f.click({starX(3), cell.center().y()});
    f.settle();
    EXPECT_EQ(ratingOf0(), 3);
    f.click({starX(3), cell.center().y()});  // tapping the current rating clears it
    f.settle();
    EXPECT_EQ(ratingOf0(), 0);
    f.click({starX(5), cell.center().y()});
    f.settle();
    EXPECT_EQ(ratingOf0(), 5);

    const QString id = QString::fromStdString(f.pane->rows()[1].id);
    emit f.table->rowActivated(id);
    emit f.table->rowActivated(id);  // within the double-click interval
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].url, f.pane->rows()[1].track().url);
    f.now += 5;
    emit f.table->rowActivated(QStringLiteral("no such row"));
    f.h.drain();
    EXPECT_EQ(f.h.engine->loads.size(), 1u);
}

TEST(TrackFilterBarTest, ControlsWriteThePaneFilterAndTheTempoFieldIsKeptInRange) {
    TableFixture f;
    TrackFilterBar bar(f.model, *f.pane);
    bar.bpmCheck()->setChecked(true);
    EXPECT_TRUE(f.pane->query().trackFilter.bpmOn);
    struct Case {
        const char* typed;
        double bpm;
        const char* shown;
    } cases[] = {{"127.996", 128.0, "128"}, {"124.254", 124.25, "124.25"}, {"5000", 999.0, "999"},
                 {"-3", 0.0, "0"},         {"fast", 0.0, "0"}};
    for (const auto& c : cases) {
        bar.bpmField()->setText(QString::fromLatin1(c.typed));
        bar.commitBpm();
        EXPECT_DOUBLE_EQ(f.pane->query().trackFilter.bpm, c.bpm) << c.typed;
        EXPECT_EQ(bar.bpmField()->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    bar.rangeStepper()->setValue(9);  // the stepper stops at 6
    EXPECT_DOUBLE_EQ(f.pane->query().trackFilter.bpmRangePercent, 6.0);

    // A rating button switches the rating part on and toggles its number.
    bar.ratingButtons()[3]->click();
    EXPECT_TRUE(f.pane->query().trackFilter.ratingOn);
    EXPECT_EQ(f.pane->query().trackFilter.ratings, (std::set<int64_t>{3}));
    bar.ratingButtons()[3]->click();
    EXPECT_TRUE(f.pane->query().trackFilter.ratings.empty());
    bar.colorDots()[2]->click();
    EXPECT_EQ(f.pane->query().trackFilter.colors, (std::set<int64_t>{3}));

    // Reset gives a fresh filter and leaves the search alone.
    BrowserQuery q = f.pane->query();
    q.search.text = "deep";
    f.pane->setQuery(q);
    bar.resetButton()->click();
    EXPECT_EQ(f.pane->query().trackFilter, TrackFilter());
    EXPECT_EQ(f.pane->query().search.text, "deep");
    EXPECT_FALSE(bar.bpmCheck()->isChecked());
    EXPECT_EQ(bar.bpmField()->text(), "128");
}

TEST(TrackTableTest, ADoubleClickOnARowLoadsItOnTheFreeDeckWithoutPlaying) {
    TableFixture f;
    const QPoint at = f.table->visualRect(f.table->rows()->index(2, f.column("title"))).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                      QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), f.table->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.table->viewport(), &e);
    }
    f.h.drain();
    ASSERT_EQ(f.h.engine->loads.size(), 1u);
    EXPECT_EQ(f.h.engine->loads[0].url, f.pane->rows()[2].track().url);
    EXPECT_EQ(f.h.engine->loads[0].deck, 1);
    EXPECT_EQ(f.h.engine->count(CommandKind::playPause, 1), 0u);
    EXPECT_EQ(f.pane->selection(), (std::set<std::string>{f.pane->rows()[2].id}));
    EXPECT_FALSE(f.pane->editingCell());
}

TEST(TrackTableTest, EachKindOfListKeepsItsOwnLayoutAndTheSubBrowserItsOwnKeys) {
    TableFixture f;
    EXPECT_EQ(f.table->columnSet(), ListColumnSet::collection);
    EXPECT_TRUE(f.table->isColumnShown("artwork"));  // the collection's default shows artwork
    f.table->setColumnShown("genre", false);

    // A plain playlist: its own (default) layout; the collection's stays as it was left.
    const std::string id = f.model->library().newNode(PlaylistNode::Kind::playlist, std::nullopt, "Set", std::nullopt);
    f.pane->setSource(BrowserSource::playlist(id));
    EXPECT_EQ(f.table->columnSet(), ListColumnSet::ordered);
    EXPECT_EQ(f.table->layout(), TrackList::defaultColumns(ListColumnSet::ordered, true));
    EXPECT_TRUE(f.table->isColumnShown("genre"));
    f.pane->setSource(BrowserSource::collection());
    EXPECT_FALSE(f.table->isColumnShown("genre"));

    // The sub-browser: hiding a column on a playlist writes only its own key.
    BrowserPane sub(false, BrowserPane::Seams{&f.h.clock, &f.builds});
    sub.attach(f.model);
    sub.setSource(BrowserSource::playlist(id));
    TrackTable subTable(f.model, sub);
    EXPECT_FALSE(subTable.isColumnShown("preview"));
    const auto mainOrdered = Defaults::standard().dataValue("browser.columns.ordered");
    const auto single = Defaults::standard().dataValue("browser.columns");
    subTable.setColumnShown("album", false);
    EXPECT_EQ(TrackList::columns(Defaults::standard(), ListColumnSet::ordered, false).visibilityOf("album"),
              ColumnLayout::Visibility::hidden);
    EXPECT_EQ(Defaults::standard().dataValue("browser.columns.ordered"), mainOrdered);
    EXPECT_EQ(Defaults::standard().dataValue("browser.columns"), single);
}

TEST(TrackTableTest, CellsEditInPlaceForTheOnlySelectedRow) {
    TableFixture f;
    const BrowserRow row = f.pane->rows()[1];
    f.pane->setSelection({row.id});
    f.table->requestEdit(row.id, "artist");
    EXPECT_EQ(f.pane->editingCell(), (InlineCellID{row.id, LibraryColumn::artist}));
    auto* field = qobject_cast<QLineEdit*>(f.table->editor());
    ASSERT_NE(field, nullptr);
    field->setText("Kaito Mori");
    f.key(field, Qt::Key_Return);
    EXPECT_FALSE(f.pane->editingCell());
    f.h.drain();
    f.settle();
    EXPECT_EQ(f.table->editor(), nullptr);
    const auto it = std::find_if(f.pane->rows().begin(), f.pane->rows().end(),
                                 [&](const BrowserRow& r) { return r.id == row.id; });
    ASSERT_NE(it, f.pane->rows().end());
    EXPECT_EQ(it->record().artist, "Kaito Mori");

    // Escape closes the editor and changes nothing.
    f.table->requestEdit(row.id, "album");
    field = qobject_cast<QLineEdit*>(f.table->editor());
    ASSERT_NE(field, nullptr);
    field->setText("Never");
    f.key(field, Qt::Key_Escape);
    EXPECT_FALSE(f.pane->editingCell());
    f.settle();
    EXPECT_NE(f.pane->rows()[1].record().album, "Never");

    // A load by mouse ends editing.
    f.table->requestEdit(row.id, "genre");
    ASSERT_TRUE(f.pane->editingCell());
    emit f.table->rowActivated(QString::fromStdString(row.id));
    EXPECT_FALSE(f.pane->editingCell());
    EXPECT_EQ(f.table->editor(), nullptr);

    // Under library protection: the notice and no editor.
    f.now += 5;
    Defaults::standard().set("LibraryProtection", true);
    f.table->requestEdit(row.id, "artist");
    EXPECT_FALSE(f.pane->editingCell());
    ASSERT_TRUE(f.model->notice());
    EXPECT_EQ(f.model->notice()->toStdString(), L("r21bb.protected.edit"));
    Defaults::standard().set("LibraryProtection", false);

    // A history list is never edited.
    f.pane->setSource(BrowserSource::history("2026-12-01"));
    const std::string before = f.pane->editTrace();
    f.table->requestEdit(row.id, "artist");
    EXPECT_FALSE(f.pane->editingCell());
    EXPECT_EQ(f.pane->editTrace(), before);
}

TEST(CategoryColumnsTest, RowsChooseTheirFieldAndTheAllRowClearsIt) {
    TableFixture f;
    std::vector<LibraryTrack> tracks = f.model->tracks();
    for (size_t i = 0; i < tracks.size(); ++i) tracks[i].genre = i % 2 ? "House" : "Techno";
    f.model->setTracks(tracks);
    QueueExecutor gather;
    CategoryColumns columns(f.model, *f.pane, &gather);
    while (gather.runOne()) {}
    f.h.events();
    QListWidget* genres = columns.list(0);
    ASSERT_EQ(genres->count(), 3);
    EXPECT_EQ(genres->item(0)->text().toStdString(), L("category.all", {L("library.col.genre"), int64_t(2)}));
    EXPECT_TRUE(genres->item(0)->isSelected());
    genres->setCurrentRow(2);
    EXPECT_EQ(f.pane->query().category.genre, "Techno");
    f.settle();
    EXPECT_EQ(f.pane->rows().size(), 2u);
    genres->setCurrentRow(0);
    EXPECT_FALSE(f.pane->query().category.genre);
}

TEST(SubBrowserTest, TheMenuSwitchesTheSubPaneAndTheProbesShowTheTitle) {
    TableFixture f;
    LayoutCheck::setEnabledForTesting(true);
    const std::string id = f.model->library().newNode(PlaylistNode::Kind::playlist, std::nullopt, "Warm Up", std::nullopt);
    BrowserPane sub(false, BrowserPane::Seams{&f.h.clock, &f.builds});
    sub.attach(f.model);
    f.model->library().setPanelShown(LibraryController::Panel::sub, true);
    {
        SubBrowser view(*f.model, sub);
        EXPECT_EQ(view.title().toStdString(), L("browser.collection", {int64_t(4)}));
        EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("subTitle")), view.title());
        EXPECT_TRUE(ProbeRegistry::shared().text(QStringLiteral("subBrowser")).has_value());

        QMenu* menu = view.sourceMenu()->menu();
        emit menu->aboutToShow();
        QAction* warmUp = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "Warm Up") warmUp = a;
        ASSERT_NE(warmUp, nullptr);
        warmUp->trigger();
        EXPECT_EQ(sub.source(), BrowserSource::playlist(id));
        EXPECT_EQ(ProbeRegistry::shared().text(QStringLiteral("subTitle")), QStringLiteral("Warm Up"));
        EXPECT_EQ(f.pane->source(), BrowserSource::collection());  // the main pane stays

        view.closeButton()->click();
        EXPECT_FALSE(f.model->library().panelShown(LibraryController::Panel::sub));
    }
    ProbeRegistry::shared().clear();
    LayoutCheck::setEnabledForTesting(std::nullopt);
}

}  // namespace
}  // namespace track_table_test
}  // namespace sorvane
