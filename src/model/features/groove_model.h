#pragma once
// The groove circuit's model: its settings (the circuit's switch, the panel, the capture
// preferences and every deck's slots) in "settings.json" of the groove folder, written whole
// (the parts it does not edit, such as presets, kept as they were); the shared groove desk wired
// to the engine, so that a slot press while a deck is armed captures a loop into that slot and
// writes it as a WAV file; loops loaded into slots from audio files and rebuilt from the stored
// slots at start; and the engine's published groove state for the panel. Main thread; decoding
// and file writing run on a small pool of its own.
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/deck/track_buffer.h"
#include "audio/sampler/drum_capture.h"
#include "audio/sampler/drum_loop.h"
#include "audio/sampler/groove_unit.h"
#include "control/desks/groove_desk.h"
#include "control/desks/groove_records.h"

namespace sorvane {

class MixEngine;
class StemSet;

class GrooveModel : public QObject {
    Q_OBJECT
public:
    static constexpr int deckCount = 4;
    static constexpr int slotCount = 8;
    using SlotRecord = GrooveSlotRecord;
    using DeckRecord = GrooveDeckRecord;
    struct Settings {
        bool enabled = true;
        bool shown = false;
        bool loadLock = true;
        std::string captureSource = "drums";  // or "original"
        int captureLength = 4;
        std::optional<std::string> captureFolder;
        std::array<DeckRecord, deckCount> decks{};
        bool operator==(const Settings&) const = default;
    };
    // The deck's drum stems for captures from them (none when the deck has none).
    using StemsFor = std::function<Ref<StemSet>(int deck)>;
    // The beat times (seconds) of a file's grid, for a file of that duration; none without a
    // grid. Called off the main thread.
    using BeatTimes = std::function<std::optional<std::vector<double>>(const std::filesystem::path&, double duration)>;
    using Decoder = std::function<Ref<TrackBuffer>(const std::filesystem::path&, double sampleRate)>;
    explicit GrooveModel(std::filesystem::path folder, QObject* parent = nullptr);
    ~GrooveModel() override;

    const Settings& settings() const { return settings_; }
    // Shows or hides the panel and saves; nothing else changes.
    void setShown(bool shown);
    // Keeps the desk and hands it the stored switch, length and preferences.
    void attach(std::shared_ptr<GrooveDesk> desk);
    const std::shared_ptr<GrooveDesk>& desk() const { return desk_; }
    std::filesystem::path file() const { return folder_ / "settings.json"; }
    // Writes the record; false (and `takeProblem` says why) when it could not be written.
    bool save();
    // What went wrong with the file, to be shown once: an unusable file moved aside at start, or
    // the last save that failed. Taking it clears it.
    std::optional<QString> takeProblem();

    // Wires the desk's captures to the engine, sends every deck's bank, mode and gain, and
    // rebuilds the stored slots (a few at a time).
    void attachEngine(std::shared_ptr<MixEngine> engine, StemsFor stems, BeatTimes beatTimes, Decoder decode);
    // The refresh tick: the engine's groove state (phase and peak left out), the desk's capture
    // state, and the slot records kept in step with what the engine holds.
    void tick();
    const std::array<GrooveState, deckCount>& states() const { return states_; }
    std::optional<int> armedDeck() const { return armedDeck_; }
    int captureLength() const { return captureLengthShown_; }
    const std::map<uint64_t, Ref<DrumLoop>>& loops() const { return loops_; }
    const std::optional<std::string>& notice() const { return notice_; }
    void clearNotice();
    // deck × 16 + slot for every file load under way.
    const std::set<int>& loading() const { return loading_; }
    std::filesystem::path captureFolder() const;
    void setCaptureSource(const std::string& source);
    // Loads a loop cut from an audio file into a slot; the newest request for a slot wins.
    void load(const std::filesystem::path& file, int deck, int slot);
    // Sends one control to a deck's unit (the panel's presses, knobs and switches).
    void send(int deck, const GrooveControl& control);
    // Waits for the pool and the answers it posts (tests).
    void waitForWork();
    // Set when the model goes: work waiting on the main thread gives up.
    std::shared_ptr<std::atomic<bool>> stopFlag() const { return stop_; }

signals:
    void changed();
    // A save failed: `takeProblem` has the text.
    void problemRaised();

private:
    struct Captured {
        Ref<DrumLoop> loop;
        uint64_t generation = 0;
    };
    void applyPreferences();
    void handle(const GrooveDesk::Event& e);
    void put(const Ref<DrumLoop>& loop, const SlotRecord& record, int deck, int slot);
    void reload(const SlotRecord& record, int deck, int slot);
    void noteDeckChanges(const std::array<GrooveState, deckCount>& now);
    void setNotice(std::string text);
    uint64_t nextGeneration(int deck, int slot);
    bool current(int deck, int slot, uint64_t generation) const;
    static std::string reason(DrumLoop::Refusal r);
    static std::string reason(DrumCapture::Refusal r);

    std::filesystem::path folder_;
    Settings settings_;
    GrooveSettingsRecord record_;  // the whole record as read
    std::optional<QString> problem_;
    bool writable_ = true;
    std::shared_ptr<GrooveDesk> desk_;
    std::shared_ptr<MixEngine> engine_;
    StemsFor stems_;
    BeatTimes beatTimes_;
    Decoder decode_;
    std::array<GrooveState, deckCount> states_{};
    std::optional<int> armedDeck_;
    int captureLengthShown_ = 4;
    std::map<uint64_t, Ref<DrumLoop>> loops_;
    std::set<uint64_t> loadingIDs_;
    std::optional<std::string> notice_;
    std::set<int> loading_;
    // The newest request per deck and slot: an older decode or capture never installs over it.
    std::array<std::array<uint64_t, slotCount>, deckCount> generations_{};
    uint64_t lastGeneration_ = 0;
    // Captures made on the desk's thread, taken by the main side with the desk's event.
    std::mutex capturedLock_;
    std::map<int, Captured> captured_;  // deck × 16 + slot
    std::shared_ptr<std::atomic<bool>> stop_ = std::make_shared<std::atomic<bool>>(false);
    QThreadPool pool_;
};

}  // namespace sorvane
