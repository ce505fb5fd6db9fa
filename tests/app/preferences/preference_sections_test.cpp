// Sections of the settings window over their own models: the display choices and the KPL lighting
// switches of the View and Extensions pages, the microphone device and the input channel rows of
// the Audio page. Each is driven from the window the gear opens and comes back after a restart.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "app/app_harness.h"
#include "app/preferences/preferences_window.h"
#include "app/shell/probes.h"
#include "model/app/display_choices.h"
#include "model/app/missing_features_model.h"
#include "model/app/ui_text.h"
#include "model/decks/grid_edit_model.h"
#include "model/features/dvs_model.h"
#include "model/features/video_lighting_hub.h"

namespace sorvane {
namespace preference_sections_test {
namespace {

using namespace sorvane::test;

PreferencesWindow* openByGear(ShellHarness& s) {
    QToolButton* gear = nullptr;
    for (auto* b : s.window().findChildren<QToolButton*>())
        if (b->accessibleName() == ui("pref.open")) gear = b;
    EXPECT_TRUE(gear);
    if (!gear) return nullptr;
    gear->click();
    QApplication::processEvents();
    return s.shell->preferencesWindow();
}

QWidget* probeWidget(const char* name) {
    const auto probes = ProbeRegistry::shared().probes();
    const auto it = probes.find(QString::fromLatin1(name));
    return it == probes.end() ? nullptr : it->second.widget.data();
}

QString probeText(const char* name) { return ProbeRegistry::shared().text(QString::fromLatin1(name)).value_or(QString()); }

template <class W>
W* titled(QWidget& root, const QString& text) {
    for (W* w : root.findChildren<W*>())
        if (w->text() == text) return w;
    return nullptr;
}

// The picker of the row labelled `label`.
QComboBox* pickerOf(QWidget& root, const QString& label) {
    QLabel* l = titled<QLabel>(root, label);
    return l && l->parentWidget() ? l->parentWidget()->findChild<QComboBox*>() : nullptr;
}

QComboBox* comboOf(const char* probe) {
    QWidget* w = probeWidget(probe);
    if (!w) return nullptr;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c;
    return w->findChild<QComboBox*>();
}

QStringList items(QComboBox* c) {
    QStringList out;
    for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
    return out;
}

bool pick(QComboBox* combo, const QString& text) {
    if (!combo) return false;
    const int i = combo->findText(text);
    if (i < 0) return false;
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    return true;
}

struct ProbesOn {
    ProbesOn() {
        LayoutCheck::setEnabledForTesting(true);
        ProbeRegistry::shared().clear();
    }
    ~ProbesOn() { LayoutCheck::setEnabledForTesting(std::nullopt); }
};

TEST(PreferenceSections, DisplayChoicesAndKplLightingEditTheirModelsAndComeBack) {
    ProbesOn probes;
    ShellHarness s;
    s.show();
    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);
    w->selectKey("pref.cat.view");
    EXPECT_EQ(probeText("prefKeyFormat"), ui("pref.view.keyFormat.classic"));
    EXPECT_EQ(probeText("prefHotCueColor"), QStringLiteral("COLORFUL"));
    EXPECT_EQ(probeText("prefHotCueLabel2"), QStringLiteral("COLD1"));
    ASSERT_TRUE(probeWidget("prefHotCueSwatches4"));
    EXPECT_EQ(probeWidget("prefHotCueSwatches4")->findChildren<QWidget*>().size(), 9) << "eight slots and the loop";

    QRadioButton* alpha = titled<QRadioButton>(*w, ui("pref.view.keyFormat.alphanumeric"));
    ASSERT_TRUE(alpha);
    alpha->click();
    EXPECT_EQ(s.model().displayChoices().keyFormat(), KeyDisplay::Format::alphanumeric);
    EXPECT_EQ(probeText("prefKeyFormat"), ui("pref.view.keyFormat.alphanumeric"));
    QRadioButton* cold1 = titled<QRadioButton>(*w, QStringLiteral("COLD1"));
    ASSERT_TRUE(cold1);
    cold1->click();
    EXPECT_EQ(s.model().displayChoices().hotCueColor(), HotCueColorScheme::cold1);
    EXPECT_EQ(probeText("prefHotCueColor"), QStringLiteral("COLD1"));
    qobject_cast<QCheckBox*>(probeWidget("prefVocalFull"))->click();
    EXPECT_TRUE(s.model().gridEdit().showVocalOnWaveform());
    EXPECT_EQ(probeText("prefVocalEnlarged"), QStringLiteral("off"));

    w->selectKey("pref.cat.extensions");
    QCheckBox* follow = titled<QCheckBox>(*w, ui("lighting.kpl.enable"));
    QCheckBox* master = titled<QCheckBox>(*w, ui("lighting.kpl.prioritizeMaster"));
    ASSERT_TRUE(follow && master);
    EXPECT_FALSE(follow->isChecked());
    EXPECT_TRUE(master->isChecked());
    follow->click();
    master->click();
    KPLLightingSettings expected;
    expected.enabled = true;
    expected.prioritizeMaster = false;
    EXPECT_EQ(s.model().lighting().kplSettings(), expected);
    {
        std::ifstream in(s.model().lighting().setupFile());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("\"prioritizeMaster\":false"), std::string::npos) << text.str();
    }

    s.restart();
    s.show();
    EXPECT_EQ(s.model().displayChoices().keyFormat(), KeyDisplay::Format::alphanumeric);
    EXPECT_EQ(s.model().displayChoices().hotCueColor(), HotCueColorScheme::cold1);
    w = openByGear(s);
    ASSERT_TRUE(w);
    w->selectKey("pref.cat.extensions");
    follow = titled<QCheckBox>(*w, ui("lighting.kpl.enable"));
    ASSERT_TRUE(follow);
    EXPECT_TRUE(follow->isChecked());
    EXPECT_FALSE(titled<QCheckBox>(*w, ui("lighting.kpl.prioritizeMaster"))->isChecked());
}

TEST(PreferenceSections, MicrophoneAndTimecodeInputRowsFollowTheDevices) {
    ProbesOn probes;
    ShellHarness s;
    for (auto [name, inputs] : {std::pair{"Mic Two", 2}, std::pair{"Timecode Six", 6}}) {
        AudioDeviceDescription d;
        d.key = d.name = name;
        d.inputChannels = inputs;
        d.nominalRate = 48000;
        s.h.backend.addDevice(d);
    }
    s.show();
    s.model().missing().setMicChannel(3);
    PreferencesWindow* w = openByGear(s);
    ASSERT_TRUE(w);

    // No microphone device: its stored channel 3 stays offered, the row cannot be used.
    QComboBox* device = comboOf("prefMicDevice");
    QComboBox* channel = comboOf("prefMicChannel");
    ASSERT_TRUE(device && channel);
    EXPECT_EQ(items(device).first(), ui("pref.audio.micNone"));
    EXPECT_TRUE(items(device).contains(QStringLiteral("Mic Two")));
    EXPECT_EQ(items(channel).size(), 3);
    EXPECT_FALSE(channel->isEnabled());
    ASSERT_TRUE(pick(device, QStringLiteral("Mic Two")));
    EXPECT_EQ(s.model().missing().micDeviceName(), "Mic Two");
    EXPECT_TRUE(comboOf("prefMicChannel")->isEnabled());
    EXPECT_EQ(probeText("prefMicChannel"), QStringLiteral("3"));
    EXPECT_EQ(probeText("prefMicCount"), QStringLiteral("1"));
    ASSERT_TRUE(probeWidget("prefMicCount"));
    QRadioButton* two = titled<QRadioButton>(*probeWidget("prefMicCount"), ui("pref31.micCount2"));
    ASSERT_TRUE(two);
    two->click();
    EXPECT_EQ(s.model().missing().micCount(), 2);

    // The timecode rows wait for a device; each deck then picks a pair of its channels.
    QComboBox* deck2 = pickerOf(*w, ui("dvs.deckInput", {int64_t(2)}));
    ASSERT_TRUE(deck2);
    EXPECT_FALSE(deck2->isEnabled());
    EXPECT_TRUE(titled<QLabel>(*w, ui("pref16.input.noDevice")));
    s.model().dvs().setDeviceName("Timecode Six");
    w->refreshForms();
    EXPECT_TRUE(deck2->isEnabled());
    EXPECT_EQ(items(deck2), (QStringList{ui("dvs.input.none"), ui("dvs.input.pair", {int64_t(1), int64_t(2)}),
                                         ui("dvs.input.pair", {int64_t(3), int64_t(4)}),
                                         ui("dvs.input.pair", {int64_t(5), int64_t(6)})}));
    ASSERT_TRUE(pick(deck2, ui("dvs.input.pair", {int64_t(5), int64_t(6)})));
    EXPECT_EQ(s.model().dvs().pairs(), (DVSModel::Pairs{1, 5, 0, 0}));
    EXPECT_TRUE(titled<QLabel>(*w, ui("pref16.input.help")));
    // A stored pair beyond a smaller device stays offered and chosen.
    s.model().dvs().setDeviceName("Mic Two");
    s.model().dvs().setPairs({7, 5, 0, 0});
    w->refreshForms();
    QComboBox* deck1 = pickerOf(*w, ui("dvs.deckInput", {int64_t(1)}));
    EXPECT_EQ(items(deck1).size(), 5);
    EXPECT_EQ(deck1->currentText(), ui("dvs.input.pair", {int64_t(7), int64_t(8)}));

    s.restart();
    s.show();
    EXPECT_EQ(s.model().missing().micDeviceName(), "Mic Two");
    EXPECT_EQ(s.model().missing().micChannel(), 3);
    EXPECT_EQ(s.model().missing().micCount(), 2);
    EXPECT_EQ(s.model().dvs().deviceName(), "Mic Two");
    EXPECT_EQ(s.model().dvs().pairs(), (DVSModel::Pairs{7, 5, 0, 0}));
}

}  // namespace
}  // namespace preference_sections_test
}  // namespace sorvane
