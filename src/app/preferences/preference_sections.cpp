#include "app/preferences/preference_sections.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/preferences/preference_form.h"
#include "app/shell/probes.h"
#include "app/shell/theme.h"
#include "audio/deck/auto_cue.h"
#include "audio/deck/deck_settings.h"
#include "audio/engine/engine_command.h"
#include "audio/output/device_output.h"
#include "audio/output/device_rules.h"
#include "library/browse/browser_settings.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/app/display_choices.h"
#include "model/app/missing_features_model.h"
#include "model/features/dvs_model.h"
#include "audio/input/mic_input.h"
#include "model/features/video_lighting_hub.h"
#include "model/decks/grid_edit_model.h"
#include "control/decks/hot_cue_colors.h"
#include "model/app/enlarged_waveform_order.h"
#include "model/app/preference_search.h"
#include "model/app/preferences16.h"
#include "model/app/sampler_keys.h"
#include "model/app/ui_text.h"
#include "model/library/library_controller.h"
#include "platform/defaults.h"

namespace sorvane {

namespace {

using Choices = PrefForm::Choices;

QString fmt(const std::string& key, const std::vector<FormatArg>& args) { return ui(key, args); }

std::map<std::string, PreferenceSections::Factory>& factories() {
    static std::map<std::string, PreferenceSections::Factory> f;
    return f;
}

// A section of another part of the application: its own widget when one is plugged in, else a
// titled group that says it is not here yet.
void slot(PrefForm& f, AppModel& m, const std::string& name, const std::string& titleKey) {
    const auto it = factories().find(name);
    if (it != factories().end() && it->second) {
        if (QWidget* w = it->second(m, &f)) {
            f.body()->addWidget(w);
            return;
        }
    }
    f.pending(ui(titleKey));
}

// Reads and writes one Boolean or integer user default.
std::function<bool()> defaultFlag(Defaults& d, std::string key, bool fallback) {
    return [&d, key, fallback] {
        const auto v = d.object(key);
        const bool* b = v ? std::get_if<bool>(&v->v) : nullptr;
        return b ? *b : fallback;
    };
}
std::function<int()> defaultInt(Defaults& d, std::string key, int fallback) {
    return [&d, key, fallback] {
        const auto v = d.object(key);
        const int64_t* n = v ? std::get_if<int64_t>(&v->v) : nullptr;
        return n ? int(std::clamp<int64_t>(*n, -1000000, 1000000)) : fallback;
    };
}

// ---- View page ----

void layoutSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.view.layout");
    Choices c;
    for (size_t i = 0; i < kDeckLayouts.size(); ++i) c.push_back({ui(displayNameKey(kDeckLayouts[i])), int(i)});
    f.radio(ui("pref.view.layout.decks"), c,
            [&m] {
                const auto it = std::find(kDeckLayouts.begin(), kDeckLayouts.end(), m.layout().layout());
                return int(it - kDeckLayouts.begin());
            },
            [&m](int v) {
                if (v >= 0 && v < int(kDeckLayouts.size()) && m.layout().layout() != kDeckLayouts[size_t(v)])
                    m.layout().setLayout(kDeckLayouts[size_t(v)]);
            },
            {}, {}, true);
}

void displayTypeSection(PrefForm& f, AppModel& m) {
    using B = DeckDisplayMath::BeatCountMode;
    f.sectionKey("pref.view.displayType");
    f.radio(ui("pref.view.beatCount"),
            {{ui("pref.view.beatCount.current"), int(B::currentPosition)},
             {ui("pref.view.beatCount.nextBars"), int(B::nextMemoryCueBars)},
             {ui("pref.view.beatCount.nextBeats"), int(B::nextMemoryCueBeats)}},
            [&m] { return int(m.beatCountMode()); }, [&m](int v) { m.setBeatCountMode(B(v)); }, {}, {}, true);
    using J = AppModel::JogDisplay;
    f.radio(ui("pref.view.jogDisplay"),
            {{ui("pref.view.jogDisplay.cueSlip"), int(J::cueSlip)},
             {ui("pref.view.jogDisplay.countdown"), int(J::hotCueCountdown)}},
            [&m] { return int(m.jogDisplay()); }, [&m](int v) { m.setJogDisplay(J(v)); }, {}, {}, true);
}

void colorSection(PrefForm& f, AppModel& m) {
    using W = AppModel::WaveformColor;
    f.sectionKey("pref.view.color");
    f.radio(ui("pref.view.waveformColor"),
            {{ui("pref.view.waveformColor.blue"), int(W::blue)},
             {ui("pref.view.waveformColor.rgb"), int(W::rgb)},
             {ui("pref.view.waveformColor.3band"), int(W::threeBand)}},
            [&m] { return int(m.waveformColor()); }, [&m](int v) { m.setWaveformColor(W(v)); }, {}, {}, true);
}

void enlargedOrderSection(PrefForm& f, AppModel& m) {
    using O = EnlargedWaveformOrder;
    namespace E = EnlargedWaveformOrders;
    f.sectionKey("pref.view.enlargedOrder");
    Defaults& d = m.defaults();
    auto horizontal = [&d] { return E::stored(E::horizontalKey, d); };
    auto vertical = [&d] { return E::stored(E::verticalKey, d); };
    // The choice follows the vertical order, as the stored pair may disagree.
    f.radio({}, {{ui("pref.view.enlargedOrder.auto"), 1}, {ui("pref.view.enlargedOrder.manual"), 0}},
            [vertical] { return vertical() == O::automatic ? 1 : 0; },
            [&d, &m, horizontal, vertical](int automatic) {
                const auto [h, v] = E::radioClicked(automatic == 1, horizontal(), vertical());
                E::store(h, false, d);
                E::store(v, true, d);
                emit m.changed();
            });
    Choices orders;
    for (O o : E::listed) orders.push_back({QString::fromStdString(E::name(o)), int(o)});
    for (bool isVertical : {false, true}) {
        QWidget* row = f.picker(
            ui(isVertical ? "pref.view.enlargedOrder.vertical" : "pref.view.enlargedOrder.horizontal"),
            [orders] { return orders; },
            [horizontal, vertical, isVertical] { return int(E::listShown(isVertical ? vertical() : horizontal())); },
            [&d, &m, isVertical](int v) {
                E::store(O(v), isVertical, d);
                emit m.changed();
            });
        f.enabledWhen(row, [vertical] { return vertical() != O::automatic; });
    }
}

// A 12-point swatch of one colour.
class PrefSwatch : public QWidget {
public:
    PrefSwatch(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) { setFixedSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor colour_;
};

QColor cueRgb(const CueColor& c) { return QColor(std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255)); }

QString keyFormatText(KeyDisplay::Format f) {
    return ui(f == KeyDisplay::Format::alphanumeric ? "pref.view.keyFormat.alphanumeric" : "pref.view.keyFormat.classic");
}

// The key notation, the hot-cue colour scheme (each with its eight slot colours and the loop
// colour) and the vocal displays.
void displayChoicesSections(PrefForm& f, AppModel& m) {
    DisplayChoices& c = m.displayChoices();
    using K = KeyDisplay::Format;
    f.sectionKey("pref.view.keyFormat");
    f.radio({}, {{keyFormatText(K::classic), int(K::classic)}, {keyFormatText(K::alphanumeric), int(K::alphanumeric)}},
            [&c] { return int(c.keyFormat()); }, [&c](int v) { c.setKeyFormat(K(v)); }, "prefKeyFormat",
            [](int v) { return keyFormatText(K(v)); }, true);
    f.toggle(ui("pref.view.keyFromDatabase"), [&c] { return c.keyFromDatabase(); },
             [&c](bool on) { c.setKeyFromDatabase(on); }, "prefKeyFromDatabase");
    f.helpKey("pref.view.keyFormat.help");

    f.sectionKey("pref.view.hotCueColor");
    auto* schemes = new QWidget(&f);
    auto* v = new QVBoxLayout(schemes);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* group = new QButtonGroup(schemes);
    for (HotCueColorScheme scheme : allHotCueColorSchemes) {
        auto* row = new QWidget(schemes);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        const QString name = QString::fromUtf8(label(scheme).data(), qsizetype(label(scheme).size()));
        auto* b = new QRadioButton(name, row);
        b->setFixedWidth(110);
        group->addButton(b, int(scheme));
        h->addWidget(b);
        auto* strip = new QWidget(row);
        auto* sh = new QHBoxLayout(strip);
        sh->setContentsMargins(0, 0, 0, 0);
        sh->setSpacing(2);
        for (int slot = 0; slot < 8; ++slot) sh->addWidget(new PrefSwatch(cueRgb(hotCueSchemeColor(scheme, slot)), strip));
        sh->addSpacing(4);
        sh->addWidget(new PrefSwatch(cueRgb(hotCueSchemeLoopColor(scheme)), strip));
        h->addWidget(strip);
        h->addStretch(1);
        v->addWidget(row);
        const QString n = QString::number(int(scheme));
        ProbeRegistry::shared().contentProbe(QStringLiteral("prefHotCueLabel") + n, b, [name] { return name; });
        ProbeRegistry::shared().contentProbe(QStringLiteral("prefHotCueSwatches") + n, strip, [] { return QString(); });
    }
    QObject::connect(group, &QButtonGroup::idClicked, schemes, [&c, &f](int id) {
        if (const auto scheme = hotCueColorScheme(id); scheme && *scheme != c.hotCueColor()) c.setHotCueColor(*scheme);
        if (f.written) f.written();
        else f.refresh();
    });
    ProbeRegistry::shared().contentProbe(QStringLiteral("prefHotCueColor"), schemes, [&c] {
        const auto l = label(c.hotCueColor());
        return QString::fromUtf8(l.data(), qsizetype(l.size()));
    });
    f.custom(schemes, [group, &c] {
        QAbstractButton* b = group->button(int(c.hotCueColor()));
        if (b && !b->isChecked()) {
            QSignalBlocker block(b);
            b->setChecked(true);
        }
    });
    f.helpKey("pref.view.hotCueColor.help");

    GridEditModel& edit = m.gridEdit();
    f.sectionKey("pref.view.vocal");
    f.toggle(ui("pref.view.vocalEnlarged"), [&c] { return c.showVocalEnlarged(); },
             [&c](bool on) { c.setShowVocalEnlarged(on); }, "prefVocalEnlarged");
    f.toggle(ui("pref.view.vocalFull"), [&edit] { return edit.showVocalOnWaveform(); },
             [&edit](bool on) { edit.setShowVocalOnWaveform(on); }, "prefVocalFull");
    f.helpKey("pref.view.vocal.help");
}

void preferences16ViewSections(PrefForm& f, AppModel& m) {
    Preferences16& p = m.prefs16();
    f.sectionKey("pref16.view.display");
    f.toggle(ui("pref16.view.tooltips"), [&p] { return p.tooltips(); }, [&p](bool on) { p.setTooltips(on); },
             "prefTooltips");
    f.radio(ui("pref16.view.overview"), {{ui("pref16.view.overview.full"), 0}, {ui("pref16.view.overview.half"), 1}},
            [&p] { return p.overviewHalf() ? 1 : 0; }, [&p](int v) { p.setOverviewHalf(v == 1); }, "prefOverviewType",
            [](int v) { return v == 1 ? QStringLiteral("half") : QStringLiteral("full"); });
    f.sectionKey("pref23.view.deck");
    f.toggle(ui("pref23.view.hideDeckInfo"), [&p] { return p.hideDeckInfo(); },
             [&p](bool on) { p.setHideDeckInfo(on); }, "prefHideDeckInfo");
    f.helpKey("pref23.view.hideDeckInfo.help");
    f.toggle(ui("pref23.view.displaySyncRate"), [&p] { return p.displaySyncRate(); },
             [&p](bool on) { p.setDisplaySyncRate(on); }, "prefDisplaySyncRate");
    f.toggle(ui("pref23.view.phraseNamesAlways"), [&p] { return p.phraseNamesAlways(); },
             [&p](bool on) { p.setPhraseNamesAlways(on); }, "prefPhraseNamesAlways");
    f.helpKey("pref23.view.phraseNamesAlways.help");
}

void browserPanelSection(PrefForm& f, AppModel& m) {
    LibraryController& l = m.library();
    Defaults& d = m.defaults();
    f.sectionKey("pref12.view.browserPanel");
    f.toggle(ui("pref12.view.showPreviewCue"), [&l] { return l.showPreviewCue(); },
             [&l](bool on) { l.setShowPreviewCue(on); });
    f.helpKey("pref12.view.showPreviewCue.help");
    f.toggle(ui("pref12.view.showPlaylistAllTracks"), defaultFlag(d, "showPlaylistAllTracks", true),
             [&d](bool on) { d.set("showPlaylistAllTracks", on); });
    f.toggle(ui("pref12.view.showPlaylistTrackNum"), defaultFlag(d, "showPlaylistTrackNum", true),
             [&d](bool on) { d.set("showPlaylistTrackNum", on); });
}

void mediaBrowserSection(PrefForm& f, AppModel& m) {
    LibraryController& l = m.library();
    f.sectionKey("pref21f.view.mediaBrowser");
    const std::vector<std::pair<const char*, bool MediaBrowserVisibility::*>> rows = {
        {"pref21f.view.mediaBrowser.iTunes", &MediaBrowserVisibility::iTunes},
        {"pref21f.view.mediaBrowser.cratelineXML", &MediaBrowserVisibility::cratelineXML},
        {"pref21v.view.mediaBrowser.relatedTracks", &MediaBrowserVisibility::relatedTracks},
        {"pref21v.view.mediaBrowser.trackSuggestion", &MediaBrowserVisibility::trackSuggestion},
        {"pref21be.view.mediaBrowser.explorer", &MediaBrowserVisibility::explorer}};
    for (const auto& [key, field] : rows) {
        const auto fld = field;
        f.toggle(ui(key), [&l, fld] { return l.mediaBrowser().*fld; },
                 [&l, fld](bool on) {
                     MediaBrowserVisibility v = l.mediaBrowser();
                     v.*fld = on;
                     l.setMediaBrowser(v);
                 });
    }
    f.helpKey("pref21f.view.mediaBrowser.help");
}

void browserTextSection(PrefForm& f, AppModel& m) {
    using T = BrowserTextSetting;
    LibraryController& l = m.library();
    f.sectionKey("pref21m.view.browse");
    f.slider(ui("pref21m.view.browse.fontSize"), int(T::positionsMin), int(T::positionsMax),
             [&l] { return int(T::fontSizePositionOf(l.browserText().fontSizeID)); },
             [&l](int v) {
                 T t = l.browserText();
                 t.fontSizeID = T::fontSizeIDAt(v);
                 l.setBrowserText(t);
             },
             [&l] { return QString::number(std::lround(T::fontHeightOf(l.browserText().fontSizeID))); }, {}, 28);
    f.toggle(ui("pref21m.view.browse.bold"), [&l] { return l.browserText().bold; },
             [&l](bool on) {
                 T t = l.browserText();
                 t.bold = on;
                 l.setBrowserText(t);
             });
    f.slider(ui("pref21m.view.browse.lineSpace"), int(T::positionsMin), int(T::positionsMax),
             [&l] { return int(T::lineSpacePositionOf(l.browserText().lineSpaceID)); },
             [&l](int v) {
                 T t = l.browserText();
                 t.lineSpaceID = T::lineSpaceIDAt(v);
                 l.setBrowserText(t);
             },
             [&l] { return QString::number(T::lineSpacePixelsOf(l.browserText().lineSpaceID)); }, {}, 28);
    f.button({}, ui("pref21m.view.browse.reset"), [&l] { l.setBrowserText(T::cratelineDefault()); });
    f.helpKey("pref21m.view.browse.help");
}

void effectPanelSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("r21ar.effectPanel");
    const auto shown = [&d] {
        const int v = defaultInt(d, FxPanelLayoutKeep::key, 3)();
        return v == 1 || v == 2 ? v : 3;
    };
    f.radio({}, {{ui("r21ar.effectPanel.beatFX"), 1}, {ui("r21ar.effectPanel.soundColorFX"), 2}, {ui("r21ar.effectPanel.both"), 3}},
            shown, [&d](int v) {
                // Only a real change is written.
                if (v != defaultInt(d, FxPanelLayoutKeep::key, 3)()) d.set(FxPanelLayoutKeep::key, int64_t(v));
            });
}

// ---- Controller page ----

void lockPicker(PrefForm& f, const char* label, const char* help, std::function<bool()> get,
                std::function<void(bool)> set) {
    f.radio(ui(label), {{ui("pref.lock"), 1}, {ui("pref.unlock"), 0}}, [get] { return get() ? 1 : 0; },
            [set](int v) { set(v == 1); });
    f.helpKey(help);
}

void deckLockSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.controller.deck");
    lockPicker(f, "pref.deck.loadLock", "pref.deck.loadLock.help", [&m] { return m.deckLoadLock(); },
               [&m](bool on) { m.setDeckLoadLock(on); });
    lockPicker(f, "pref.deck.needleLock", "pref.deck.needleLock.help", [&m] { return m.needleLock(); },
               [&m](bool on) { m.setNeedleLock(on); });
    lockPicker(f, "pref.deck.memoryCueCallLock", "pref.deck.memoryCueCallLock.help",
               [&m] { return m.memoryCueCallLock(); }, [&m](bool on) { m.setMemoryCueCallLock(on); });
}

void loadSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.deck.load");
    f.toggle(ui("pref.deck.loadStartAtCue"), [&m] { return m.loadStartAtCue(); },
             [&m](bool on) { m.setLoadStartAtCue(on); });
    f.helpKey("pref.deck.loadStartAtCue.help");
    f.toggle(ui("pref.deck.instantDoubles"), [&m] { return m.autoInstantDoubles(); },
             [&m](bool on) { m.setAutoInstantDoubles(on); });
    f.helpKey("pref.deck.instantDoubles.help");
}

void autoCueSection(PrefForm& f, AppModel& m) {
    Preferences16& p = m.prefs16();
    f.sectionKey("pref16.autoCue");
    auto* rowWidget = new QWidget(&f);
    auto* h = new QHBoxLayout(rowWidget);
    h->setContentsMargins(0, 0, 0, 0);
    std::vector<QPointer<QCheckBox>> boxes;
    for (int d = 1; d <= 4; ++d) {
        auto* box = new QCheckBox(fmt("pref16.autoCue.deck", {int64_t(d)}), rowWidget);
        h->addWidget(box);
        boxes.push_back(box);
        QObject::connect(box, &QCheckBox::toggled, box, [&p, &f, d](bool on) {
            auto decks = p.autoCueDecks();
            if (decks[size_t(d - 1)] == on) return;
            decks[size_t(d - 1)] = on;
            p.setAutoCueDecks(decks);
            if (f.written) f.written();
        });
    }
    h->addStretch(1);
    f.custom(rowWidget, [&p, boxes] {
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i]) {
                QSignalBlocker b(boxes[i]);
                boxes[i]->setChecked(p.autoCueDecks()[i]);
            }
    });
    ProbeRegistry::shared().contentProbe("prefAutoCueDecks", rowWidget, [&p] {
        QString s;
        for (bool on : p.autoCueDecks()) s += on ? '1' : '0';
        return s;
    });
    Choices levels;
    for (int v : CratelineAutoCue::values)
        levels.push_back({QString::number(std::lround(-6.0 * v - 30)) + QStringLiteral(" dB"), v});
    f.picker(ui("pref16.autoCue.level"), [levels] { return levels; }, [&p] { return p.autoCueLevel(); },
             [&p](int v) { p.setAutoCueLevel(v); }, "prefAutoCueLevel",
             [](int v) { return QString::number(v >= 1 && v <= 8 ? -6 * v - 30 : -60); });
    f.helpKey("pref16.autoCue.help2");
}

void jogSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.deck.jog");
    f.radio(ui("pref.deck.jogRotationSpeed"), {{ui("pref.deck.jogRpm33"), 1}, {ui("pref.deck.jogRpm45"), 2}},
            [&m] { return m.jogRotationSpeed() == 2 ? 2 : 1; }, [&m](int v) { m.setJogRotationSpeed(v); },
            "prefJogSpeed", [](int v) { return ui(v == 2 ? "pref.deck.jogRpm45" : "pref.deck.jogRpm33"); });
    f.helpKey("pref.deck.jogRotationSpeed.help");
}

void continuousSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.deck.continuous");
    f.toggle(ui("pref.deck.continuous.toggle"), [&m] { return m.continuousPlaying(); },
             [&m](bool on) { m.setContinuousPlaying(on); });
    f.helpKey("pref.deck.continuous.help");
}

void mixerSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.controller.mixer");
    auto edit = [&m](auto change) {
        return [&m, change](int v) {
            MixerSettings s = m.mixerSettings();
            change(s, v);
            m.setMixerSettings(s);
        };
    };
    f.radio(ui("pref.mixer.eq"), {{ui("pref.mixer.eqMode"), 0}, {ui("pref.mixer.isolator"), 1}},
            [&m] { return m.mixerSettings().isolator ? 1 : 0; },
            edit([](MixerSettings& s, int v) { s.isolator = v == 1; }));
    QWidget* type = f.radio(ui("pref.mixer.eqType"), {{QStringLiteral("KMX-900NVS"), 0}, {QStringLiteral("KMX-900NVS2"), 1}},
                            [&m] { return m.mixerSettings().eqTypeNVS2 ? 1 : 0; },
                            edit([](MixerSettings& s, int v) { s.eqTypeNVS2 = v == 1; }));
    f.enabledWhen(type, [&m] { return !m.mixerSettings().isolator; });
    f.helpKey("pref.mixer.eq.help");
    f.radio(ui("pref.mixer.faderCurve"),
            {{ui("pref.mixer.curveExp"), 0}, {ui("pref.mixer.curveLinear"), 1}, {ui("pref.mixer.curveLog"), 2}},
            [&m] { return int(m.mixerSettings().channelFaderCurve); },
            edit([](MixerSettings& s, int v) { s.channelFaderCurve = v; }));
    // 32 steps of 1/32 between smooth and sharp.
    f.slider(ui("pref.mixer.crossfaderCurve"), 0, 32,
             [&m] { return int(std::lround(double(m.mixerSettings().crossfaderCurve) * 32)); },
             edit([](MixerSettings& s, int v) { s.crossfaderCurve = float(v) / 32.0f; }),
             [&m] {
                 const double c = m.mixerSettings().crossfaderCurve;
                 return c <= 0.5 ? ui("pref.mixer.curveSmooth") : ui("pref.mixer.curveSharp");
             },
             {}, 60);
    f.toggle(ui("pref.mixer.crossfaderReverse"), [&m] { return m.mixerSettings().crossfaderReverse; },
             [&m](bool on) {
                 MixerSettings s = m.mixerSettings();
                 s.crossfaderReverse = on;
                 m.setMixerSettings(s);
             });
    Choices levels;
    for (int db : {-21, -18, -15, -12, -9, -6, -3}) levels.push_back({QString::number(db) + QStringLiteral(" dB"), db});
    levels.push_back({ui("pref.mixer.outputNone"), 0});
    f.picker(ui("pref.mixer.outputLevel"), [levels] { return levels; },
             [&m] {
                 const float v = m.mixerSettings().outputLevelDB;
                 return std::isfinite(v) && v == std::round(v) ? int(v) : 1;  // 1: no entry
             },
             edit([](MixerSettings& s, int v) { s.outputLevelDB = float(v); }));
    f.helpKey("pref.mixer.outputLevel.help");
}

void unitSection(PrefForm& f, AppModel& m) {
    using U = ControllerUnitSettings;
    auto editInt = [&m](int U::*field) {
        return [&m, field](int v) {
            U u = m.controllerUnit();
            u.*field = v;
            m.setControllerUnit(u);
        };
    };
    auto editBool = [&m](bool U::*field) {
        return [&m, field](bool v) {
            U u = m.controllerUnit();
            u.*field = v;
            m.setControllerUnit(u);
        };
    };
    auto readInt = [&m](int U::*field) { return [&m, field] { return m.controllerUnit().*field; }; };
    auto readBool = [&m](bool U::*field) { return [&m, field] { return m.controllerUnit().*field; }; };
    f.sectionKey("pref.unit");
    f.radio(ui("pref.unit.backSpin"),
            {{ui("pref.unit.backSpinShort"), 1}, {ui("pref.unit.backSpinNormal"), 2}, {ui("pref.unit.backSpinLong"), 3}},
            readInt(&U::backSpinLength), editInt(&U::backSpinLength), "prefUnitBackSpin");
    f.toggle(ui("pref.unit.faderStart"), readBool(&U::faderStart), editBool(&U::faderStart), "prefUnitFaderStart");
    f.slider(ui("pref.unit.cutLag"), 0, 52, readInt(&U::cutLag), editInt(&U::cutLag),
             [&m] { return PreferenceSections::cutLagText(m.controllerUnit().cutLag); }, "prefUnitCutLag", 64);
    f.radio(ui("pref.unit.levelMeter"),
            {{ui("pref.unit.levelMeterChannel"), 1}, {ui("pref.unit.levelMeterMaster"), 0}},
            [&m] { return m.controllerUnit().levelMeterChannel ? 1 : 0; },
            [editBool](int v) { editBool(&U::levelMeterChannel)(v == 1); }, "prefUnitLevelMeter",
            [](int v) { return v == 1 ? QStringLiteral("channel") : QStringLiteral("master"); });
    f.radio(ui("pref.unit.micInput"), {{ui("pref.unit.micLowLatency"), 1}, {ui("pref.unit.micEffect"), 0}},
            [&m] { return m.controllerUnit().micLowLatency ? 1 : 0; },
            [editBool](int v) { editBool(&U::micLowLatency)(v == 1); }, "prefUnitMic",
            [](int v) { return v == 1 ? QStringLiteral("low latency") : QStringLiteral("effect"); });
    f.helpKey("pref.unit.help");

    f.sectionKey("pref23.unit.slipMode");
    f.toggle(ui("pref23.unit.slipModeFlashing"), readBool(&U::slipModeFlashing), editBool(&U::slipModeFlashing),
             "prefUnitSlipFlashing");
    f.toggle(ui("pref23.unit.slipButtonLED"), [&m] { return m.controllerUnit().slipBlinkMode != 2; },
             [editInt](bool on) { editInt(&U::slipBlinkMode)(on ? 1 : 2); }, "prefUnitSlipLED");

    f.sectionKey("pref23.unit.autoBeatLoop");
    Choices loops;
    for (int n = 1; n <= 7; ++n) loops.push_back({ui("pref23.unit.autoBeatLoop." + std::to_string(n)), n});
    f.picker(ui("pref23.unit.autoBeatLoop"), [loops] { return loops; }, readInt(&U::autoBeatLoop),
             editInt(&U::autoBeatLoop), "prefUnitAutoBeatLoop");
    f.helpKey("pref23.unit.autoBeatLoop.help");

    // The unit's mixer, microphone and jog.
    auto choice = [&](const char* title, int U::*field, Choices c, const char* probe) {
        f.picker(ui(title), [c] { return c; }, readInt(field), editInt(field), QString::fromLatin1(probe));
    };
    auto toggle = [&](const char* title, bool U::*field, const char* probe) {
        f.toggle(ui(title), readBool(field), editBool(field), QString::fromLatin1(probe));
    };
    auto numbers = [](int n) {
        Choices c;
        for (int i = 1; i <= std::max(1, n); ++i) c.push_back({QString::number(i), i});
        return c;
    };
    f.sectionKey("pref27.unit.mixer");
    choice("pref27.unit.mixerMode", &U::unitMixerMode,
           {{ui("pref27.unit.mixerMode.2ch"), 1}, {ui("pref27.unit.mixerMode.4ch"), 2}}, "prefUnitMixerMode");
    choice("pref27.unit.masterAtt", &U::masterAttLevel,
           {{QStringLiteral("0 dB"), 1}, {ui("pref27.unit.masterAtt.2"), 2}, {ui("pref27.unit.masterAtt.3"), 3}},
           "prefUnitMasterAtt");
    choice("pref27.unit.boothAtt", &U::boothAttLevel,
           {{QStringLiteral("0 dB"), 1}, {QStringLiteral("-6 dB"), 2}, {QStringLiteral("-12 dB"), 3}}, "prefUnitBoothAtt");
    choice("pref27.unit.boothMono", &U::boothMonoStereo,
           {{ui("pref27.unit.monaural"), 1}, {ui("pref27.unit.stereo"), 2}}, "prefUnitBoothMono");
    choice("pref27.unit.headphones", &U::headphoneMonoSplit,
           {{ui("pref27.unit.headphones.stereo"), 1}, {ui("pref27.unit.headphones.split"), 2}}, "prefUnitHeadphones");
    toggle("pref27.unit.headphoneInvert", &U::headphoneInvert, "prefUnitHeadphoneInvert");
    toggle("pref27.unit.autoStandby", &U::autoStandby, "prefUnitAutoStandby");
    f.sectionKey("pref27.unit.mic");
    choice("pref27.unit.micMaxLevel", &U::micMaximumInputLevel,
           {{ui("pref27.unit.low"), 1}, {ui("pref27.unit.high"), 2}}, "prefUnitMicMaxLevel");
    toggle("pref27.unit.micLowCut", &U::micLowCutFilter, "prefUnitMicLowCut");
    toggle("pref27.unit.micBooth", &U::micBoothOutput, "prefUnitMicBooth");
    toggle("pref27.unit.micRecOut", &U::micRecOut, "prefUnitMicRecOut");
    toggle("pref27.unit.micLimiter", &U::micPeakLimiter, "prefUnitMicLimiter");
    toggle("pref27.unit.micLimiterMaster", &U::micPeakLimiterMaster, "prefUnitMicLimiterMaster");
    toggle("pref27.unit.micLimiterBooth", &U::micPeakLimiterBooth, "prefUnitMicLimiterBooth");
    f.helpKey("pref31.routing.help");
    f.sectionKey("pref27.unit.jog");
    Choices illumination;
    for (int n = 1; n <= 6; ++n) illumination.push_back({ui("pref27.unit.jogIllumination." + std::to_string(n)), n});
    choice("pref27.unit.jogIllumination", &U::jogIllumination, illumination, "prefUnitJogIllumination");
    choice("pref27.unit.jogLed", &U::jogLedBrightness, numbers(4), "prefUnitJogLed");
    choice("pref27.unit.jogDisplay", &U::jogDisplayMode,
           {{ui("pref27.unit.jogDisplay.info"), 1}, {ui("pref27.unit.jogDisplay.artwork"), 2}}, "prefUnitJogDisplay");
    choice("pref27.unit.jogDisplayBrightness", &U::jogDisplayBrightness, numbers(5), "prefUnitJogDisplayBrightness");
    choice("pref27.unit.oledBrightness", &U::oledBrightness, numbers(3), "prefUnitOledBrightness");
    choice("pref27.unit.ringColor", &U::jogRingColor,
           {{ui("pref27.unit.ringColor.1"), 1}, {ui("pref27.unit.ringColor.2"), 2}, {ui("pref27.unit.ringColor.custom"), 3}},
           "prefUnitRingColor");
    QWidget* custom = f.stepper(
        [&m] { return fmt("pref27.unit.ringColor.customValue", {int64_t(m.controllerUnit().jogRingCustomColor)}); }, 0,
        16, readInt(&U::jogRingCustomColor), editInt(&U::jogRingCustomColor), "prefUnitRingCustom");
    f.shownWhen(custom, [&m] { return m.controllerUnit().jogRingColor == 3; });
    f.helpKey("pref27.unit.help");
}

QString beatStepLabel(double beats) {
    if (beats >= 1) return QString::number(std::lround(beats)) + QStringLiteral("/1");
    return QStringLiteral("1/") + QString::number(std::lround(1.0 / beats));
}

void quantizeSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.quantize");
    auto edit = [&m](auto change) {
        QuantizeSettings q = m.quantize();
        change(q);
        m.setQuantize(q);
    };
    f.toggle(ui("pref.quantize.immediate"), [&m] { return m.quantize().immediate; },
             [edit](bool on) { edit([on](QuantizeSettings& q) { q.immediate = on; }); });
    f.helpKey("pref.quantize.immediate.help");
    // A beat row: a switch (on: 1 beat, off: 0) and the step picker, usable while on.
    auto beatRow = [&](const char* title, double QuantizeSettings::*field, const char* help) {
        f.toggle(ui(title), [&m, field] { return m.quantize().*field > 0; },
                 [edit, field](bool on) { edit([on, field](QuantizeSettings& q) { q.*field = on ? 1.0 : 0.0; }); });
        Choices steps;
        for (size_t i = 0; i < std::size(QuantizeSettings::steps); ++i)
            steps.push_back({beatStepLabel(QuantizeSettings::steps[i]), int(i)});
        QWidget* picker = f.picker(
            QStringLiteral(" "), [steps] { return steps; },
            [&m, field] {
                const double v = m.quantize().*field;
                for (size_t i = 0; i < std::size(QuantizeSettings::steps); ++i)
                    if (QuantizeSettings::steps[i] == v) return int(i);
                return -1;
            },
            [edit, field](int i) {
                if (i < 0 || i >= int(std::size(QuantizeSettings::steps))) return;
                edit([i, field](QuantizeSettings& q) { q.*field = QuantizeSettings::steps[size_t(i)]; });
            });
        f.enabledWhen(picker, [&m, field] { return m.quantize().*field > 0; });
        if (help) f.helpKey(help);
    };
    beatRow("pref.quantize.snap", &QuantizeSettings::snapBeats, "pref.quantize.snap.help");
    beatRow("pref.quantize.hotCue", &QuantizeSettings::hotCueBeats, nullptr);
    beatRow("pref.quantize.loop", &QuantizeSettings::loopBeats, nullptr);
    f.toggle(ui("pref.quantize.reverse"), [&m] { return m.quantize().reverse; },
             [edit](bool on) { edit([on](QuantizeSettings& q) { q.reverse = on; }); });
    f.helpKey("pref.quantize.type.help");
    f.radio(ui("pref.quantize.setting"), {{ui("pref.quantize.eachDeck"), 0}, {ui("pref.quantize.allDecks"), 1}},
            [&m] { return m.quantize().allDecks ? 1 : 0; },
            [edit](int v) { edit([v](QuantizeSettings& q) { q.allDecks = v == 1; }); });
}

void smartFaderSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("pref.smartFader");
    f.radio(ui("pref.smartFader.fader"),
            {{ui("pref.smartFader.both"), 0}, {ui("pref.smartFader.crossfader"), 1}, {ui("pref.smartFader.channel"), 2}},
            [&m] { return m.smartFaderFader(); }, [&m](int v) { m.setSmartFaderFader(v); });
    f.toggle(ui("pref.smartFader.recommendedCurve"), defaultFlag(d, SmartFaderSettings::recommendedCurveKey, true),
             [&d, &m](bool on) {
                 d.set(SmartFaderSettings::recommendedCurveKey, on);
                 SmartFaderSettings s = m.engine().smartFaderSettings();
                 s.recommendedCurve = on;
                 m.engine().send(EngineCommand::smartFader(s));
             });
    f.helpKey("pref.smartFader.help");
}

void samplerAutoSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("r21q.samplerAuto");
    f.toggle(ui("r21q.samplerAuto.toggle"), [&d] { return SamplerKeys::panelAutoOpen(d); },
             [&d](bool on) { SamplerKeys::setPanelAutoOpen(on, d); });
}

void captureSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("r21ar.capture");
    const auto shownFolder = [&d] {
        if (auto folder = SamplerCaptureSettings::folder(d)) return QString::fromStdString(folder->string());
        return QString::fromStdString(SamplerKeys::defaultCaptureFolder().string());
    };
    auto choose = [&d, &f] {
        const auto start = SamplerCaptureSettings::folder(d).value_or(SamplerKeys::defaultCaptureFolder());
        const QString picked =
            QFileDialog::getExistingDirectory(&f, ui("r21ar.capture.folder"), QString::fromStdString(start.string()));
        if (!picked.isEmpty()) SamplerCaptureSettings::setFolder(std::filesystem::path(picked.toStdString()), d);
    };
    f.path(ui("r21ar.capture.folder"), shownFolder,
           {{ui("r21ar.capture.browse"), choose}, {ui("r21ar.capture.reset"), [&d] { SamplerCaptureSettings::setFolder(std::nullopt, d); }}},
           {{}, [&d] { return SamplerCaptureSettings::folder(d).has_value(); }});
    Choices banks;
    for (int b = 1; b <= 4; ++b) banks.push_back({fmt("r21ar.capture.bankN", {int64_t(b)}), b});
    f.picker(ui("r21ar.capture.bank"), [banks] { return banks; }, [&d] { return SamplerCaptureSettings::bank(d); },
             [&d](int b) { SamplerCaptureSettings::setBank(b, d); });
    f.helpKey("r21ar.capture.help");
    f.toggle(ui("pref21be.capture.loopIfEmpty"), [&d] { return SamplerKeys::loopCaptureIfEmpty(d); },
             [&d](bool on) { SamplerKeys::setLoopCaptureIfEmpty(on, d); });
    f.helpKey("pref21be.capture.loopIfEmpty.help");
}

void eqControlSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("r21ar.eqControl");
    f.radio({}, {{ui("r21ar.eqControl.twoBand"), 1}, {ui("r21ar.eqControl.threeBand"), 2}},
            [&d] { return defaultInt(d, "NobControl", 1)() == 2 ? 2 : 1; },
            [&d](int v) {
                if (v != defaultInt(d, "NobControl", 1)()) d.set("NobControl", int64_t(v));
            });
    f.helpKey("r21ar.eqControl.help");
}

void takeoverSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref21bs.takeover");
    f.toggle(ui("pref21bs.takeover.eqIso"), [&m] { return m.takeoverEqPartIso(); },
             [&m](bool on) { m.setTakeoverEqPartIso(on); });
    f.helpKey("pref21bs.takeover.eqIso.help");
}

// ---- Advanced page ----

void advancedSyncSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.adv.beatBpmSync");
    f.radio(ui("pref.adv.syncType"), {{ui("pref.adv.beatSync"), 0}, {ui("pref.adv.bpmSync"), 1}},
            [&m] { return m.bpmSyncOnly() ? 1 : 0; }, [&m](int v) { m.setBpmSyncOnly(v == 1); }, "prefSyncType",
            [](int v) { return v == 1 ? QStringLiteral("bpm") : QStringLiteral("beat"); });
    f.helpKey("pref.adv.syncType.help");
    f.toggle(ui("pref.adv.octaveSync"), [&m] { return m.allowOctaveSync(); },
             [&m](bool on) { m.setAllowOctaveSync(on); }, "prefOctaveSync");
    f.helpKey("pref.adv.octaveSync.help");
}

void advancedHotCueSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.adv.hotCue");
    f.toggle(ui("pref.adv.smartCue"), [&m] { return m.smartCue(); }, [&m](bool on) { m.setSmartCue(on); },
             "prefSmartCue");
    f.helpKey("pref.adv.smartCue.help");
    f.toggle(ui("pref.adv.gateCue"), [&m] { return m.gateCue(); }, [&m](bool on) { m.setGateCue(on); }, "prefGateCue");
    f.helpKey("pref.adv.gateCue.help");
}

void advancedBrowseSection(PrefForm& f, AppModel& m) {
    LibraryController& l = m.library();
    Defaults& d = m.defaults();
    f.sectionKey("pref.adv.browse");
    f.toggle(ui("pref.adv.myTagComments"), [&l] { return l.myTagToComments(); },
             [&l](bool on) { l.setMyTagToCommentsOption(on); });
    f.slider(ui("pref12.adv.playbackTime"), 1, 60, [&l] { return int(std::clamp<int64_t>(l.playedTime(), 1, 60)); },
             [&l](int v) { l.setPlayedTime(v); },
             [&l] { return fmt("pref12.adv.playbackTime.value", {int64_t(l.playedTime())}); }, {}, 52);
    f.helpKey("pref12.adv.playbackTime.help");
    f.sectionKey("r21ao.pref.tagList");
    f.toggle(ui("r21ao.pref.tagList.removeOnLoad"), defaultFlag(d, "library.tagList.removeOnLoad", false),
             [&d](bool on) { d.set("library.tagList.removeOnLoad", on); });
    f.toggle(ui("r21ao.pref.tagList.clearOnQuit"), defaultFlag(d, "library.tagList.clearOnQuit", false),
             [&d](bool on) { d.set("library.tagList.clearOnQuit", on); });
    f.sectionKey("r21bb.pref.libraryProtection");
    f.toggle(ui("r21bb.pref.libraryProtection.toggle"), [&d] { return LibraryProtection21BB::isOn(d); },
             [&d](bool on) { d.set(LibraryProtection21BB::key, on); }, "prefLibraryProtection");
    f.helpKey("r21bb.pref.libraryProtection.help");
    f.sectionKey("r21ao.pref.itunes");
    f.toggle(ui("r21ao.pref.itunes.convertGrouping"), defaultFlag(d, "library.itunes.convertGrouping", false),
             [&d](bool on) { d.set("library.itunes.convertGrouping", on); });
}

void advancedDatabaseSection(PrefForm& f, AppModel& m) {
    Defaults& d = m.defaults();
    f.sectionKey("pref16.database");
    f.path(ui("pref16.database.folder"), [&m] { return QString::fromStdString(m.libraryFolder().string()); },
           {{ui("pref.rec.choose"), [&m] { m.chooseFolder(); }}});
    f.path(ui("pref16.database.xml"),
           [&d] {
               const auto v = d.stringValue("cratelineXML");
               return v ? QString::fromStdString(*v) : ui("pref.audio.none");
           },
           {{ui("pref.rec.choose"), [&m] { m.chooseCratelineXML(); }}});
    f.button(ui("pref16.database.backup"), ui("pref16.database.backupButton"),
             [&m] { m.library().backup(m.tracks()); });
    f.helpKey("pref16.database.help");
}

// ---- Analysis page ----

void analysisRows(PrefForm& f, AppModel& m) {
    Preferences16& p = m.prefs16();
    f.sectionKey("pref.analysis.track");
    f.toggle(ui("pref.analysis.highPrecision"), [&p] { return p.highPrecision(); },
             [&p](bool on) { p.setHighPrecision(on); }, "prefHighPrecision");
    f.helpKey("pref16.analysis.highPrecision.help");
    Choices ranges;
    for (const auto& r : AnalysisBPMRange::allCases) ranges.push_back({QString::fromStdString(r.label()), r.rawValue()});
    f.picker(ui("pref.analysis.bpmRange"), [ranges] { return ranges; }, [&p] { return p.bpmRange().rawValue(); },
             [&p](int v) {
                 if (auto r = AnalysisBPMRange::fromRawValue(v)) p.setBpmRange(*r);
             },
             "prefBpmRange",
             [](int v) {
                 const auto r = AnalysisBPMRange::fromRawValue(v);
                 return r ? QString::fromStdString(r->label()) : QString();
             });
    f.helpKey("pref16.analysis.bpmRange.help");
    f.toggle(ui("pref.analysis.writeKey"), [&p] { return p.writeKeyToTag(); }, [&p](bool on) { p.setWriteKeyToTag(on); },
             "prefWriteKey");
    f.helpKey("pref16.analysis.writeKey.help");
    using M = AnalysisProcessMode;
    f.radio(ui("pref.analysis.process"),
            {{ui("pref16.analysis.process.performance"), int(M::performance)},
             {ui("pref16.analysis.process.normal"), int(M::normal)},
             {ui("pref16.analysis.process.powerSaving"), int(M::powerSaving)}},
            [&p] { return p.analysisProcess().rawValue(); },
            [&p](int v) {
                if (auto mode = M::fromRawValue(v)) p.setAnalysisProcess(*mode);
            },
            "prefAnalysisProcess",
            [](int v) {
                return v == M::powerSaving  ? QStringLiteral("power saving")
                       : v == M::performance ? QStringLiteral("performance")
                                             : QStringLiteral("normal");
            });
    f.helpKey("pref16.analysis.process.help");
}

// ---- Extensions page ----

void kplLightingSection(PrefForm& f, AppModel& m) {
    VideoLightingHub& hub = m.lighting();
    f.sectionKey("lighting.kpl.title");
    const std::vector<std::pair<const char*, bool KPLLightingSettings::*>> rows = {
        {"lighting.kpl.enable", &KPLLightingSettings::enabled},
        {"lighting.kpl.prioritizeMaster", &KPLLightingSettings::prioritizeMaster}};
    for (const auto& [key, field] : rows) {
        const auto fld = field;
        f.toggle(ui(key), [&hub, fld] { return hub.kplSettings().*fld; },
                 [&hub, fld](bool on) {
                     KPLLightingSettings s = hub.kplSettings();
                     s.*fld = on;
                     hub.setKplSettings(s);
                 });
    }
}

void stemsSection(PrefForm& f, AppModel& m) {
    f.sectionKey("pref.ext.stems");
    f.toggle(ui("pref.ext.stems.enable"), [&m] { return m.stemsEnabled(); }, [&m](bool on) { m.setStemsEnabled(on); },
             "prefStems");
    f.helpKey("pref.ext.stems.help");
}

// ---- Audio page ----

void micInputSection(PrefForm& f, AppModel& m);
void inputChannelRows(PrefForm& f, AppModel& m);

// The device's rates and buffer sizes are asked of the device only when the device or a choice
// changes, not at every refresh (an ALSA device is opened to be asked).
struct DeviceFacts {
    std::optional<uint32_t> id;
    bool stale = true;
    std::vector<double> rates;
    std::vector<int> sizes;
    void update(AppModel& m) {
        const auto& out = m.currentOutput();
        const std::optional<uint32_t> now = out ? std::optional(out->id) : std::nullopt;
        if (!stale && now == id) return;
        id = now;
        stale = false;
        rates = now ? m.outputSampleRates() : std::vector<double>{};
        sizes = now ? m.outputBufferSizes() : std::vector<int>{};
    }
};

int channelCount(AppModel& m) { return m.currentOutput() ? m.currentOutput()->outputChannels : 2; }

void metronomePreviewRows(PrefForm& f, AppModel& m) {
    Preferences16& p = m.prefs16();
    Choices sounds, levels;
    for (int n = 0; n <= 2; ++n) {
        sounds.push_back({fmt("pref16.metronome.sound", {int64_t(n + 1)}), n});
        levels.push_back({fmt("pref16.metronome.level", {int64_t(n + 1)}), n});
    }
    auto* holder = new QWidget(&f);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(ui("pref.audio.metronome"), holder);
    label->setFixedWidth(210);
    h->addWidget(label);
    auto* sound = new QComboBox(holder);
    auto* level = new QComboBox(holder);
    for (auto* c : {sound, level}) c->setFixedWidth(110);
    for (const auto& s : sounds) sound->addItem(s.label, s.value);
    for (const auto& l : levels) level->addItem(l.label, l.value);
    h->addWidget(sound);
    h->addWidget(level);
    h->addStretch(1);
    QObject::connect(sound, &QComboBox::activated, sound, [&p, &f](int i) {
        p.setMetronomeSound(i);
        if (f.written) f.written();
    });
    QObject::connect(level, &QComboBox::activated, level, [&p, &f](int i) {
        p.setMetronomeLevel(i);
        if (f.written) f.written();
    });
    f.custom(holder, [&p, sound, level] {
        QSignalBlocker a(sound), b(level);
        sound->setCurrentIndex(p.metronomeSound());
        level->setCurrentIndex(p.metronomeLevel());
    });
    ProbeRegistry::shared().contentProbe("prefMetronome", holder, [&p] {
        return QString::number(p.metronomeSound() + 1) + QLatin1Char(' ') + QString::number(p.metronomeLevel() + 1);
    });
    f.helpLive([&p] { return ui(p.headphonesAvailable() ? "pref16.metronome.help" : "pref16.metronome.helpNoHeadphones"); });
    const auto percent = [&p] { return QString::number(std::lround(p.previewVolume() * 100)); };
    f.slider(ui("pref.audio.previewVolume"), 0, 100, [&p] { return int(std::lround(p.previewVolume() * 100)); },
             [&p](int v) { p.setPreviewVolume(v / 100.0); }, [percent] { return percent() + QStringLiteral(" %"); }, {},
             44);
    ProbeRegistry::shared().contentProbe("prefPreviewVolume", holder, percent);
    f.helpKey("pref16.preview.help");
}

void mixerModeRows(PrefForm& f, AppModel& m) {
    Preferences16& p = m.prefs16();
    QWidget* mode = f.radio(ui("pref.audio.mixerMode"),
                            {{ui("pref.audio.mixerInternal"), 0}, {ui("pref.audio.mixerExternal"), 1}},
                            [&m] { return m.outputRouting().external ? 1 : 0; },
                            [&p](int v) { p.setExternalMixer(v == 1); }, "prefMixerMode",
                            [](int v) { return v == 1 ? QStringLiteral("external") : QStringLiteral("internal"); });
    f.enabledWhen(mode, [&m] {
        const auto& out = m.currentOutput();
        return DeviceRules::mixerMode(out ? out->name : std::string()) == DeviceRules::MixerMode::selectable;
    });
    auto pairs = [&m] {
        Choices c{{ui("pref.audio.none"), -1}};
        for (int first : PreferenceSections::busChoices(channelCount(m), false))
            c.push_back({QString::number(first + 1) + QLatin1Char('-') + QString::number(first + 2), first});
        return c;
    };
    const auto external = [&m] { return m.outputRouting().external; };
    for (int deck = 1; deck <= 4; ++deck) {
        QWidget* row = f.picker(
            fmt("pref16.mixer.deckOutput", {int64_t(deck)}), pairs,
            [&m, deck] {
                const auto& d = m.outputRouting().decks;
                return deck <= int(d.size()) ? d[size_t(deck - 1)] : -1;
            },
            [&p, deck](int v) { p.setDeckOutput(deck, v); });
        f.shownWhen(row, external);
    }
    QWidget* sampler = f.picker(ui("pref16.mixer.samplerOutput"), pairs, [&m] { return m.outputRouting().sampler; },
                                [&m](int v) {
                                    OutputRouting r = m.outputRouting();
                                    r.sampler = v;
                                    m.setRouting(r);
                                });
    f.shownWhen(sampler, external);
    QWidget* preview = f.picker(ui("pref16.mixer.previewOutput"), pairs, [&m] { return m.outputRouting().preview; },
                                [&m](int v) {
                                    OutputRouting r = m.outputRouting();
                                    r.preview = v;
                                    m.setRouting(r);
                                });
    f.shownWhen(preview, external);
    QLabel* help = f.helpLive([&m] {
        return ui(channelCount(m) < 4 ? "pref16.mixer.externalTwoChannels" : "pref16.mixer.external.help");
    });
    f.shownWhen(help, external);
}

void audioConfiguration(PrefForm& f, AppModel& m) {
    auto facts = std::make_shared<DeviceFacts>();
    f.section({});
    f.picker(ui("pref.audio.device"),
             [&m] {
                 Choices c;
                 for (const auto& d : m.audioDevices())
                     c.push_back({fmt("pref.audio.deviceItem", {d.name, int64_t(d.outputChannels)}), int(d.id)});
                 return c;
             },
             [&m] { return m.currentOutput() ? int(m.currentOutput()->id) : -1; },
             [&m, facts](int id) {
                 for (const auto& d : m.audioDevices())
                     if (int(d.id) == id) {
                         m.selectOutput(d);
                         facts->stale = true;
                         return;
                     }
             },
             "prefAudioDevice", [&m](int) {
                 return m.currentOutput() ? QString::fromStdString(m.currentOutput()->name) : QStringLiteral("none");
             });
    QWidget* rate = f.picker(
        ui("pref.audio.sampleRate"),
        [&m, facts] {
            facts->update(m);
            Choices c;
            for (double r : facts->rates) c.push_back({QString::number(r, 'g', 10) + QStringLiteral(" Hz"), int(r)});
            return c;
        },
        [&m] { return int(std::lround(m.outputSampleRate())); },
        [&m, facts](int r) {
            m.setSampleRate(double(r));
            facts->stale = true;
        },
        "prefAudioRate", [&m](int) { return QString::number(m.outputSampleRate(), 'g', 10); });
    f.shownWhen(rate, [&m] { return m.currentOutput().has_value(); });
    f.enabledWhen(rate, [&m, facts] {
        facts->update(m);
        return facts->rates.size() >= 2;
    });
    QWidget* buffer = f.picker(
        ui("pref.audio.bufferSize"),
        [&m, facts] {
            facts->update(m);
            Choices c;
            for (int s : facts->sizes) c.push_back({PreferenceSections::bufferItem(s, m.outputSampleRate()), s});
            return c;
        },
        [&m] { return m.outputBufferFrames(); },
        [&m, facts](int s) {
            m.setBufferSize(s);
            facts->stale = true;
        },
        "prefAudioBuffer", [&m](int) { return QString::number(m.outputBufferFrames()); });
    f.shownWhen(buffer, [&m] { return m.currentOutput().has_value(); });
    metronomePreviewRows(f, m);
    f.value(ui("pref.audio.controlDevice"), [&m] { return m.controllerStatus(); });
}

void audioInputOutput(PrefForm& f, AppModel& m) {
    f.section({});
    mixerModeRows(f, m);
    f.sectionKey("pref.audio.outputChannels");
    QWidget* split = f.toggle(ui("monoSplit.button"), [&m] { return m.monoSplitStatus() == 0; },
                              [&m](bool on) { m.setMonoSplit(on); }, "prefMonoSplit");
    f.shownWhen(split, [&m] { return m.monoSplitStatus() != 2; });
    auto busPicker = [&](const char* label, int OutputRouting::*field, bool allowNone) {
        f.picker(ui(label),
                 [&m, allowNone] {
                     const bool mono = m.outputRouting().monoSplit;
                     Choices c;
                     if (allowNone) c.push_back({ui("pref.audio.none"), -1});
                     for (int ch : PreferenceSections::busChoices(channelCount(m), mono))
                         c.push_back({mono ? QString::number(ch + 1)
                                           : QString::number(ch + 1) + QLatin1Char('-') + QString::number(ch + 2),
                                      ch});
                     return c;
                 },
                 [&m, field] { return m.outputRouting().*field; },
                 [&m, field](int v) {
                     OutputRouting r = m.outputRouting();
                     r.*field = v;
                     m.setRouting(r);
                 });
    };
    busPicker("pref.audio.masterOutput", &OutputRouting::master, false);
    busPicker("pref.audio.headphonesOutput", &OutputRouting::headphones, true);
    busPicker("pref.audio.boothOutput", &OutputRouting::booth, true);
    QLabel* note = f.helpLive([&m] {
        return fmt("pref.audio.twoChannelNote", {m.currentOutput() ? m.currentOutput()->name : std::string()});
    });
    f.shownWhen(note, [&m] { return channelCount(m) <= 3; });
    f.sectionKey("pref.audio.masterOutput");
    f.radio(ui("pref.audio.monoStereo"), {{ui("pref.audio.mono"), 1}, {ui("pref.audio.stereo"), 0}},
            [&m] { return m.mixerSettings().mono ? 1 : 0; },
            [&m](int v) {
                MixerSettings s = m.mixerSettings();
                s.mono = v == 1;
                m.setMixerSettings(s);
            });
    f.toggle(ui("pref.audio.peakLimiter"), [&m] { return m.mixerSettings().limiter; },
             [&m](bool on) {
                 MixerSettings s = m.mixerSettings();
                 s.limiter = on;
                 m.setMixerSettings(s);
             });
    f.helpKey("pref.audio.peakLimiter.help");
    micInputSection(f, m);
    inputChannelRows(f, m);
}

// The input channel count of the first device of `devices` named `name`; 0 when none is.
int inputChannelsOf(const std::vector<MicDeviceInfo>& devices, const std::string& name) {
    for (const auto& d : devices)
        if (d.name == name) return d.inputChannels;
    return 0;
}

// The microphone's device and how many microphones the channel serves. The device list is read
// when the section is built (the page coming on screen), not at every refresh: an ALSA device is
// opened to be asked.
void micInputSection(PrefForm& f, AppModel& m) {
    MissingFeaturesModel& mic = m.missing();
    auto devices = std::make_shared<std::vector<MicDeviceInfo>>(mic.inputDevices());
    f.sectionKey("pref.audio.micInput");
    // Entry 0 is none, 1...n the devices, n + 1 a stored device that is gone.
    auto names = [&mic, devices] {
        std::vector<std::string> out{std::string()};
        for (const auto& d : *devices) out.push_back(d.name);
        const std::string& chosen = mic.micDeviceName();
        if (!chosen.empty() && std::find(out.begin() + 1, out.end(), chosen) == out.end()) out.push_back(chosen);
        return out;
    };
    f.picker(ui("pref.audio.micDevice"),
             [&mic, devices, names] {
                 const auto all = names();
                 Choices c;
                 for (size_t i = 0; i < all.size(); ++i) {
                     QString text;
                     if (i == 0) text = ui("pref.audio.micNone");
                     else if (i <= devices->size()) text = QString::fromStdString(all[i]);
                     else text = fmt("pref.audio.micDeviceMissing", {all[i]});
                     c.push_back({text, int(i)});
                 }
                 return c;
             },
             [&mic, names] {
                 const auto all = names();
                 const auto it = std::find(all.begin(), all.end(), mic.micDeviceName());
                 return it == all.end() ? 0 : int(it - all.begin());
             },
             [&mic, names](int v) {
                 const auto all = names();
                 if (v >= 0 && v < int(all.size())) mic.setMicDeviceName(all[size_t(v)]);
             },
             "prefMicDevice", [&mic](int) { return QString::fromStdString(mic.micDeviceName()); });
    f.helpKey("pref.audio.micDevice.help");
    f.radio(ui("pref31.micCount"), {{ui("pref31.micCount1"), 1}, {ui("pref31.micCount2"), 2}},
            [&mic] { return mic.micCount(); }, [&mic](int v) { mic.setMicCount(v); }, "prefMicCount");
}

// Which input channel the microphone takes and which channel pair each deck's timecode comes in on.
void inputChannelRows(PrefForm& f, AppModel& m) {
    MissingFeaturesModel& mic = m.missing();
    DVSModel& dvs = m.dvs();
    auto micDevices = std::make_shared<std::vector<MicDeviceInfo>>(mic.inputDevices());
    // The preferences list the timecode devices afresh each time they show.
    dvs.setDevices(*micDevices);
    f.sectionKey("pref.audio.inputChannels");
    QWidget* micRow = f.picker(
        ui("pref16.input.mic"),
        [&mic, micDevices] {
            const int top = std::max({1, inputChannelsOf(*micDevices, mic.micDeviceName()), mic.micChannel()});
            Choices c;
            for (int n = 1; n <= top; ++n) c.push_back({fmt("pref16.input.channel", {int64_t(n)}), n});
            return c;
        },
        [&mic] { return mic.micChannel(); }, [&mic](int v) { mic.setMicChannel(v); }, "prefMicChannel");
    f.enabledWhen(micRow, [&mic, micDevices] { return inputChannelsOf(*micDevices, mic.micDeviceName()) >= 2; });
    for (int deck = 1; deck <= DVSModel::deckCount; ++deck) {
        const size_t i = size_t(deck - 1);
        QWidget* row = f.picker(
            fmt("dvs.deckInput", {int64_t(deck)}),
            [&dvs, i] {
                const int bound =
                    std::max({2, inputChannelsOf(dvs.devices(), dvs.deviceName()), dvs.pairs()[i] + 1});
                Choices c{{ui("dvs.input.none"), 0}};
                for (int v = 1; v < bound; v += 2)
                    c.push_back({fmt("dvs.input.pair", {int64_t(v), int64_t(v + 1)}), v});
                return c;
            },
            [&dvs, i] { return dvs.pairs()[i]; },
            [&dvs, i](int v) {
                DVSModel::Pairs p = dvs.pairs();
                p[i] = v;
                dvs.setPairs(p);
            });
        f.enabledWhen(row, [&dvs] { return !dvs.deviceName().empty(); });
    }
    f.helpLive([&dvs] { return ui(dvs.deviceName().empty() ? "pref16.input.noDevice" : "pref16.input.help"); });
}

// A scrolling page over one form.
QScrollArea* scrolling(PrefForm* form, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(form);
    form->body()->addStretch(1);
    return area;
}

QWidget* formPage(const std::vector<PreferenceSections::Builder>& builders, AppModel& m,
                  std::vector<QPointer<PrefForm>>& forms, QWidget* parent) {
    auto* form = new PrefForm();
    for (const auto& b : builders) b(*form, m);
    forms.push_back(form);
    form->refresh();
    return scrolling(form, parent);
}

QWidget* notYetPage(const QString& title, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->addStretch(1);
    auto* t = new QLabel(title, w);
    t->setFont(Theme::font(17, QFont::DemiBold));
    t->setAlignment(Qt::AlignCenter);
    auto* s = new QLabel(ui("pref.notYet"), w);
    s->setAlignment(Qt::AlignCenter);
    QPalette p = s->palette();
    p.setColor(QPalette::WindowText, Theme::muted());
    s->setPalette(p);
    v->addWidget(t);
    v->addSpacing(8);
    v->addWidget(s);
    v->addStretch(1);
    return w;
}

QWidget* audioPage(AppModel& m, std::vector<QPointer<PrefForm>>& forms, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(16, 16, 16, 0);
    v->setSpacing(12);
    auto* switchRow = new QWidget(page);
    auto* h = new QHBoxLayout(switchRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* group = new QButtonGroup(switchRow);
    group->setExclusive(false);
    h->addStretch(1);
    for (int tag : {0, 1}) {
        auto* b = new QPushButton(ui(tag == 0 ? "pref.audio.configuration" : "pref.audio.inputOutput"), switchRow);
        b->setCheckable(true);
        b->setFixedWidth(160);
        group->addButton(b, tag);
        h->addWidget(b);
    }
    h->addStretch(1);
    v->addWidget(switchRow);
    auto* stack = new QStackedWidget(page);
    v->addWidget(stack, 1);
    auto* config = new PrefForm();
    audioConfiguration(*config, m);
    auto* io = new PrefForm();
    audioInputOutput(*io, m);
    for (auto* form : {config, io}) {
        forms.push_back(form);
        form->refresh();
        QScrollArea* area = scrolling(form, stack);
        area->setContentsMargins(0, 0, 0, 0);
        form->body()->setContentsMargins(0, 0, 0, 16);
        stack->addWidget(area);
    }
    Defaults& d = m.defaults();
    // 0 opens the configuration; any other stored value the inputs and outputs, with no segment lit.
    auto show = [group, stack, &d] {
        const int tab = defaultInt(d, "preferencesAudioTab", 0)();
        stack->setCurrentIndex(tab == 0 ? 0 : 1);
        for (auto* b : group->buttons()) {
            QSignalBlocker block(b);
            b->setChecked(group->id(b) == tab);
        }
    };
    QObject::connect(group, &QButtonGroup::idClicked, page, [&d, show](int tag) {
        d.set("preferencesAudioTab", int64_t(tag));
        show();
    });
    show();
    return page;
}

const std::vector<std::pair<std::string, PreferenceSections::Builder>>& entryBuilders() {
    using B = PreferenceSections::Builder;
    auto pendingSlot = [](const char* name, const char* title) -> B {
        return [name, title](PrefForm& f, AppModel& m) { slot(f, m, name, title); };
    };
    static const std::vector<std::pair<std::string, B>> table = {
        {"view.layout", layoutSection},
        {"view.displayType", displayTypeSection},
        {"view.color", colorSection},
        {"view.enlargedOrder", enlargedOrderSection},
        {"view.displayChoices", displayChoicesSections},
        {"view.samplerColor", pendingSlot("SamplerColorPreferenceSection", "pref.samplerColor")},
        {"view.display16", preferences16ViewSections},
        {"view.browserPanel", browserPanelSection},
        {"view.mediaBrowser", mediaBrowserSection},
        {"view.browse", browserTextSection},
        {"view.effectPanel", effectPanelSection},
        {"controller.deck", deckLockSection},
        {"controller.load", loadSection},
        {"controller.autoCue", autoCueSection},
        {"controller.jog", jogSection},
        {"controller.continuous", continuousSection},
        {"controller.mixer", mixerSection},
        {"controller.unit", unitSection},
        {"controller.smartFader", smartFaderSection},
        {"controller.mergeFx", pendingSlot("MergeFxPreferencesSection", "pref.mfx")},
        {"controller.cfx", pendingSlot("CfxOnSamplerPreferenceSection", "pref21k.cfx")},
        {"controller.quantize", quantizeSection},
        {"controller.mixPointLink", pendingSlot("MixPointLinkPreferencesSection", "pref.mpl")},
        {"controller.rec", pendingSlot("Vovi7ControllerSections", "pref.rec.title")},
        {"controller.others", pendingSlot("MissingControllerPreferences", "pref.others.title")},
        {"controller.samplerSlot", pendingSlot("SamplerSlotPreferenceSection", "pref.samplerSlot")},
        {"controller.samplerAuto", samplerAutoSection},
        {"controller.capture", captureSection},
        {"controller.eqControl", eqControlSection},
        {"controller.releaseFx", pendingSlot("ReleaseFxBeatPreferenceSection", "r21bi.releaseFx")},
        {"advanced.sync", advancedSyncSection},
        {"advanced.hotCue", advancedHotCueSection},
        {"advanced.browse", advancedBrowseSection},
        {"advanced.database", advancedDatabaseSection},
        {"extensions.kplLighting", kplLightingSection},
        {"extensions.stems", stemsSection},
    };
    return table;
}

std::vector<PreferenceSections::Builder> buildersOf(const std::vector<std::string>& ids) {
    std::vector<PreferenceSections::Builder> out;
    for (const auto& id : ids)
        if (const auto* b = PreferenceSections::forEntry(id)) out.push_back(*b);
    return out;
}

}  // namespace

namespace PreferenceSections {

const Builder* forEntry(const std::string& id) {
    for (const auto& [key, builder] : entryBuilders())
        if (key == id) return &builder;
    return nullptr;
}

void setFactory(const std::string& name, Factory factory) { factories()[name] = std::move(factory); }

std::vector<int> busChoices(int channels, bool monoSplit) {
    std::vector<int> out;
    if (monoSplit) {
        for (int c = 0; c < channels; ++c) out.push_back(c);
    } else {
        for (int c = 0; c + 1 < channels; c += 2) out.push_back(c);
    }
    return out;
}

QString bufferItem(int frames, double rate) {
    const double r = std::isfinite(rate) && rate > 1 ? rate : 1;
    return ui("pref.audio.bufferItem", {int64_t(frames), double(frames) / r * 1000.0});
}

QString cutLagText(int value) {
    return ui("pref.unit.cutLagValue", {double(std::clamp(value, 0, 52) + 3) / 10.0});
}

}  // namespace PreferenceSections

namespace PreferencePages {

QWidget* page(const std::string& key, AppModel& m, std::vector<QPointer<PrefForm>>& forms, QWidget* parent) {
    using S = std::vector<std::string>;
    if (key == "pref.cat.audio") return audioPage(m, forms, parent);
    if (key == "pref.cat.view")
        return formPage(buildersOf(S{"view.layout", "view.displayType", "view.color", "view.enlargedOrder",
                                     "view.displayChoices", "view.samplerColor", "view.display16", "view.browserPanel",
                                     "view.mediaBrowser", "view.browse", "view.effectPanel"}),
                        m, forms, parent);
    if (key == "pref.cat.controller") {
        auto builders = buildersOf(S{"controller.deck", "controller.load", "controller.autoCue", "controller.jog",
                                     "controller.continuous", "controller.mixer", "controller.unit",
                                     "controller.smartFader", "controller.mergeFx", "controller.cfx",
                                     "controller.quantize", "controller.mixPointLink", "controller.rec",
                                     "controller.others", "controller.samplerSlot", "controller.samplerAuto",
                                     "controller.capture", "controller.eqControl", "controller.releaseFx"});
        builders.push_back(takeoverSection);
        return formPage(builders, m, forms, parent);
    }
    if (key == "pref.cat.advanced")
        return formPage(buildersOf(S{"advanced.sync", "advanced.hotCue", "advanced.browse", "advanced.database"}), m,
                        forms, parent);
    if (key == "pref.cat.analysis")
        return formPage({analysisRows, [](PrefForm& f, AppModel& model) {
                             slot(f, model, "AnalysisCueSections", "pref.analysis.cue");
                         }},
                        m, forms, parent);
    if (key == "pref.cat.extensions")
        return formPage({*PreferenceSections::forEntry("extensions.kplLighting"),
                         *PreferenceSections::forEntry("extensions.stems"),
                         [](PrefForm& f, AppModel& model) {
                             slot(f, model, "ExtensionsCollectionAutoExportSection", "pref.ext.autoExport");
                         }},
                        m, forms, parent);
    // Pages of parts of the application still to come (keyboard, DVS, cloud, DJ system) and any
    // key that names no category.
    return notYetPage(ui(key), parent);
}

}  // namespace PreferencePages

}  // namespace sorvane
