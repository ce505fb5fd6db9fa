#include <gtest/gtest.h>

#include <QBuffer>

#include "analysis/analysis_options.h"
#include "app/mixer_views/track_info.h"
#include "app/shell/probes.h"
#include "app/app_harness.h"
#include "app/mixer_views_support.h"
#include "model/app/app17_model.h"
#include "platform/strings.h"

namespace track_info_test {
namespace {

using namespace sorvane;
using namespace sorvane::test;

QString ui(const char* key) { return QString::fromStdString(L(key)); }

LibraryTrack track(const char* file, std::optional<std::string> title, std::optional<std::string> artist) {
    LibraryTrack t;
    t.url = file;
    t.tagTitle = std::move(title);
    t.artist = std::move(artist);
    return t;
}

// Publishes deck 1's display as the model would.
void show(ShellHarness& s, const DeckDisplay& d, int deck = 1) {
    DeckDisplays decks = s.model().decks();
    decks[size_t(deck - 1)] = d;
    s.model().setDecks(decks);
}

void setPrefs(ShellHarness& s, bool hide, bool rate) {
    s.h.defaults().set(AnalysisOptions::preferencesKey,
                       DefaultsDictionary{{"HideDeckInfo", hide}, {"showBpmSyncRate", rate}});
}

TEST(TrackInfoView, EmptyDeck) {
    LayoutCheck::setEnabledForTesting(true);
    ProbeRegistry::shared().clear();
    ShellHarness s;
    s.show();
    TrackInfo info(s.model(), 1);
    EXPECT_EQ(info.title(), ui("deck.empty"));
    EXPECT_EQ(info.artist(), QStringLiteral(" "));
    EXPECT_EQ(info.bpmText(), QString());
    EXPECT_EQ(info.keyText(), QString());
    EXPECT_EQ(info.artwork()->probeText(), QStringLiteral("placeholder"));
    info.artwork()->setHovering(true);
    EXPECT_FALSE(info.artwork()->ejectShown());  // nothing to unload
    EXPECT_FALSE(info.autoCue()->isEnabled());
    EXPECT_FALSE(info.keySync()->isEnabled());
    EXPECT_TRUE(info.beatSync()->isEnabled());
    EXPECT_FALSE(info.syncRate()->isVisibleTo(&info));
    auto& probes = ProbeRegistry::shared();
    EXPECT_EQ(probes.text(QStringLiteral("title1")), ui("deck.empty"));
    EXPECT_EQ(probes.text(QStringLiteral("elapsed1")), QStringLiteral("00:00.0"));
    EXPECT_EQ(probes.text(QStringLiteral("remaining1")), QStringLiteral("-00:00.0"));
    EXPECT_EQ(probes.text(QStringLiteral("artwork1")), QStringLiteral("placeholder"));
    EXPECT_TRUE(probes.probes().count(QStringLiteral("deck1")));
    LayoutCheck::setEnabledForTesting(std::nullopt);
    ProbeRegistry::shared().clear();
}

TEST(TrackInfoView, TitleArtistTempoAndKeyOfALoadedTrack) {
    ShellHarness s;
    s.show();
    TrackInfo info(s.model(), 1);
    DeckDisplay d;
    d.track = track("/music/Night Drive.final.flac", std::nullopt, "Someone");
    TrackAnalysis a;
    a.bpm = 128;
    a.key = MusicalKey(9, true);  // A minor
    d.track->analysis = a;
    DeckSnapshot snap;
    snap.loaded = true;
    snap.keyShift = 2;
    snap.keyLock = true;
    d.snapshot = snap;
    show(s, d);
    info.refresh();
    EXPECT_EQ(info.title(), QStringLiteral("Night Drive.final"));
    EXPECT_EQ(info.artist(), QStringLiteral("Someone"));
    EXPECT_EQ(info.bpmText(), QStringLiteral("128.00"));
    const KeyDisplay keys = s.model().displayChoices().keyDisplay();
    EXPECT_EQ(info.keyText().toStdString(), keys.text(MusicalKey(11, true), std::nullopt, false));  // B minor
    EXPECT_EQ(info.shiftText(), QStringLiteral("+2"));
    EXPECT_EQ(info.shiftColour(), Theme::deck()[0]);
    EXPECT_TRUE(info.autoCue()->isEnabled());
    EXPECT_TRUE(info.keySync()->isEnabled());

    d.snapshot->keyShift = 0;
    d.snapshot->keyLock = false;
    show(s, d);
    info.refresh();
    EXPECT_EQ(info.keyText().toStdString(), keys.text(MusicalKey(9, true), std::nullopt, false));
    EXPECT_EQ(info.shiftText(), QStringLiteral("\u00B10"));
    EXPECT_EQ(info.shiftColour(), Theme::muted());

    // A double-click on the chip resets the key; the key buttons send semitones and key sync.
    s.h.engine->sent.clear();
    mouse(info.keyChip(), QEvent::MouseButtonDblClick, QPointF(3, 3));
    info.semitoneUp()->click();
    info.semitoneDown()->click();
    info.keySync()->click();
    const auto& sent = s.h.engine->sent;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].kind, CommandKind::keyReset);
    EXPECT_EQ(sent[1].kind, CommandKind::semitone);
    EXPECT_EQ(sent[1].p.deckInt.value, 1);
    EXPECT_EQ(sent[2].p.deckInt.value, -1);
    EXPECT_EQ(sent[3].kind, CommandKind::keySync);
    EXPECT_TRUE(sent[3].p.deckBool.on);

    // Hidden deck information: no artwork, blank artist; title, tempo and key stay.
    setPrefs(s, true, false);
    info.refresh();
    EXPECT_EQ(info.artist(), QStringLiteral(" "));
    EXPECT_EQ(info.artwork()->probeText(), QStringLiteral("placeholder"));
    EXPECT_EQ(info.title(), QStringLiteral("Night Drive.final"));
    EXPECT_EQ(info.bpmText(), QStringLiteral("128.00"));
    EXPECT_FALSE(info.keyText().isEmpty());
}

TEST(TrackInfoView, ArtworkAndEject) {
    ShellHarness s;
    s.show();
    TrackInfo info(s.model(), 1);
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    DeckDisplay d;
    d.track = track("/music/a.wav", "A", std::nullopt);
    d.artwork = std::make_shared<const std::string>(png.constData(), size_t(png.size()));
    show(s, d);
    info.refresh();
    EXPECT_EQ(info.artwork()->probeText(), QStringLiteral("image 40x30"));
    EXPECT_EQ(info.artist(), QStringLiteral(" "));  // no artist
    info.artwork()->setHovering(true);
    EXPECT_EQ(info.artwork()->probeText(), QStringLiteral("eject"));
    info.artwork()->setHovering(false);
    // Bytes that are no picture show the placeholder.
    d.artwork = std::make_shared<const std::string>("not a picture");
    show(s, d);
    info.refresh();
    EXPECT_EQ(info.artwork()->probeText(), QStringLiteral("placeholder"));
}

TEST(TrackInfoView, ClocksSwapAndSyncRateShowsOnlyWhenItApplies) {
    ShellHarness s;
    s.show();
    TrackInfo info(s.model(), 1);
    DeckSnapshot snap;
    snap.loaded = true;
    snap.duration = 100;
    snap.position = 65.38;
    snap.synced = true;
    snap.syncMultiplier = 2;
    s.h.engine->snapshots[1] = snap;
    s.model().refresh();
    info.refresh();
    info.refreshLive();
    EXPECT_EQ(info.upperClock(), QStringLiteral("01:05.3"));
    EXPECT_EQ(info.lowerClock(), QStringLiteral("-00:34.6"));
    release(info.clocks(), QPointF(2, 2));
    EXPECT_EQ(info.upperClock(), QStringLiteral("-00:34.6"));
    EXPECT_EQ(info.lowerClock(), QStringLiteral("01:05.3"));
    release(info.clocks(), QPointF(2, 2));
    EXPECT_EQ(info.upperClock(), QStringLiteral("01:05.3"));

    setPrefs(s, false, false);
    info.refresh();
    EXPECT_FALSE(info.syncRate()->isVisibleTo(&info));  // the preference is off
    setPrefs(s, false, true);
    info.refresh();
    EXPECT_TRUE(info.syncRate()->isVisibleTo(&info));
    EXPECT_EQ(info.syncRate()->text(), QStringLiteral("\u00D72"));
    EXPECT_TRUE(info.syncRate()->isOn());
    EXPECT_EQ(TrackInfo::syncRateLabel(0.5), QStringLiteral("\u00D7\u00BD"));
    EXPECT_EQ(TrackInfo::syncRateLabel(1.5), QStringLiteral("\u00D71"));
    snap.isMaster = true;
    s.h.engine->snapshots[1] = snap;
    s.model().refresh();
    info.refresh();
    EXPECT_FALSE(info.syncRate()->isVisibleTo(&info));
    snap.isMaster = false;
    snap.synced = false;
    s.h.engine->snapshots[1] = snap;
    s.model().refresh();
    info.refresh();
    EXPECT_FALSE(info.syncRate()->isVisibleTo(&info));
}

TEST(TrackInfoView, DropsDoubleAnotherDeckOnly) {
    ShellHarness s;
    s.show();
    TrackInfo one(s.model(), 1), two(s.model(), 2);
    EXPECT_FALSE(two.dropText(QStringLiteral("sorvane.deck:2")));
    EXPECT_FALSE(one.dropText(QStringLiteral("sorvane.deck:x")));
    EXPECT_FALSE(one.dropText(QStringLiteral("hello")));
    EXPECT_FALSE(one.dropText(QStringLiteral("sorvane.deck:+2")));
    EXPECT_TRUE(one.dropText(QStringLiteral("sorvane.deck:2")));
}

}  // namespace
}  // namespace track_info_test
