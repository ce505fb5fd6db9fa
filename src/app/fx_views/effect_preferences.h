#pragma once
// The effect sections of the preferences window: colour FX on the sampler (a controller option),
// the release lever's beat lengths per release effect, and MERGE FX on and off. Each is a widget
// of its own; `EffectPreferenceSections` stacks all three for the window.
#include <QWidget>

#include <array>

#include "audio/fx/fx_catalogue.h"

class QCheckBox;
class QComboBox;

namespace sorvane {

class AppModel;
class Defaults;
class MergeFxPreferencesSection;

class CfxOnSamplerPreferenceSection : public QWidget {
public:
    explicit CfxOnSamplerPreferenceSection(AppModel& model, QWidget* parent = nullptr);
    QCheckBox* toggle() const { return toggle_; }
    void setOn(bool on);

private:
    AppModel& model_;
    QCheckBox* toggle_;
};

// One release effect's three pickers (upper, middle, bottom position of the lever).
class ReleaseFxBeatRow : public QWidget {
public:
    ReleaseFxBeatRow(Defaults& defaults, ReleaseEffect effect, QWidget* parent = nullptr);
    void refresh();
    QComboBox* picker(int position) const { return pickers_[size_t(position)]; }
    // The stored values joined by commas, upper first ("10,8,5").
    QString storedText() const;

private:
    Defaults& defaults_;
    ReleaseEffect effect_;
    std::array<QComboBox*, 3> pickers_{};
};

class ReleaseFxBeatPreferenceSection : public QWidget {
public:
    explicit ReleaseFxBeatPreferenceSection(Defaults& defaults, QWidget* parent = nullptr);
    ReleaseFxBeatRow* row(ReleaseEffect e) const { return rows_[size_t(e)]; }

private:
    std::array<ReleaseFxBeatRow*, 3> rows_{};
};

class EffectPreferenceSections : public QWidget {
public:
    explicit EffectPreferenceSections(AppModel& model, QWidget* parent = nullptr);
    CfxOnSamplerPreferenceSection* cfxOnSampler() const { return cfx_; }
    ReleaseFxBeatPreferenceSection* releaseFx() const { return release_; }
    MergeFxPreferencesSection* mergeFx() const { return merge_; }

private:
    CfxOnSamplerPreferenceSection* cfx_;
    ReleaseFxBeatPreferenceSection* release_;
    MergeFxPreferencesSection* merge_;
};

}  // namespace sorvane
