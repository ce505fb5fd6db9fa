#pragma once
// The user's display and analysis choices that the model follows: the key format, the outside
// library's own keys, vocal analysis and the enlarged vocal display. Each change is saved under
// "displayChoices11b", then `onChange` runs.
#include <array>
#include <functional>

#include "analysis/intelligent_cues.h"
#include "control/decks/hot_cue_colors.h"
#include "control/decks/key_display.h"

namespace sorvane {

class Defaults;

class DisplayChoices {
public:
    explicit DisplayChoices(Defaults& defaults);

    KeyDisplay::Format keyFormat() const { return keyFormat_; }
    bool keyFromDatabase() const { return keyFromDatabase_; }
    bool analyseVocal() const { return analyseVocal_; }
    bool showVocalEnlarged() const { return showVocalEnlarged_; }
    KeyDisplay keyDisplay() const { return {keyFormat_, keyFromDatabase_}; }
    HotCueColorScheme hotCueColor() const { return hotCueColor_; }

    void setKeyFormat(KeyDisplay::Format f);
    void setKeyFromDatabase(bool on);
    void setAnalyseVocal(bool on);
    void setShowVocalEnlarged(bool on);
    void setHotCueColor(HotCueColorScheme scheme);

    std::function<void()> onChange;

private:
    void save();

    Defaults& defaults_;
    KeyDisplay::Format keyFormat_ = KeyDisplay::Format::classic;
    bool keyFromDatabase_ = false, analyseVocal_ = false, showVocalEnlarged_ = false;
    HotCueColorScheme hotCueColor_ = hotCueColorSchemeDefault;
};

// The grid editor's side the model follows: whether vocal regions show on the waveform, and
// what loads take from it.
class GridEditModel {
public:
    bool showVocalOnWaveform() const { return showVocalOnWaveform_; }
    void setShowVocalOnWaveform(bool on) {
        if (on == showVocalOnWaveform_) return;
        showVocalOnWaveform_ = on;
        if (onShowVocalChange) onShowVocalChange();
    }
    std::function<void()> onShowVocalChange;
    // What loads read: the auto gain switch and the intelligent cue settings.
    bool autoGainEnabled = true;
    IntelligentCueSettings cueSettings;

    // Whether each deck's grid edit panel is open (deck d at index d - 1).
    struct Deck {
        bool shown = false;
        int metronome = 0;  // the deck's metronome level, 0 (off) to 3
    };
    const std::array<Deck, 4>& decks() const { return decks_; }
    void setShown(int index, bool shown) {
        if (index >= 0 && index < int(decks_.size())) decks_[size_t(index)].shown = shown;
    }
    void setMetronome(int index, int level) {
        if (index >= 0 && index < int(decks_.size())) decks_[size_t(index)].metronome = level < 0 ? 0 : level > 3 ? 3 : level;
    }

private:
    bool showVocalOnWaveform_ = false;
    std::array<Deck, 4> decks_{};
};

}  // namespace sorvane
