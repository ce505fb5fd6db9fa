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

}  // namespace sorvane
