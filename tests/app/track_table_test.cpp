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

#include "app/track_list/artwork_cache.h"
#include "app/track_list/artwork_loader.h"
#include "app/track_list/track_filter_bar.h"
#include "app/track_list/track_table.h"
#include "model/browser_pane.h"
#include "model/model_harness.h"
#include "platform/defaults.h"

namespace sorvane {
namespace track_table_test {
namespace {

using namespace sorvane::test;
namespace fs = std::filesystem;

struct App {
    int argc = 1;
    char name[16] = "app_tests";
    char* argv[2] = {name, nullptr};
    QApplication app{argc, argv};
    App() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
};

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
    void click(const QPoint& at, QEvent::Type type = QEvent::MouseButtonRelease) {
        for (auto t : {QEvent::MouseButtonPress, type}) {
            QMouseEvent e(t, QPointF(at), table->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &e);
        }
    }
};

}  // namespace
}  // namespace track_table_test

using namespace track_table_test;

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
    cache.store("/a", picture(600, 600));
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

}  // namespace sorvane
