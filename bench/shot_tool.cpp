// sorvane-shot OUTDIR [--size WxH] [--first-start]: runs the real application offscreen on a
// temporary profile (its own home, settings and music folder, so no real settings or library are
// touched), imports a few generated tracks, loads and plays them, and writes one PNG per deck
// layout, per open menu and for the quit question into OUTDIR. With --first-start the home is
// empty (no music folder, no library) and it writes the window as a new user first sees it, and
// the global bar enlarged, then ends.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QScrollBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/preferences/preferences_window.h"
#include "app/shell/app_menus.h"
#include "app/library_panels/playlist_palette.h"
#include "app/browser/browser_panel.h"
#include "app/browser/browser_widgets.h"
#include "app/track_list/artwork_loader.h"
#include "app/track_list/category_columns.h"
#include "app/track_list/track_table.h"
#include "app/shell/app_shell.h"
#include "app/shell/content_view.h"
#include "app/shell/fonts.h"
#include "app/shell/global_bar.h"
#include "app/shell/main_window.h"
#include "app/export/device_export_window.h"
#include "app/automix_views/automix_window.h"
#include "model/library/device_export_pending.h"
#include "app/pad_views/pads_panel.h"
#include "app/pad_views/pad_widgets.h"
#include "app/fx_views/color_fx_controls.h"
#include "app/fx_views/effect_panel.h"
#include "app/fx_views/effect_preferences.h"
#include "app/fx_views/fx_widgets.h"
#include "app/fx_views/merge_fx_views.h"
#include "app/fx_views/slide_fx_panel.h"
#include "app/video_views/video_panel.h"
#include "model/features/video_lighting_hub.h"
#include "model/features/effects_parity.h"
#include "app/browser/related_tracks.h"
#include "app/browser/relocate_folders_sheet.h"
#include "app/browser/smart_playlist_dialog.h"
#include "app/browser/track_list_gestures.h"
#include "audio/engine/engine_command.h"
#include "library/interchange/crateline_xml_export.h"
#include "model/app/app_model.h"
#include "model/library/device_export_pending.h"
#include "model/browser/browser_pane.h"
#include "model/browser/category_columns.h"
#include "model/library/library_controller.h"
#include "model/browser/smart_editor_sheet.h"
#include "model/browser/track_context_menu.h"
#include "model/app/ui_text.h"
#include "model/browser/track_columns.h"
#include "support/synth.h"

namespace {

using namespace sorvane;

// Runs the event loop until `done` holds or the time runs out.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

void settle(int ms) {
    waitFor([] { return false; }, ms);
}

void writeTracks(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const double rate = 44100;
    struct Spec {
        const char* name;
        double bpm;
        int tonic;
        bool minor;
    } specs[] = {{"Northern Lights - Deep Current.wav", 124, 9, true},
                 {"Kaito Mori - Harbour Lines.wav", 128, 0, false},
                 {"Ines Vale - Night Ferry.wav", 122, 2, true},
                 {"Rue Kestrel - Second Wind.wav", 126, 7, false}};
    for (const Spec& s : specs) {
        test::ClickOptions click;
        click.bpm = s.bpm;
        click.seconds = 40;
        click.rate = rate;
        std::vector<float> audio = test::clickTrack(click);
        test::mixInto(audio, test::progression(s.tonic, s.minor, 40, rate), 0.6);
        test::writeWav(folder / s.name, test::toStereo(audio, rate));
    }
}

bool save(const QImage& image, const QString& dir, const char* name) {
    const QString path = QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
    return ok;
}

// The pads panels in the window (a plain widget class: found by its type, not by meta-object).
std::vector<PadsPanel*> padsPanels(MainWindow& w) {
    std::vector<PadsPanel*> out;
    for (QWidget* c : w.findChildren<QWidget*>())
        if (auto* p = dynamic_cast<PadsPanel*>(c)) out.push_back(p);
    return out;
}

// Deck 1's pads panel, enlarged twice so its texts can be read.
QImage grabPads(MainWindow& w, int deck) {
    settle(150);
    w.refresh();
    settle(100);
    for (PadsPanel* p : padsPanels(w))
        if (p->deck() == deck && p->isVisible()) {
            const QImage image = w.grab(QRect(p->mapTo(&w, QPoint(0, 0)), p->size())).toImage();
            return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    return {};
}

// Every pads panel on screen shows its memory cue list (a panel may go while others change).
void showMemoryLists(MainWindow& w) {
    std::vector<QPointer<PadsPanel>> panels;
    for (PadsPanel* p : padsPanels(w)) panels.emplace_back(p);
    for (const auto& p : panels)
        if (p) p->showMemory(true);
}

QImage grabWindow(MainWindow& w) {
    settle(250);
    w.refresh();
    settle(100);
    return w.grab().toImage();
}

// The window with an open menu drawn over it where the menu stands.
QImage withPopup(MainWindow& w, QMenu& menu, QPoint at) {
    menu.popup(w.mapToGlobal(at));
    settle(200);
    QImage image = w.grab().toImage();
    QPainter p(&image);
    p.drawPixmap(w.mapFromGlobal(menu.pos()), menu.grab());
    // An open submenu (the vinyl mode) is drawn too.
    for (QAction* a : menu.actions())
        if (a->menu() && a->menu()->isVisible()) p.drawPixmap(w.mapFromGlobal(a->menu()->pos()), a->menu()->grab());
    p.end();
    menu.hide();
    return image;
}

// The window dimmed, with a sheet drawn over it near the top, centred, as a window-modal dialog
// stands (the window manager's frame is not part of the grab; a thin line stands in for it).
QImage withSheet(MainWindow& w, QWidget& sheet) {
    settle(200);
    QImage image = w.grab().toImage();
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(0, 0, 0, 110));
    const QPixmap dialog = sheet.grab();
    const QPoint at((image.width() - dialog.width()) / 2, 40);
    p.drawPixmap(at, dialog);
    p.setPen(QColor(255, 255, 255, 40));
    p.drawRect(QRect(at, dialog.size()).adjusted(0, 0, -1, -1));
    p.end();
    return image;
}

// A generated library of `count` tracks: tag texts, tempos, keys, ratings, colours, MyTags and,
// for every third track, a stored artwork picture. The files exist (empty) so none shows missing.
void makeLibrary(AppModel& model, const std::filesystem::path& folder, int count) {
    std::filesystem::create_directories(folder);
    static const char* artists[] = {"Northern Lights", "Kaito Mori", "Ines Vale", "Rue Kestrel", "Ada Brenner",
                                    "Lumen Drift", "Oskar Fjell", "Mara Quinn", "Teo Salas", "Yuna Hart"};
    static const char* words[] = {"Deep", "Current", "Harbour", "Lines", "Night", "Ferry", "Second", "Wind",
                                  "Amber", "Static", "Glass", "Motion", "Low", "Tide", "Signal", "Bloom"};
    static const char* genres[] = {"Deep House", "Techno", "Tech House", "Progressive", "Melodic Techno"};
    static const char* albums[] = {"Coastlines", "After Hours", "Parallel", "Night Shift", "Open Water"};
    // Four pictures in the artwork folder, shared by the tracks.
    std::vector<std::string> pictures;
    const QColor tints[] = {QColor(200, 90, 60), QColor(60, 140, 200), QColor(120, 190, 90), QColor(190, 150, 220)};
    for (int i = 0; i < 4; ++i) {
        QImage img(256, 256, QImage::Format_RGB32);
        QPainter p(&img);
        p.fillRect(img.rect(), tints[i].darker(180));
        p.setBrush(tints[i]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(128, 128), 90 - i * 12, 90 - i * 12);
        p.end();
        const auto file = folder / ("cover" + std::to_string(i) + ".png");
        img.save(QString::fromStdString(file.string()));
        if (auto name = model.library().storeArtwork(file)) pictures.push_back(*name);
    }
    LibraryStore store = model.library().store();
    std::vector<LibraryTrack> tracks = model.tracks();
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "track%04d.mp3", i);
        const auto file = folder / name;
        FILE* f = std::fopen(file.c_str(), "wb");
        if (f) std::fclose(f);
        LibraryTrack t;
        t.url = file;
        t.tagTitle = std::string(words[i % 16]) + " " + words[(i * 7 + 3) % 16] + (i % 5 == 0 ? " (Extended Mix)" : "");
        t.artist = artists[(i * 3) % 10];
        t.album = albums[i % 5];
        t.genre = genres[(i / 3) % 5];
        const double bpm = 118 + (i * 37 % 140) / 10.0;
        t.analysis = TrackAnalysis::make(180 + (i * 53 % 240), bpm, 0.1, 0.1, MusicalKey{i * 5 % 12, i % 3 != 0}, -9);
        // A made-up waveform for the preview column: loud and quiet stretches with a break.
        Waveform w;
        w.pointsPerSecond = 1;
        const int points = int(t.analysis->duration);
        for (int k = 0; k < points; ++k) {
            const bool breakdown = k > points / 2 && k < points / 2 + 24;
            const int level = breakdown ? 40 + (k * 13 + i) % 30 : 150 + (k * 37 + i * 11) % 100;
            w.low.push_back(uint8_t(level));
            w.mid.push_back(uint8_t(level / 2));
            w.high.push_back(uint8_t(level / 3));
        }
        t.analysis->waveform = std::move(w);
        tracks.push_back(t);
        StoredTrack s;
        s.id = "gen" + std::to_string(i);
        s.path = file.string();
        s.inCollection = true;
        s.added = 780000000.0 + i * 86400.0;
        s.edit.rating = (i * 7) % 6;
        if (i % 4 == 1) s.edit.color = 1 + (i / 4) % 8;
        if (i % 3 == 0 && !pictures.empty()) s.edit.artwork = pictures[size_t(i / 3) % pictures.size()];
        s.playCount = i % 9;
        store.tracks[s.id] = s;
    }
    // A folder of playlists and a history day for the sidebar.
    PlaylistNode sets("Sets", PlaylistNode::Kind::folder, {}, std::nullopt, "shot-sets");
    sets.children->push_back(PlaylistNode("Warm-up", PlaylistNode::Kind::playlist, {"gen3", "gen10", "gen17", "gen24", "gen31"},
                                          std::nullopt, "shot-warm"));
    sets.children->push_back(PlaylistNode("Peak Time", PlaylistNode::Kind::playlist, {"gen5", "gen6", "gen7"},
                                          std::nullopt, "shot-peak"));
    store.playlists.push_back(sets);
    store.playlists.push_back(PlaylistNode("Closing", PlaylistNode::Kind::playlist, {"gen40", "gen41"}, std::nullopt, "shot-close"));
    model.library().setStore(store);
    model.setTracks(tracks);
}


// A view of the window enlarged 1.5 times so its texts can be read.
QImage grabPart(MainWindow& w, QWidget* view) {
    const QPointer<QWidget> part(view);  // a refresh may make the view anew
    settle(200);
    w.refresh();
    settle(100);
    if (!part || !part->isVisible()) return {};
    const QImage image = w.grab(QRect(part->mapTo(&w, QPoint(0, 0)), part->size())).toImage();
    return image.scaled(image.size() * 3 / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// A pop-over or other top-level view on its own.
QImage grabAlone(QWidget* w) {
    settle(200);
    if (!w) return {};
    const QImage image = w->grab().toImage();
    return image.scaled(image.size() * 3 / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

template <class T>
T* findView(QWidget& root) {
    for (QWidget* c : root.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

// The effect views: the panel with both units in multi mode, the colour strip in multi mode,
// the MERGE FX rows and settings, a parameter pop-over, the PAD FX editor, the SLIDE FX panel
// and the effect preference sections.
bool effectShots(MainWindow& window, AppModel& model, const QString& out) {
    bool ok = true;
    EnginePort& engine = model.engine();
    EffectsParityModel& fx = model.fxParity();
    model.setFxPanelShown(true);
    engine.send(EngineCommand::fx(1, FxControl::select(int(BeatEffect::echo))));
    engine.send(EngineCommand::fx(1, FxControl::setOn(true)));
    engine.send(EngineCommand::fxMode(1, true));
    engine.send(EngineCommand::fxMode(2, true));
    fx.colorMode(true);
    fx.setMergeEnabled(true);
    waitFor([&] { return model.fxFeed().fx()[1].multi && fx.color().multi; }, 3000);
    ok &= save(grabWindow(window), out, "fx-panel-window");
    auto* panel = findView<EffectPanel>(window);
    ok &= save(grabPart(window, panel), out, "fx-panel-multi");
    ok &= panel && save(grabPart(window, panel->colorStrip()), out, "fx-colour-strip-multi");
    ok &= panel && save(grabPart(window, panel->mergeRows()), out, "fx-merge-rows");
    if (panel) {
        panel->mergeRows()->toggleSettings();
        QWidget* settings = panel->mergeRows()->settingsView();
        ok &= save(grabAlone(settings ? settings->window() : nullptr), out, "fx-merge-settings");
        panel->mergeRows()->toggleSettings();
    }
    // Single mode with a unit's parameter pop-over.
    engine.send(EngineCommand::fxMode(2, false));
    engine.send(EngineCommand::fx(2, FxControl::select(int(BeatEffect::reverb))));
    fx.colorMode(false);
    waitFor([&] { return !model.fxFeed().fx()[1].multi && !fx.color().multi; }, 3000);
    settle(200);
    window.refresh();
    settle(200);
    panel = findView<EffectPanel>(window);
    if (panel) {
        ok &= save(grabPart(window, panel), out, "fx-panel-single");
        BeatFxParamButton* params = panel->colorStrip()->paramButton(2);
        params->toggle();
        ok &= save(grabAlone(params->row() ? params->row()->window() : nullptr), out, "fx-param-popover");
        params->toggle();
    }
    // The PAD FX editor opened from a pad in the edit mode.
    model.setPadMode("PadFx1", 1);
    settle(200);
    window.refresh();
    fx.setPadFxEditing(true);
    settle(100);
    for (QWidget* c : window.findChildren<QWidget*>()) {
        auto* pad = dynamic_cast<PadFxPadView*>(c);
        if (!pad || !pad->isVisible() || pad->slot() != 1) continue;
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(5, 5), pad->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(pad, &e);
        }
        ok &= save(grabAlone(pad->editor() ? pad->editor()->window() : nullptr), out, "fx-pad-editor");
        pad->closeEditor();
        break;
    }
    fx.setPadFxEditing(false);
    model.setPadMode("HotCue", 1);
    model.setFxPanelShown(false);
    // The SLIDE FX panel with a lit effect touched on unit 1.
    model.setSlideFxShown(true);
    engine.send(EngineCommand::slideFx(1, SlideFxControl::button(1)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::slider(0.6f)));
    engine.send(EngineCommand::slideFx(1, SlideFxControl::touch(true)));
    engine.send(EngineCommand::slideFx(2, SlideFxControl::layer(true)));
    waitFor([&] { return model.fxFeed().slide()[0].touching; }, 3000);
    ok &= save(grabWindow(window), out, "fx-slide-window");
    ok &= save(grabPart(window, findView<SlideFxPanel>(window)), out, "fx-slide-panel");
    engine.send(EngineCommand::slideFx(1, SlideFxControl::touch(false)));
    model.setSlideFxShown(false);
    // The video panel's TOUCH FX: deck 1 on and touched, the master held, the settings open.
    {
        VideoLightingHub& hub = model.lighting();
        hub.showVideo();
        hub.touchFxOn(TouchFxTarget::deck1, true, false);
        hub.touchFxDown(TouchFxTarget::deck1, 0.3, 0.6);
        hub.touchFxOn(TouchFxTarget::master, true, false);
        hub.touchFxHold(TouchFxTarget::master, true, false);
        hub.touchFxDown(TouchFxTarget::master, 0.8, 0.2);
        window.refresh();
        settle(200);
        ok &= save(grabPart(window, findView<VideoPanel>(window)), out, "fx-touch-pads");
        hub.setTouchFxSettingsOpen(true);
        window.refresh();
        settle(200);
        ok &= save(grabWindow(window), out, "fx-touch-window");
        ok &= save(grabPart(window, findView<VideoPanel>(window)), out, "fx-touch-settings");
        hub.touchFxHold(TouchFxTarget::master, false, false);
        hub.touchFxUp(TouchFxTarget::deck1);
        hub.setTouchFxSettingsOpen(false);
        hub.hideVideo();
        window.refresh();
        settle(100);
    }
    // The preference sections as the preferences window will hold them.
    {
        EffectPreferenceSections prefs(model);
        prefs.resize(560, prefs.sizeHint().height());
        prefs.show();
        ok &= save(grabAlone(&prefs), out, "fx-preferences");
    }
    fx.setMergeEnabled(false);
    grabWindow(window);
    return ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvane-shot OUTDIR [--size WxH] [--first-start]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    int width = MainWindow::kMinimumWidth, height = MainWindow::kMinimumHeight;
    bool firstStart = false;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--first-start") firstStart = true;
        if (std::string(argv[i]) == "--size" &&
            (i + 1 >= argc || std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2)) {
            std::fprintf(stderr, "--size takes WxH\n");
            return 2;
        }
    }

    // The isolated profile: a temporary home with its own settings, data and music folders, a
    // fixed scale and no self-check or store redirections from outside.
    QTemporaryDir profile;
    if (!profile.isValid()) return 1;
    const std::string home = profile.path().toStdString();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    for (const char* v : {"SORVANE_LIBRARY_STORE", "SORVANE_ANALYSIS_CACHE", "SORVANE_CUE_STORE", "SORVANE_TRACK_EDITS",
                          "SV_LAYOUT_CHECK", "SV_LAYOUT_ONLY", "SV_PERF_DEMO", "XDG_MUSIC_DIR"})
        unsetenv(v);
    if (!firstStart) writeTracks(std::filesystem::path(home) / "Music");
    QDir().mkpath(out);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    loadBundledFonts();
    AppShell shell({});
    MainWindow& window = shell.window();
    window.resize(width, height);
    window.show();
    AppModel& model = shell.model();

    if (firstStart) {
        // A new user's first look: the scan of a music folder that is not there, then the window.
        if (!waitFor([&] { return !model.scanning(); }, 30000)) std::fprintf(stderr, "the scan did not end\n");
        const QImage image = grabWindow(window);
        bool ok = save(image, out, "first-start");
        GlobalBar& bar = *window.content()->globalBar();
        const QImage strip = window.grab(QRect(bar.mapTo(&window, QPoint(0, 0)), bar.size())).toImage();
        ok = save(strip.scaled(strip.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), out,
                  "global-bar-no-output") && ok;
        std::printf("notice: %s\n", model.notice().value_or(QString()).toUtf8().constData());
        std::printf("audio: %s\n", model.audioStatus().toUtf8().constData());
        return ok ? 0 : 1;
    }

    // The folder scan finds the generated tracks; two decks load and play.
    if (!waitFor([&] { return model.tracks().size() >= 4; }, 30000)) {
        std::fprintf(stderr, "the library scan found no tracks\n");
        return 1;
    }
    for (int d = 1; d <= 4; ++d) model.load(model.tracks()[size_t(d - 1)], d, d <= 2);
    auto ready = [&] {
        for (int d = 1; d <= 4; ++d) {
            const auto& s = model.feed().decks()[size_t(d - 1)].snapshot;
            if (!s || !s->loaded || !model.feed().decks()[size_t(d - 1)].track ||
                !model.feed().decks()[size_t(d - 1)].track->analysis)
                return false;
        }
        return true;
    };
    if (!waitFor(ready, 90000)) std::fprintf(stderr, "not every deck loaded in time\n");
    // Cue marks to show: two hot cues and a memory cue on every deck, a hot loop and a playing
    // loop on deck 1, then each deck stands a few seconds in (the playing ones go on from there).
    EnginePort& engine = model.engine();
    for (int d = 1; d <= 4; ++d) {
        auto hotCueAt = [&](double seconds, int slot) {
            engine.send(EngineCommand::deckDouble(CommandKind::seek, d, seconds));
            engine.send(EngineCommand::deckSlot(CommandKind::hotCue, d, slot, true));
            engine.send(EngineCommand::deckSlot(CommandKind::hotCue, d, slot, false));
        };
        hotCueAt(2.0 + 0.5 * d, 0);
        hotCueAt(7.0 + 0.5 * d, 1);
        engine.send(EngineCommand::deckDouble(CommandKind::seek, d, 11.0));
        engine.send(EngineCommand::deckOnly(CommandKind::setMemoryCue, d));
        engine.send(EngineCommand::deckDouble(CommandKind::seek, d, 8.0 + d));
    }
    engine.send(EngineCommand::deckRange(CommandKind::armLoop, 1, 8.5, 10.5));
    settle(1000);  // a second of play on the null device

    bool ok = true;
    const std::pair<DeckLayout, const char*> layouts[] = {
        {DeckLayout::twoHorizontal, "layout-two-horizontal"}, {DeckLayout::fourHorizontal, "layout-four-horizontal"},
        {DeckLayout::twoVertical, "layout-two-vertical"},     {DeckLayout::fourVertical, "layout-four-vertical"},
        {DeckLayout::browse, "layout-browse-four"},
    };
    for (const auto& [layout, name] : layouts) {
        model.layout().setLayout(layout);
        ok &= save(grabWindow(window), out, name);
    }
    model.layout().setLayout(DeckLayout::twoHorizontal);
    model.layout().setLayout(DeckLayout::browse);
    ok &= save(grabWindow(window), out, "layout-browse-two");
    model.layout().setLayout(DeckLayout::twoHorizontal);
    // The slower of the two playing decks follows the other through sync: its readouts show the
    // tempo it plays at (124 BPM synced to 128 reads +3.23 %).
    {
        const int follower = engine.snapshot(1).gridBPM < engine.snapshot(2).gridBPM ? 1 : 2;
        engine.send(EngineCommand::deckOnly(CommandKind::setMaster, 3 - follower));
        engine.send(EngineCommand::deckBool(CommandKind::setSync, follower, true));
        settle(600);
        ok &= save(grabWindow(window), out, "synced-deck");
        engine.send(EngineCommand::deckBool(CommandKind::setSync, follower, false));
        settle(200);
    }
    model.setNotice(QStringLiteral("Deck 2: the key can be reset only with MASTER TEMPO on."));
    model.setFxPanelShown(true);
    ok &= save(grabWindow(window), out, "notice-and-fx-panel");
    model.setNotice(std::nullopt);
    model.setFxPanelShown(false);
    grabWindow(window);
    ok &= effectShots(window, model, out);

    // The pads panel in each pad mode, and the memory cue list, on a deck with cues.
    {
        EnginePort& engine = model.engine();
        for (int d = 1; d <= 2; ++d) {
            engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, d, 0, 1.25));
            engine.send(EngineCommand::deckSlotRange(CommandKind::placeHotLoop, d, 1, 8.5, 10.44));
            engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, d, 2, 19.9));
            engine.send(EngineCommand::deckSlotDouble(CommandKind::placeHotCue, d, 4, 31.0));
            engine.send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, d, 0.5));
            engine.send(EngineCommand::deckRange(CommandKind::placeMemoryLoop, d, 12.25, 14.18));
            engine.send(EngineCommand::deckDouble(CommandKind::placeMemoryCue, d, 27.125));
        }
        waitFor([&] { return model.feed().decks()[0].snapshot && model.feed().decks()[0].snapshot->memoryCues.size() >= 3; },
                5000);
        model.setMemoryCueColor(1, 12.25, CueColor::palette()[3]);
        model.setHotCueColor(1, 2, CueColor::hotCuePicker()[9]);
        const char* modes[] = {"HotCue", "PadFx1", "PadFx2", "BeatJump", "BeatLoop", "KeyShift", "Keyboard",
                               "Slicer", "Sampler", "Stems", "User1"};
        for (const char* mode : modes) {
            for (int d = 1; d <= 2; ++d) model.setPadMode(mode, d);
            if (std::string(mode) == "Keyboard") {
                model.wave4().chooseKeyboardCue(2, 0);  // deck 2 plays keys, deck 1 still chooses
            }
            ok &= save(grabPads(window, 1), out, (std::string("pads-") + mode).c_str());
            if (std::string(mode) == "Keyboard") ok &= save(grabPads(window, 2), out, "pads-Keyboard-keys");
        }
        for (int d = 1; d <= 2; ++d) model.setPadMode("HotCue", d);
        ok &= save(grabWindow(window), out, "pads-two-horizontal");
        showMemoryLists(window);
        ok &= save(grabPads(window, 1), out, "memory-panel");
        ok &= save(grabWindow(window), out, "memory-two-horizontal");
        model.layout().setLayout(DeckLayout::twoVertical);
        grabWindow(window);
        showMemoryLists(window);
        ok &= save(grabWindow(window), out, "memory-two-vertical");
        model.layout().setLayout(DeckLayout::fourVertical);
        ok &= save(grabWindow(window), out, "pads-four-vertical");
        model.layout().setLayout(DeckLayout::twoHorizontal);
        grabWindow(window);
    }

    // The grid edit panel of deck 1 with its phrase editor (five phrases, the vocal strip's five
    // rows), and the phrase and vocal overlay on the overview strips.
    {
        DeckDisplays decks = model.decks();
        std::vector<uint8_t> levels;
        for (int i = 0; i < 2400; ++i) levels.push_back(uint8_t((i / 60) % 5));
        decks[0].vocal = VocalLevels(levels);
        model.setDecks(decks);
        model.editPhrases(1, [](const std::vector<Phrase>&) {
            return std::vector<Phrase>{{0, Phrase::Kind::intro, std::nullopt},
                                       {8, Phrase::Kind::verse, std::nullopt},
                                       {16, Phrase::Kind::chorus, std::string("Drop")},
                                       {24, Phrase::Kind::bridge, std::nullopt},
                                       {30, Phrase::Kind::outro, std::nullopt}};
        });
        model.gridEdit().setShown(0, true);
        model.setMetronome(1, 2);
        model.gridEdit().setShowPhraseOnWaveform(true);
        model.gridEdit().setShowVocalOnWaveform(true);
        model.prefs16().setPhraseNamesAlways(true);
        grabWindow(window);
        for (QWidget* w : window.findChildren<QWidget*>())
            if (auto* a = dynamic_cast<DeckPadArea*>(w); a && a->deck() == 1 && a->isVisible()) {
                settle(150);
                const QImage image = window.grab(QRect(a->mapTo(&window, QPoint(0, 0)), a->size())).toImage();
                ok &= save(image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), out,
                           "grid-edit-panel");
            }
        ok &= save(grabWindow(window), out, "grid-edit-overlay");
        model.gridEdit().setShown(0, false);
        model.gridEdit().setShowPhraseOnWaveform(false);
        model.gridEdit().setShowVocalOnWaveform(false);
        model.prefs16().setPhraseNamesAlways(false);
        model.setMetronome(1, 0);
        grabWindow(window);
    }

    // The menus, open.
    QMenuBar* bar = window.menuBar();
    for (const auto& [key, name] : {std::pair<const char*, const char*>{"menu.file", "menu-file"},
                                    {"menu.view", "menu-view"}, {"menu.help", "menu-help"}}) {
        QMenu* menu = window.menus()->menu(key);
        const QRect r = bar->actionGeometry(menu->menuAction());
        ok &= save(withPopup(window, *menu, bar->mapTo(&window, r.bottomLeft())), out, name);
    }
    {
        LayoutMenuButton* button = window.content()->globalBar()->layoutButton();
        ok &= save(withPopup(window, *button->popup(), button->mapTo(&window, QPoint(0, button->height()))), out,
                   "menu-layout");
    }

    // The device export window with a queue and a medium named.
    {
        std::vector<std::filesystem::path> queued;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(home) / "Music"))
            if (queued.size() < 4) queued.push_back(e.path());
        DeviceExportPending::shared().setTracks(queued);
        WindowRequests::open(WindowRequests::deviceExport);
        if (DeviceExportWindow* w = shell.deviceExportWindow()) {
            w->medium()->setText(QStringLiteral("/media/dj/USB STICK"));
            settle(100);
            ok &= save(w->grab().toImage(), out, "device-export");
            w->close();
        }
        DeviceExportPending::shared().setTracks({});
    }

    // The track table over a 1,000-track library: columns, key chips, stars, artwork, the filter
    // bar and the sub-browser.
    {
        makeLibrary(model, std::filesystem::path(home) / "Generated", 1000);
        model.layout().setLayout(DeckLayout::browse);
        BrowserPanel* browser = window.content()->browser();
        TrackTable* table = browser->trackList();
        for (const char* id : {"artwork", "color", "comment"}) table->setColumnShown(id, true);
        table->horizontalHeader()->moveSection(table->horizontalHeader()->visualIndex(35), 1);
        waitFor([&] { return browser->mainPane().rows().size() >= 1000; }, 20000);
        settle(300);
        grabWindow(window);
        waitFor([&] { return table->artwork().cache().count() > 10; }, 5000);
        ok &= save(grabWindow(window), out, "track-table-1000");
        browser->mainPane().setSelection({browser->mainPane().rows()[2].id, browser->mainPane().rows()[3].id});
        table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
        settle(200);
        ok &= save(grabWindow(window), out, "track-table-scrolled");
        ok &= save(withPopup(window, *table->headerMenu(), table->mapTo(&window, QPoint(200, 20))), out,
                   "track-table-header-menu");
        // The filter bar, the category columns with a genre chosen, and the sub-browser.
        BrowserPane& pane = browser->mainPane();
        pane.setTrackFilterShown(true);
        pane.setCategoryShown(true);
        BrowserQuery q = pane.query();
        q.trackFilter.bpmOn = true;
        q.trackFilter.bpm = 124;
        q.trackFilter.bpmRangePercent = 6;
        q.trackFilter.ratingOn = true;
        q.trackFilter.ratings = {3, 4, 5};
        q.category.genre = "Techno";
        pane.setQuery(q);
        model.library().setPanelShown(LibraryController::Panel::sub, true);
        waitFor([&] { return !browser->categoryColumns()->state().values().genres.empty(); }, 5000);
        settle(400);
        grabWindow(window);
        settle(200);
        ok &= save(grabWindow(window), out, "track-table-filters-sub");
        model.library().setPanelShown(LibraryController::Panel::sub, false);
        pane.setTrackFilterShown(false);
        pane.setCategoryShown(false);
        pane.setQuery(BrowserQuery{});

        // The sidebar with a folder open, a playlist chosen and a search typed.
        BrowserTree* tree = browser->tree();
        if (QTreeWidgetItem* folder = tree->itemFor(BrowserSource::playlist("shot-sets"))) folder->setExpanded(true);
        if (QTreeWidgetItem* warm = tree->itemFor(BrowserSource::playlist("shot-warm"))) tree->setCurrentItem(warm);
        waitFor([&] { return pane.rows().size() == 5; }, 5000);
        SearchBox* search = browser->toolbar()->searchBox();
        search->field()->setText(QStringLiteral("glass"));
        emit search->field()->textEdited(QStringLiteral("glass"));
        settle(400);
        grabWindow(window);
        ok &= save(grabWindow(window), out, "browser-playlist-search");
        // The same list scrolled to its preview and artwork columns, the pointer over an artwork.
        table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
        settle(100);
        for (int c = 0; c < table->model()->columnCount(); ++c) {
            if (TrackColumns::all()[size_t(c)].id != "artwork" || table->isColumnHidden(c)) continue;
            const QPointF at = table->visualRect(table->model()->index(0, c)).center();
            QMouseEvent move(QEvent::MouseMove, at, table->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &move);
        }
        settle(100);
        ok &= save(grabWindow(window), out, "browser-preview-columns");
        table->horizontalScrollBar()->setValue(0);

        // The side panels beside the list, the row scrolled to its end.
        search->field()->clear();
        emit search->field()->textEdited(QString());
        for (auto panel : {LibraryController::Panel::relatedSub, LibraryController::Panel::myTag,
                           LibraryController::Panel::info})
            model.library().setPanelShown(panel, true);
        settle(300);
        grabWindow(window);
        ok &= save(grabWindow(window), out, "browser-side-panels");
        browser->listRow()->horizontalScrollBar()->setValue(browser->listRow()->horizontalScrollBar()->maximum());
        settle(200);
        ok &= save(grabWindow(window), out, "browser-side-panels-scrolled");
        for (auto panel : {LibraryController::Panel::relatedSub, LibraryController::Panel::myTag,
                           LibraryController::Panel::info})
            model.library().setPanelShown(panel, false);

        // The library panels alone, each cut out at twice its size, and the Track and Playlist
        // menus with two rows selected in a playlist.
        {
            auto crop = [&](QWidget* w, const char* name) {
                settle(200);
                const QImage image = window.grab(QRect(w->mapTo(&window, QPoint(0, 0)), w->size())).toImage();
                return save(image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), out, name);
            };
            LibraryController& library = model.library();
            pane.setSelection({pane.rows()[1].id, pane.rows()[2].id});
            settle(200);
            const auto selected = library.selectedURLs();
            if (!library.store().myTagCategories.empty() && library.store().myTagCategories[0].tags.size() > 1) {
                const auto& tags = library.store().myTagCategories[0].tags;
                library.toggleMyTag(tags[0].id, selected);
                library.toggleMyTag(tags[1].id, {selected.front()});
            }
            library.edit({selected.front()}, [](TrackEdit& e) {
                e.rating = 4;
                e.color = 6;
                e.comment = "Warm-up, long intro";
                e.year = 2019;
            });
            library.setPanelShown(LibraryController::Panel::info, true);
            library.setPanelShown(LibraryController::Panel::myTag, true);
            settle(300);
            browser->listRow()->horizontalScrollBar()->setValue(browser->listRow()->horizontalScrollBar()->maximum());
            settle(200);
            ok &= save(grabWindow(window), out, "library-panels");
            ok &= crop(browser->infoPanel(), "library-info-editor");
            ok &= crop(browser->myTagPanel(), "library-mytag-panel");
            library.setPanelShown(LibraryController::Panel::info, false);
            library.setPanelShown(LibraryController::Panel::myTag, false);
            const auto lists = TrackContextMenu::playlists(library.store().playlists);
            for (size_t i = 0; i < lists.size() && i < 3; ++i) library.setPalette(int64_t(i), lists[i]->id);
            std::vector<std::filesystem::path> tagged;
            for (size_t i = 0; i < 7 && i < pane.rows().size(); ++i) tagged.push_back(pane.rows()[i].track().url);
            library.addToTagList(tagged);
            library.setPanelShown(LibraryController::Panel::palette, true);
            settle(400);
            browser->listRow()->horizontalScrollBar()->setValue(browser->listRow()->horizontalScrollBar()->maximum());
            settle(200);
            ok &= save(grabWindow(window), out, "library-palette-window");
            ok &= crop(browser->palettePanel(), "library-palette");
            if (auto* palette = browser->palette()) ok &= crop(palette->tagList(), "library-taglist-palette");
            library.setPanelShown(LibraryController::Panel::palette, false);
            for (const auto& [key, name] : {std::pair<const char*, const char*>{"menu.track", "menu-track"},
                                            {"menu.playlist", "menu-playlist"}}) {
                QMenu* menu = window.menus()->menu(key);
                window.menus()->fillLibraryMenu(*menu, std::string_view(key) == "menu.track");
                const QRect r = window.menuBar()->actionGeometry(menu->menuAction());
                ok &= save(withPopup(window, *menu, window.menuBar()->mapTo(&window, r.bottomLeft())), out, name);
            }
            pane.setSelection({});
        }

        // The sidebar with the outside libraries read (Apple Music, crateline XML), their folders
        // open, and the playlist search typed; the sidebar enlarged twice to be read.
        {
            const std::filesystem::path outsideDir = std::filesystem::path(home) / "Outside";
            std::filesystem::create_directories(outsideDir);
            std::vector<std::filesystem::path> some;
            for (size_t i = 0; i < 4 && i < model.tracks().size(); ++i) some.push_back(model.tracks()[i].url);
            std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Tracks</key><dict>";
            for (size_t i = 0; i < some.size(); ++i)
                plist += "<key>" + std::to_string(i + 1) + "</key><dict><key>Name</key><string>Song " +
                         std::to_string(i + 1) + "</string><key>Location</key><string>file://" + some[i].string() +
                         "</string></dict>";
            plist += "</dict><key>Playlists</key><array>";
            auto applePlaylist = [&](const std::string& id, const std::string& name, const std::string& more,
                                     std::vector<int> items) {
                plist += "<dict><key>Playlist Persistent ID</key><string>" + id + "</string><key>Name</key><string>" +
                         name + "</string>" + more + "<key>Playlist Items</key><array>";
                for (int i : items) plist += "<dict><key>Track ID</key><integer>" + std::to_string(i) + "</integer></dict>";
                plist += "</array></dict>";
            };
            applePlaylist("F1", "Road Trip", "<key>Folder</key><true/>", {});
            applePlaylist("P1", "Morning", "<key>Parent Persistent ID</key><string>F1</string>", {1, 2});
            applePlaylist("P2", "Evening", "<key>Parent Persistent ID</key><string>F1</string>", {3});
            applePlaylist("P3", "Favourites", "", {4, 1});
            plist += "</array></dict></plist>";
            const std::filesystem::path appleFile = outsideDir / "Library.xml";
            if (FILE* f = std::fopen(appleFile.c_str(), "wb")) {
                std::fwrite(plist.data(), 1, plist.size(), f);
                std::fclose(f);
            }
            LibraryStore store = model.library().store();
            store.appleMusicLibrary = appleFile.string();
            model.library().setStore(store);
            model.library().loadAppleMusic();
            std::vector<CratelineXMLExport::Track> xmlTracks;
            for (const auto& file : some) {
                CratelineXMLExport::Track t;
                t.record.url = file;
                t.record.title = file.stem().string();
                xmlTracks.push_back(t);
            }
            using Node = CratelineXMLExport::Node;
            const std::string xml = CratelineXMLExport::data(
                xmlTracks, {Node::folder("Club Nights", {Node::playlist("Friday", {0, 1}), Node::playlist("Saturday", {2})}),
                            Node::playlist("Warm-up", {3})},
                "p", "v", "c", CratelineXMLExport::BeatGridMode::no);
            const std::filesystem::path xmlFile = outsideDir / "crateline.xml";
            if (FILE* f = std::fopen(xmlFile.c_str(), "wb")) {
                std::fwrite(xml.data(), 1, xml.size(), f);
                std::fclose(f);
            }
            // The crateline XML section shows once the settings ask for it.
            MediaBrowserVisibility sections = model.library().mediaBrowser();
            sections.cratelineXML = true;
            model.library().setMediaBrowser(sections);
            model.loadCratelineXML(xmlFile);
            waitFor([&] { return model.library().appleMusic() && model.cratelineLibrary(); }, 10000);
            settle(300);
            BrowserTree* sidebar = browser->tree();
            TreeFolders open = model.browser().folders();
            open.set("a:F1", true);
            open.set("r:/Club Nights", true);
            model.browser().setFolders(open);
            if (QTreeWidgetItem* row = sidebar->itemFor(BrowserSource::apple("P1"))) sidebar->setCurrentItem(row);
            settle(300);
            auto grabSidebar = [&] {
                window.refresh();
                settle(150);
                const QImage image =
                    window.grab(QRect(sidebar->mapTo(&window, QPoint(0, 0)), sidebar->size())).toImage();
                return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            };
            sidebar->scrollToBottom();
            ok &= save(grabSidebar(), out, "sidebar-outside-sections");
            ok &= save(grabWindow(window), out, "sidebar-outside-window");
            model.library().setPlaylistSearch(std::string("war"));
            settle(300);
            sidebar->scrollToTop();
            ok &= save(grabSidebar(), out, "sidebar-playlist-search");
            model.library().setPlaylistSearch(std::nullopt);
            settle(200);

            // The track list's context menu with its sampler track type submenu open.
            pane.setSource(BrowserSource::collection());
            waitFor([&] { return pane.rows().size() >= 10; }, 10000);
            settle(200);
            if (pane.rows().size() > 3) {
                QMenu* trackMenu =
                    TrackListGestures::menuFrom(TrackContextMenu::build(model, pane, {pane.rows()[3].id}), &window);
                trackMenu->popup(window.mapToGlobal(table->mapTo(&window, QPoint(240, 10))));
                settle(200);
                for (QAction* a : trackMenu->actions())
                    if (a->menu() && a->text() == ui("r21by.trackType"))
                        a->menu()->popup(trackMenu->mapToGlobal(
                            QPoint(trackMenu->width() - 4, trackMenu->actionGeometry(a).top())));
                settle(200);
                QImage image = window.grab().toImage();
                QPainter painter(&image);
                painter.drawPixmap(window.mapFromGlobal(trackMenu->pos()), trackMenu->grab());
                for (QAction* a : trackMenu->actions())
                    if (a->menu() && a->menu()->isVisible())
                        painter.drawPixmap(window.mapFromGlobal(a->menu()->pos()), a->menu()->grab());
                painter.end();
                ok &= save(image, out, "track-menu-sampler-type");
                for (QAction* a : trackMenu->actions())
                    if (a->menu()) a->menu()->hide();
                trackMenu->hide();
                trackMenu->deleteLater();
            }
        }

        // The related tracks over the table: a condition chosen, the list following the selected
        // track, the sub panel beside it, then the condition menu open.
        pane.setTrackFilterShown(false);
        pane.setCategoryShown(false);
        pane.setQuery(BrowserQuery{});
        model.library().setPanelShown(LibraryController::Panel::sub, false);
        // A folder holding the last preset shows the tree in the menu.
        const std::string folder = model.library().addRelatedFolder(std::nullopt);
        model.library().renameRelatedFolder(folder, "Warm-up");
        const auto& conditions = model.library().store().relatedConditions;
        if (!conditions.empty()) {
            model.library().moveRelatedCondition(conditions.back().id, folder);
            model.setRelatedConditionID(conditions.front().id);
        }
        pane.setSource(BrowserSource::collection());
        browser->listRow()->horizontalScrollBar()->setValue(0);
        waitFor([&] { return pane.rows().size() >= 1000; }, 20000);
        model.setSelection(pane.rows()[5].track().url);
        model.setRelatedReference(RelatedReference::list());
        model.setRelatedSubReference(RelatedReference::list());
        pane.setSource(BrowserSource::related());
        model.library().setPanelShown(LibraryController::Panel::relatedSub, true);
        waitFor([&] { return !pane.rows().empty(); }, 5000);
        settle(300);
        table->scrollToTop();
        grabWindow(window);
        ok &= save(grabWindow(window), out, "related-tracks");
        RelatedTracksHeader* header = browser->relatedHeader();
        QToolButton* condition = header->conditionButton();
        ok &= save(withPopup(window, *header->openConditionMenu(), condition->mapTo(&window, QPoint(0, condition->height()))),
                   out, "related-condition-menu");
        model.library().setPanelShown(LibraryController::Panel::relatedSub, false);
        pane.setSource(BrowserSource::collection());

        // The relocation-folders sheet from the library menu, a long path among its folders.
        LibraryStore withFolders = model.library().store();
        withFolders.relocateFolders = {home + "/Music/Archive",
                                       "/media/dj/Crates/Vinyl Rips/Deep House Classics 1994-2003/Disc Two/Remastered",
                                       "/srv/music/promos"};
        model.library().setStore(withFolders);
        browser->setRelocateFoldersShown(true);
        if (RelocateFoldersSheet* sheet = browser->relocateFoldersSheet()) {
            ok &= save(withSheet(window, *sheet), out, "relocate-folders");
            browser->setRelocateFoldersShown(false);
        } else {
            std::fprintf(stderr, "the relocation-folders sheet did not open\n");
            ok = false;
        }
        model.layout().setLayout(DeckLayout::twoHorizontal);
        grabWindow(window);
    }

    // The smart playlist editor over the window, with conditions of several kinds, edited through
    // its own widgets.
    if (model.smartEditor().show(SmartEditorTarget::create(std::nullopt))) {
        settle(100);
        SmartPlaylistDialog* sheet = nullptr;
        for (auto* d : window.findChildren<SmartPlaylistDialog*>())
            if (d->isVisible()) sheet = d;
        if (sheet) {
            auto pick = [](QComboBox* box, const QString& text) {
                const int i = box ? box->findText(text) : -1;
                if (i < 0) return;
                box->setCurrentIndex(i);
                emit box->activated(i);
            };
            auto type = [](QLineEdit* field, const QString& text) {
                if (!field) return;
                field->setText(text);
                emit field->textEdited(text);
                emit field->editingFinished();
            };
            type(sheet->nameField(), QStringLiteral("Peak Time House"));
            type(sheet->rows()[0]->textField(), QStringLiteral("House"));
            for (int i = 0; i < 4; ++i) sheet->addButton()->click();
            const auto rows = sheet->rows();
            pick(rows[1]->fieldPicker(), ui("field.bpm"));
            pick(rows[1]->opPicker(), ui("op.inRange"));
            type(rows[1]->numberField(0), QStringLiteral("120"));
            type(rows[1]->numberField(1), QStringLiteral("130"));
            pick(rows[2]->fieldPicker(), ui("field.dateAdded"));
            pick(rows[2]->opPicker(), ui("op.inLast"));
            type(rows[2]->numberField(0), QStringLiteral("3"));
            pick(rows[2]->unitPicker(), ui("smart.months"));
            pick(rows[3]->fieldPicker(), ui("field.color"));
            pick(rows[3]->colourPicker(), ui("color.green"));
            pick(rows[4]->fieldPicker(), ui("field.myTag"));
            if (rows[4]->tagPicker() && rows[4]->tagPicker()->count() > 0) {
                rows[4]->tagPicker()->setCurrentIndex(0);
                emit rows[4]->tagPicker()->activated(0);
            }
            settle(100);
            sheet->adjustSize();
            settle(50);
            QImage image = window.grab().toImage();
            QPainter p(&image);
            p.fillRect(image.rect(), QColor(0, 0, 0, 110));
            const QPixmap picture = sheet->grab();
            const QPoint at((image.width() - picture.width()) / 2, (image.height() - picture.height()) / 4);
            p.drawPixmap(at, picture);
            p.setPen(QColor(255, 255, 255, 40));
            p.drawRect(QRect(at, picture.size()).adjusted(0, 0, -1, -1));
            p.end();
            ok &= save(image, out, "smart-playlist-editor");
            sheet->reject();
            settle(100);
        } else {
            std::fprintf(stderr, "the smart playlist editor did not open\n");
            ok = false;
        }
    }

    // The quit question while two decks play.
    shell.requestQuit();
    settle(300);
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    if (box) {
        QImage image = window.grab().toImage();
        QPainter p(&image);
        p.fillRect(image.rect(), QColor(0, 0, 0, 110));
        const QPixmap dialog = box->grab();
        const QPoint at((image.width() - dialog.width()) / 2, (image.height() - dialog.height()) / 3);
        p.drawPixmap(at, dialog);
        // The window manager's frame is not part of the grab; a thin line stands in for it.
        p.setPen(QColor(255, 255, 255, 40));
        p.drawRect(QRect(at, dialog.size()).adjusted(0, 0, -1, -1));
        p.end();
        ok &= save(image, out, "quit-question");
        box->reject();
        settle(100);
    } else {
        std::fprintf(stderr, "the quit question did not open\n");
        ok = false;
    }
    // The settings window: each category's page, the audio page's second tab, a search that
    // finds sections and one that finds nothing.
    WindowRequests::open(kSettingsWindowId);
    settle(200);
    if (PreferencesWindow* prefs = shell.preferencesWindow()) {
        for (const std::string& key : prefs->tabKeys()) {
            prefs->selectKey(key);
            settle(100);
            ok &= save(prefs->grab().toImage(), out, ("settings-" + key.substr(key.rfind('.') + 1)).c_str());
        }
        prefs->selectKey("pref.cat.audio");
        settle(50);
        for (QPushButton* b : prefs->tabs()->currentWidget()->findChildren<QPushButton*>())
            if (b->text() == ui("pref.audio.inputOutput")) b->click();
        settle(100);
        ok &= save(prefs->grab().toImage(), out, "settings-audio-io");
        for (QPushButton* b : prefs->tabs()->currentWidget()->findChildren<QPushButton*>())
            if (b->text() == ui("pref.audio.configuration")) b->click();
        prefs->setSearchText(QStringLiteral("quantize lock"));
        settle(150);
        ok &= save(prefs->grab().toImage(), out, "settings-search");
        prefs->setSearchText(QStringLiteral("sample rate"));
        settle(150);
        ok &= save(prefs->grab().toImage(), out, "settings-search-page");
        prefs->setSearchText(QStringLiteral("zzzz"));
        settle(100);
        ok &= save(prefs->grab().toImage(), out, "settings-search-none");
        prefs->setSearchText(QString());
        prefs->close();
        settle(50);
    } else {
        std::fprintf(stderr, "the settings window did not open\n");
        ok = false;
    }

    // The automix window last (a running automix plays on the decks): empty, with a list, and
    // running with its playing marker.
    {
        Vovi7Model& vovi7 = model.vovi7();
        vovi7.setAutomixList({});
        WindowRequests::open(WindowRequests::automix);
        auto* automix = dynamic_cast<AutomixWindow*>(shell.extraWindow(WindowRequests::automix));
        if (automix) {
            settle(100);
            ok &= save(automix->grab().toImage(), out, "automix-empty");
            std::vector<std::filesystem::path> list;
            for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(home) / "Music"))
                if (e.is_regular_file() && list.size() < 6) list.push_back(e.path());
            std::sort(list.begin(), list.end());
            vovi7.setAutomixList(list);
            settle(100);
            ok &= save(automix->grab().toImage(), out, "automix-list");
            vovi7.startAutomix();
            waitFor([&] { return vovi7.automixPlaying().has_value() && vovi7.automix &&
                             vovi7.automix->state() == Automix::State::playing; }, 10000);
            settle(300);
            ok &= save(automix->grab().toImage(), out, "automix-running");
            vovi7.toggleAutomix();
            automix->close();
        } else {
            std::fprintf(stderr, "the automix window did not open\n");
            ok = false;
        }
    }

    return ok ? 0 : 1;
}
