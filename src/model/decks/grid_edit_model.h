#pragma once
// The grid-edit state of the four decks and the settings the grid and phrase views share: each
// deck's panel flag, edit record, metronome level, step size, phrase cut mode and selection, edit
// range, and the working copy of its track's user edits; the automatic gain switch, the
// intelligent cue settings and the phrase and vocal displays on the overview, which are stored.
// Main thread only; every change publishes `changed`.
#include <QObject>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "analysis/grid_editor.h"
#include "analysis/intelligent_cues.h"
#include "analysis/track_edits_store.h"
#include "control/decks/grid_edit_record.h"
#include "model/library/library_track.h"

namespace sorvane {

class Defaults;

class GridEditModel : public QObject {
    Q_OBJECT
public:
    struct Deck {
        bool shown = false;  // the grid edit panel stands in place of the deck's pads
        GridEditRecord record;
        int metronome = 0;  // 0 (off) to 3
        bool coarseStep = false;
        bool cutMode = false;
        GridEditRange range = GridEditRange::wholeTrack;
        // The loaded track's grid source when its grid was first edited.
        std::optional<LibraryTrack::GridSource> originalSource;
        std::optional<std::filesystem::path> url;  // the file `edits` belongs to
        TrackEdits edits;
        std::optional<int64_t> selectedBar;  // start bar of the phrase selected in the editor
        bool operator==(const Deck&) const = default;
    };
    static constexpr const char* autoGainKey = "autoGainEnabled";
    static constexpr const char* showPhraseKey = "showPhraseFullWaveform";
    static constexpr const char* showVocalKey = "showVocalFullWaveform";

    explicit GridEditModel(Defaults& defaults, QObject* parent = nullptr);

    const std::array<Deck, 4>& decks() const { return decks_; }
    // The entry of a deck number (1-based), none outside the decks.
    const Deck* deck(int deck) const;
    // Writes one entry back as one change; an index outside the decks is ignored.
    void setDeck(int index, const Deck& deck);
    void setShown(int index, bool shown);

    MetronomeFollow metronomeFollow;

    bool autoGainEnabled() const { return autoGainEnabled_; }
    void setAutoGainEnabled(bool on);
    const IntelligentCueSettings& cueSettings() const { return cueSettings_; }
    // Stored whole on every assignment, also when unchanged.
    void setCueSettings(const IntelligentCueSettings& settings);
    bool showPhraseOnWaveform() const { return showPhraseOnWaveform_; }
    void setShowPhraseOnWaveform(bool on);
    bool showVocalOnWaveform() const { return showVocalOnWaveform_; }
    // Stored on every assignment; `onShowVocalChange` runs only for a real change.
    void setShowVocalOnWaveform(bool on);
    std::function<void()> onShowVocalChange;

signals:
    void changed();

private:
    Defaults& defaults_;
    std::array<Deck, 4> decks_{};
    bool autoGainEnabled_ = true;
    IntelligentCueSettings cueSettings_;
    bool showPhraseOnWaveform_ = false;
    bool showVocalOnWaveform_ = false;
};

}  // namespace sorvane
