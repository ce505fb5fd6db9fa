#pragma once
// The application model: the one main-thread object that builds and owns the engine, the stores,
// the library controller and the deck records, starts the audio output, keeps the user's deck and
// mixer settings, loads tracks onto decks and runs the refresh tick.
//
// Threads: every member belongs to the main thread. Deck loads and analyses run on executors of
// their own and come back to the main thread only through queued calls; each load carries a
// ticket, so a stale one never publishes, sends or writes.
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/analysis_cache.h"
#include "analysis/cue_store.h"
#include "analysis/track_edits_store.h"
#include "audio/output/device_output.h"
#include "audio/sampler/capture.h"
#include "control/loading/analysis_queue.h"
#include "control/loading/deck_loading.h"
#include "control/decks/deck_quantize_memory.h"
#include "control/loading/load_tickets.h"
#include "control/loading/track_load_plan.h"
#include "library/interchange/crateline_library.h"
#include "library/rules/related_reference.h"
#include "model/app/app_mode.h"
#include "model/browser/browser_links.h"
#include "model/decks/played_tracks_state.h"
#include "model/library/shared_track_list.h"
#include "model/decks/deck_display.h"
#include "model/browser/browser_preview.h"
#include "model/decks/sampler_loads.h"
#include "model/app/display_choices.h"
#include "model/decks/grid_edit_model.h"
#include "model/app/export_screen_state.h"
#include "model/features/groove_model.h"
#include "model/features/vovi7_model.h"
#include "model/features/effects_parity.h"
#include "model/app/feature_states.h"
#include "model/app/preferences16.h"
#include "model/app/layout_state.h"
#include "model/library/library_controller.h"
#include "model/app/missing_features_model.h"
#include "model/features/dvs_model.h"
#include "model/features/video_lighting_hub.h"
#include "model/features/player_link_model.h"
#include "model/features/mix_point_link_model.h"
#include "control/desks/stem_desk.h"
#include "library/store/usage_reporter.h"
#include "model/app/model_seams.h"
#include "model/app/prompter.h"
#include "model/app/quit_flow.h"
#include "model/library/track_readers.h"
#include "platform/audio_backend.h"
#include "audio/deck/deck_settings.h"
#include "control/router/app_functions.h"
#include "control/router/control_router.h"
#include "control/desks/app_command_desk.h"
#include "control/router/controller_unit_settings.h"
#include "control/router/profile_library.h"
#include "midi/midi_hub.h"
#include "control/desks/grid_edit_desk.h"
#include "control/desks/groove_desk.h"
#include "control/desks/search_range_desk.h"
#include "control/router/rzx_master_bpm.h"

namespace sorvane {

class CratelineGrids;
class CratelineVocal;
class Defaults;
struct PlaylistNode;
class App17Model;
class SmartEditorSheet;

class AppModel : public QObject {
    Q_OBJECT
public:
    using AppMode = sorvane::AppMode;

    struct Seams {
        // Device enumeration and output; none: ALSA.
        AudioBackend* backend = nullptr;
        // Where the engine renders when no device runs, so commands always drain; none: a
        // real-time null device.
        NullAudioBackend* nullBackend = nullptr;
        // Builds the engine at the output device's rate; none: the real engine.
        std::function<std::shared_ptr<EnginePort>(double rate, const EngineTuning& tuning)> makeEngine;
        TrackDecoder decode;               // none: FFmpeg
        ModelClock* clock = nullptr;       // none: the system clock
        Executor* loadPool = nullptr;      // none: a pool of its own
        Executor* analysisPool = nullptr;  // none: a pool of its own, half the cores
        Defaults* defaults = nullptr;      // none: the standard user defaults
        // Questions, alerts and file panels; none: a script that answers as Escape would, until
        // the application sets its dialogs with setPrompter.
        Prompter* prompter = nullptr;
        AppModeState* modeState = nullptr;  // none: the process's shared mode
        ExportScreenState* exportScreen = nullptr;  // none: the process's shared one
        // The outside software's stored vocal levels of a file at a deck's duration, starting at
        // `start` seconds; none: read from that software's analysis folder.
        std::function<std::optional<VocalLevels>(const std::filesystem::path&, double duration, double start)>
            cratelineVocal;
        bool startTimers = true;           // the refresh tick and the watchdog
        // Controllers: the MIDI devices (none: the ALSA sequencer), the built-in profile folder
        // (none: "Mappings" in the installed resources), the outside software's mapping folder
        // (none: its install location) and where the watchdog's device and MIDI probes run
        // (none: a thread of their own), so the main thread never waits on a device.
        MidiBackend* midi = nullptr;
        std::optional<std::filesystem::path> profileDirectory;
        std::optional<std::filesystem::path> cratelineMappings;
        Executor* probePool = nullptr;
        // The performance demo: the environment it reads, where its report lines go, how it
        // quits and the size of the main window (none: the process's own, standard output, the
        // application's quit, no window).
        std::function<std::optional<std::string>(const char*)> environment;
        std::function<void(const std::string&)> print;
        std::function<void()> quit;
        std::function<std::pair<int, int>()> windowSize;
        // Reads one file's tags, numbers and facts for the background tag reading; none: the files.
        std::function<TrackReaders::All(const std::filesystem::path&)> readTrack;
        // The processor cores analyses may use, asked afresh each time; none: the affinity mask.
        std::function<int()> activeProcessors;
        // Where the lighting setup is kept; none: "Lighting" in the application's support folder.
        std::optional<std::filesystem::path> lightingFolder;
    };
    static constexpr size_t tagBatchSize = 200;

    // One job of the analysis queue. The same file may have one job of each kind and vocal choice.
    struct AnalysisJob {
        enum class Kind {
            cachedOrNew,  // the stored analysis when current, else a new one, stored
            again,        // a new analysis, stored
            keyOnly,      // only the key detected, into the stored analysis
            missing,      // only the parts the stored analysis lacks
        };
        std::filesystem::path url;
        Kind kind = Kind::cachedOrNew;
        bool vocal = false;
        bool operator==(const AnalysisJob&) const = default;
    };
    // No analysis: the file could not be decoded or analysed, the job was stopped, or the wait
    // was abandoned. `foundTempo` is the again job's own.
    struct AnalysisOutcome {
        std::optional<TrackAnalysis> analysis;
        bool foundTempo = false;
    };
    using AnalysisDone = std::function<void(std::optional<TrackAnalysis>)>;
    using OutcomeDone = std::function<void(AnalysisOutcome)>;
    using AfterLoad = std::function<void(EnginePort&)>;

    struct Dirs {
        std::filesystem::path cache, cues, edits;
    };

    AppModel();
    explicit AppModel(Seams seams);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- Owned objects ----
    EnginePort& engine() { return *engine_; }
    DeckFeed& feed() { return feed_; }
    FxFeed& fxFeed() { return fxFeed_; }
    LibraryController& library() { return *library_; }
    BrowserLinks& browser() { return browser_; }
    PlayedTracksState& played() { return played_; }
    // The deck layouts of the performance screen; built first, kept for the run.
    LayoutState& layout() { return *layout_; }
    const LayoutState& layout() const { return *layout_; }
    Wave4State& wave4() { return *wave4_; }
    // The application mode the model follows (the process's shared one unless a seam sets it).
    AppModeState& modeState() { return *modeState_; }
    Preferences16& prefs16() { return *prefs16_; }
    // The default metronome level (1 to 3) changed: every deck whose metronome is on takes it.
    void metronomeLevelChanged(int level);
    // Switching to an outside mixer stops a running automix.
    void stopAutomixForExternalMixer();
    // Each deck's master tempo as remembered from the last run, sent where the engine differs.
    void restoreMasterTempo();
    // The user defaults the model reads and writes (the settings window binds some keys directly).
    Defaults& defaults() { return defaults_; }
    EffectsParityModel& fxParity() { return *fxParity_; }
    const Dirs& dirs() const { return dirs_; }
    Prompter& prompter() { return *prompter_; }
    // The application's dialogs, once its window exists; the caller keeps it alive.
    void setPrompter(Prompter* prompter) { prompter_ = prompter ? prompter : ownPrompter_.get(); }

    // ---- Published state ----
    const SharedTrackList& tracks() const { return *tracks_; }
    // The list as published: never changed once out, so panes and workers hold it without a copy.
    // An edit makes a new list sharing every unchanged track's record with the one before.
    const std::shared_ptr<const SharedTrackList>& tracksSnapshot() const { return tracks_; }
    void setTracks(std::vector<LibraryTrack> tracks);  // then syncs the decks' tags
    void publishTracks(SharedTrackList tracks);        // the same for a list built from shared records
    // Replaces tracks at their places and publishes the list once; the other tracks keep their
    // records. Costs what the changed tracks cost, in a library of any size.
    void changeTracks(std::vector<std::pair<size_t, LibraryTrack>> changes);
    // The places of a file's tracks in the list, in list order (a file may be listed twice).
    std::vector<size_t> trackPlaces(const std::filesystem::path& url) const;
    const std::optional<QString>& notice() const { return notice_; }
    // A notice reports a problem (the warning look) or news the user waits for (done, added,
    // running); the strip shows the two apart.
    enum class NoticeTone { warning, info };
    void setNotice(std::optional<QString> notice, NoticeTone tone = NoticeTone::warning);
    NoticeTone noticeTone() const { return noticeTone_; }
    const QString& audioStatus() const { return audioStatus_; }
    const QString& controllerStatus() const { return controllerStatus_; }
    // A short beat-grid status (empty when there is nothing to report) and its explanation.
    const QString& gridStatus() const { return gridStatus_; }
    const QString& gridStatusDetail() const { return gridStatusDetail_; }
    // The outside software's grid index, once read at start; none before.
    const CratelineGrids* crateline() const { return crateline_.get(); }
    bool audioRunning() const { return audioRunning_; }
    const std::vector<AudioDeviceInfo>& audioDevices() const { return audioDevices_; }
    const std::optional<AudioDeviceInfo>& currentOutput() const { return currentOutput_; }
    const OutputRouting& outputRouting() const { return outputRouting_; }
    bool scanning() const { return scanning_; }
    int analyzingCount() const { return analyzingCount_; }
    const std::filesystem::path& libraryFolder() const { return libraryFolder_; }
    double tempo(int deck) const;
    int tick() const { return tick_; }

    // The deck records; writing publishes both deck feeds.
    const DeckDisplays& decks() const { return feed_.decks(); }
    void setDecks(const DeckDisplays& decks);

    // ---- Loading (main thread) ----
    void load(const LibraryTrack& track, int deck, bool play = false,
              std::optional<std::vector<std::filesystem::path>> from = std::nullopt, AfterLoad afterLoad = {});
    // The automix's own load: `done` hears true once the deck is set up, false when the load is
    // refused or the file cannot be decoded (an overtaken load reports nothing).
    void loadForAutomix(const LibraryTrack& track, int deck, std::function<void(bool loaded)> done);
    // The outside software's analysis files, once found; null before.
    std::shared_ptr<CratelineVocal> cratelineVocalIndex() const { return cratelineVocal_; }
    void unload(int deck);
    void applyDeckKey(int deck, bool libraryText);
    void syncDeckTags();
    // Reads the outside software's grid index in the background (once, at start), then shows its
    // status and moves idle decks still on the system's own grid onto the outside grid.
    void loadCratelineGrids();
    void applyLateCratelineGrids(const CratelineGrids& grids);
    // The decks loading may use, and the one a load without a named deck fills.
    std::vector<int> loadDecks() const;
    int freeDeck() const;
    // Loads the deck's source track onto another deck at the same state.
    void instantDoubles(int to, std::optional<int> from = std::nullopt);
    LibraryTrack libraryTrack(const std::filesystem::path& file) const;
    // The files of the list on screen, in screen order: the related list while it is shown (also
    // when empty), else the main browser's rows once it has listed some, else the track list.
    std::vector<std::filesystem::path> onScreenList() const;
    // The same list as shared: the browser's own order is handed out without a copy.
    std::shared_ptr<const std::vector<std::filesystem::path>> onScreenOrder() const;

    // ---- Deck and mixer actions ----
    // Keyboard handlers: true when the function is theirs.
    bool keyboardMixerStep(const std::string& function, std::optional<int> channel);
    bool keyboardSequenceMode(const std::string& function);
    bool keyboardDeckPanel21AI(const std::string& function, std::optional<int> deck, bool down);

    // ---- The main window's vertical space ----
    // The window's height: a plain store, 0 until the window reports it.
    double windowHeight() const { return windowHeight_; }

    // What a quit would cut off: a recording, or sound that plays.
    QuitActivity quitActivity() const;

    // ---- Cues ----
    CueStore::TrackCues currentCues(int deck) const;
    void saveCuesIfChanged(int deck);
    bool cueSaveArmed(int deck) const;

    // ---- Analysis ----
    // Any thread. Answers from the cache, or hands back an older analysis while a fresh one is
    // queued, or queues a job and calls `done` with its outcome. `done` runs on the main thread
    // when the job had to run, else on the calling thread.
    // `giveUp` lets the caller abandon its wait later (abandonAnalysis); one already stopped
    // answers nothing at once and queues nothing.
    void analysisForUse(const std::filesystem::path& url, AnalysisPolicy::Purpose purpose, std::optional<bool> vocal,
                        AnalysisDone done, std::shared_ptr<AnalysisStop> giveUp = nullptr);
    // Main thread. Stops `giveUp`, resumes every wait registered under it without an analysis,
    // and stops or unqueues their jobs, unless a library track still needs that analysis.
    void abandonAnalysis(const std::shared_ptr<AnalysisStop>& giveUp);
    // Main thread. Queues a job (kind: the given one, else `again` when asked, else cachedOrNew;
    // vocal: the given choice, else the display choice) in a lane and calls `done` on the main
    // thread with its outcome, or at once with none when `giveUp` is already stopped.
    void analysis(const std::filesystem::path& url, AnalysisLane lane, bool again, std::optional<bool> vocal,
                  std::shared_ptr<AnalysisStop> giveUp, std::optional<AnalysisJob::Kind> kind, OutcomeDone done);
    // Main thread. Queues a cachedOrNew job nobody waits for.
    void requestAnalysis(const std::filesystem::path& url, AnalysisLane lane, std::optional<bool> vocal);
    // The jobs that may run at once now: from the processing mode and the cores this process may
    // use, at least one.
    int analysisSlots() const;
    // The body of a job: the cached analysis, else a new one, merged, locked and stored.
    static std::optional<TrackAnalysis> analyze(const std::filesystem::path& url, bool vocal, const AnalysisStop* stop,
                                                const TrackDecoder& decode, const Dirs& dirs);
    // The again job's body: a new analysis without vocal levels, the chosen parts kept, stored.
    static AnalysisOutcome analyzeAgain(const std::filesystem::path& url, const AnalysisStop* stop,
                                        const TrackDecoder& decode, const Dirs& dirs);
    // The key-only job's body: the key detected into the stored analysis (a full analysis
    // without vocal levels when none is stored); the other fields stay as stored.
    static AnalysisOutcome analyzeKeyOnly(const std::filesystem::path& url, const AnalysisStop* stop,
                                          const TrackDecoder& decode, const Dirs& dirs);
    // The missing-data job's body: a fresh analysis fills only what the stored one lacks (an
    // outdated stored analysis is merged with it); never writes a key tag.
    static AnalysisOutcome analyzeMissingParts(const std::filesystem::path& url, bool vocal, const AnalysisStop* stop,
                                               const TrackDecoder& decode, const Dirs& dirs);
    // Batch commands of the track list: keys (asking first for two or more tracks; locked and
    // missing files left out), and the parts stored analyses lack. Each finished job reaches
    // every deck holding its file.
    void analyzeKeys(const std::vector<LibraryTrack>& tracks);
    void analyzeMissingData(const std::vector<LibraryTrack>& tracks);

    // ---- Library ----
    // Walks the library folder in the background and makes its audio files the track list:
    // first with their stored analyses, then with their tags; a newer scan overtakes an older one.
    void scanLibrary();
    // Lets the user pick the library folder (remembered under "libraryFolder") and rescans.
    void chooseFolder();
    // After an edit that may add or remove tracks: the store laid onto the list, the new files'
    // tags read, missing analyses queued, category values and deck artwork refreshed.
    void libraryChanged(const std::vector<std::filesystem::path>& newFiles);
    // After an edit of some tracks' tags or artwork.
    void refreshEdited(const std::vector<std::filesystem::path>& files);
    void refreshDeckArtwork();
    // Reads the files' tags in the background, merging every 200 files into the list.
    void readTags(const std::vector<std::filesystem::path>& urls, bool force);
    void analyzeMissing();

    // ---- Audio output ----
    bool startAudio(const AudioDeviceInfo& device);
    void selectOutput(const AudioDeviceInfo& device);
    void setBufferSize(int frames);
    void setSampleRate(double rate);
    void setRouting(const OutputRouting& routing);
    int outputBufferFrames() const;
    double outputSampleRate() const;
    // What the current device offers (nothing without a current output).
    std::vector<double> outputSampleRates() const;
    std::vector<int> outputBufferSizes() const;
    double crossfader() const { return crossfader_; }
    void setCrossfader(double position);
    // The routing saved for a device in a mode (PERFORMANCE, or the other modes together), the
    // mono split one apart; else the device's default. Fitted to the device's rules.
    static OutputRouting savedRouting(const Defaults& defaults, const AudioDeviceInfo& device, AppMode mode,
                                      bool monoSplit);
    static void saveRouting(Defaults& defaults, const OutputRouting& routing, const AudioDeviceInfo& device,
                            AppMode mode);
    static OutputRouting following(OutputRouting routing, const AudioDeviceInfo& device);
    // Mono split: 0 on, 1 offered and off, 2 not offered.
    int monoSplitStatus() const { return monoSplitStatus_; }
    void setMonoSplit(bool on);
    void refreshMonoSplit();
    // Names the self-check imposes for the controller and the audio device (none: the real ones).
    void setMonoSplitNamesForCheck(std::optional<std::string> controller, std::optional<std::string> audio);
    AppMode routingMode() const { return routingMode_; }

    // ---- Deck and mixer settings ----
    bool deckLoadLock() const { return deckLoadLock_; }
    void setDeckLoadLock(bool on);
    bool needleLock() const { return needleLock_; }
    void setNeedleLock(bool on);
    bool memoryCueCallLock() const { return memoryCueCallLock_; }
    void setMemoryCueCallLock(bool on);
    bool autoInstantDoubles() const { return autoInstantDoubles_; }
    void setAutoInstantDoubles(bool on);
    const QuantizeSettings& quantize() const { return quantize_; }
    void setQuantize(const QuantizeSettings& q);
    int smartFaderFader() const { return smartFaderFader_; }
    void setSmartFaderFader(int fader);
    bool smartCue() const { return smartCue_; }
    void setSmartCue(bool on);
    bool allowOctaveSync() const { return allowOctaveSync_; }
    void setAllowOctaveSync(bool on);
    bool bpmSyncOnly() const { return bpmSyncOnly_; }
    void setBpmSyncOnly(bool on);
    bool loadStartAtCue() const { return loadStartAtCue_; }
    void setLoadStartAtCue(bool on);
    bool gateCue() const { return gateCue_; }
    void setGateCue(bool on);
    bool continuousPlaying() const { return continuousPlaying_; }
    void setContinuousPlaying(bool on);
    int jogRotationSpeed() const { return jogRotationSpeed_; }  // 1: 33 rpm, 2: 45 rpm
    void setJogRotationSpeed(int speed);
    bool takeoverEqPartIso() const { return takeoverEqPartIso_; }
    void setTakeoverEqPartIso(bool on);
    bool stemsEnabled() const { return stemsEnabled_; }
    void setStemsEnabled(bool on);
    const MixerSettings& mixerSettings() const { return mixerSettings_; }
    void setMixerSettings(const MixerSettings& s);
    float masterLevel() const { return masterLevel_; }
    void setMasterLevel(float level);
    float headphoneMix() const { return headphoneMix_; }
    float headphoneLevel() const { return headphoneLevel_; }
    void setHeadphones(float mix, float level);
    const std::array<int, kDeckCount>& crossfaderAssign() const { return crossfaderAssign_; }
    void setCrossfaderAssign(const std::vector<int>& sides);
    void cycleAssign(int deck);
    void toggleBand(int band, int deck);
    static QuantizeSettings loadQuantize(const Defaults& defaults);
    static MixerSettings loadMixerSettings(const Defaults& defaults);
    static std::array<int, kDeckCount> sanitizedAssign(const std::optional<std::vector<int>>& saved);

    // ---- Effect choices ----
    int colorEffect() const { return colorEffect_; }
    void setColorEffect(int effect);
    float colorParam() const { return colorParam_; }
    void setColorParam(float value);
    bool slideFxShown() const { return slideFxShown_; }
    void setSlideFxShown(bool on);
    bool fxPanelShown() const { return fxPanelShown_; }
    void setFxPanelShown(bool on);
    // The slide effect panel's sampler switch of unit 1 or 2 (other units do nothing).
    void slideFxSampler(int unit, bool on);

    // ---- Display settings ----
    enum class WaveformColor { blue, rgb, threeBand };
    enum class JogDisplay { cueSlip, hotCueCountdown };
    WaveformColor waveformColor() const { return waveformColor_; }
    void setWaveformColor(WaveformColor c);
    DeckDisplayMath::BeatCountMode beatCountMode() const { return beatCountMode_; }
    void setBeatCountMode(DeckDisplayMath::BeatCountMode m);
    JogDisplay jogDisplay() const { return jogDisplay_; }
    void setJogDisplay(JogDisplay d);
    const std::array<int, kDeckCount>& deckZoom() const { return deckZoom_; }
    void setDeckZoom(const std::array<int, kDeckCount>& zoom);
    int zoomStep(int deck) const;
    double waveformSeconds(int deck) const;
    void resetZoom();
    int exportWaveRatio() const { return exportWaveRatio_; }
    void setExportWaveRatio(int ratio);

    // ---- Related-track list references ----
    const std::optional<std::string>& relatedConditionID() const { return relatedConditionID_; }
    void setRelatedConditionID(std::optional<std::string> id);
    const std::optional<std::string>& relatedTarget() const { return relatedTarget_; }
    void setRelatedTarget(std::optional<std::string> target);
    const RelatedReference& relatedReference() const { return relatedReference_; }
    void setRelatedReference(const RelatedReference& r);
    const RelatedReference& relatedSubReference() const { return relatedSubReference_; }
    void setRelatedSubReference(const RelatedReference& r);
    // The settings key of a mode's reference; none where the mode keeps none.
    static std::optional<std::string> relatedKey(AppMode mode, bool sub);
    // Swaps in the references saved for a mode (its own defaults when none is saved).
    void restoreRelatedReference(AppMode mode);
    // The EXPORT screen's layout changed: with one player shown, references to deck 2 move to deck 1.
    void relatedLayoutChanged();
    // Recomputations of the related lists asked for by a change of the choices.
    int suggestionUpdates() const { return suggestionUpdates_; }

    // ---- Related-track lists (app_model_related.cpp) ----
    struct Suggestion {
        LibraryTrack track;
        double score = 0;
        std::string reason;          // shown with the row
        std::optional<int64_t> rank;  // 1-based position in a condition list
        bool operator==(const Suggestion&) const = default;
    };
    const std::vector<Suggestion>& suggestions() const { return suggestions_; }
    const std::vector<Suggestion>& subSuggestions() const { return subSuggestions_; }
    // Recomputes a list only when something it depends on changed; runs on every 15th tick and
    // after a change of the choices.
    void updateSuggestions();
    // One list: ranked by the condition, or without one up to eight tracks close in tempo and key.
    std::vector<Suggestion> relatedList(const std::optional<std::filesystem::path>& reference,
                                        const std::optional<RelatedCondition>& condition) const;
    // The browser panel shows the related list: the list reference then stays on its track.
    bool relatedShown() const { return relatedShown_; }
    void setRelatedShown(bool shown) { relatedShown_ = shown; }
    const std::optional<std::filesystem::path>& relatedListSelection() const { return relatedListSelection_; }
    bool relatedSubShown() const { return relatedSubShown_; }
    void setRelatedSubShown(bool shown);
    ExportScreenState& exportScreen() { return *exportScreen_; }
    double wallNow() const;  // seconds since 2001
    // The chosen condition when it still exists.
    std::optional<RelatedCondition> relatedCondition() const;

    // ---- Display choices and the outside library's data ----
    DisplayChoices& displayChoices() { return displayChoices_; }
    BrowserPreview& browserPreview() { return *browserPreview_; }
    // The browser's smart playlist editor sheet, made on first use.
    SmartEditorSheet& smartEditor();
    Vovi7Model& vovi7() { return vovi7_; }
    GridEditModel& gridEdit() { return gridEdit_; }
    // Keeps each track's database key in line with the choice to show the library's own keys,
    // then applies the decks' keys again. Runs after every change of a display choice.
    void applyDatabaseKeys();
    // While a vocal display or vocal analysis is on, reads the outside software's vocal levels of
    // each loaded deck's track, once per track and deck.
    void loadCratelineVocalForDecks();

    // ---- The crateline XML library (app_model_crateline.cpp) ----
    // The last library read successfully (none until then), its status line and its tracks whose
    // files exist, by path key.
    const std::shared_ptr<const CratelineLibrary>& cratelineLibrary() const { return cratelineLibrary_; }
    const QString& cratelineStatus() const { return cratelineStatus_; }
    const std::map<std::string, LibraryTrack>& cratelineTracks() const { return cratelineTracks_; }
    // Asks for the file, remembers its path under "cratelineXML" and reads it.
    void chooseCratelineXML();
    // Reads the file in the background; only the newest read publishes, then merges.
    void loadCratelineXML(const std::filesystem::path& file);
    // The XML's tracks into the track list: listed files take its identifier, key and texts,
    // others are appended; the list is sorted by title.
    void mergeCrateline();
    // Playlists of a tree, folders not counted.
    static int64_t playlistCount(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& playlists);
    // The listed tracks of one of its playlists, each once, in the playlist's order.
    std::vector<LibraryTrack> tracks(const CratelineLibrary::Playlist& playlist) const;
    static LibraryTrack cratelineTrack(const CratelineLibrary::Track& track, const AnalysisCache& cache);
    // The files a crateline XML source lists: its playlist's (a folder's: its playlists' in
    // order), or every track that came with a crateline id for the all-tracks row; none for
    // other sources or without an XML library.
    std::optional<std::vector<std::filesystem::path>> cratelineURLs(const BrowserSource& source) const;

    // The hub of the newer application commands.
    App17Model& app17() { return *app17_; }

    // ---- Controller (app_model_controller.cpp) ----
    struct FoundController {
        std::string name;  // the MIDI source's display name
        ControllerProfile profile;
    };
    static std::optional<FoundController> findController(MidiBackend& midi, const ProfileLibrary& profiles);
    std::filesystem::path profileDirectory() const;
    ProfileLibrary profileLibrary() const;
    void connectController(const std::optional<FoundController>& found);
    void controllerReplied(const std::vector<uint8_t>& bytes);
    void applyControllerProfile(const ControllerProfile& profile);
    bool controllerConnected() const { return controllerConnected_; }
    bool midiServerLost() const { return midiServerLost_; }
    bool lookingForController() const { return lookingForController_; }
    const std::optional<std::string>& endpoint() const { return endpoint_; }
    ControlRouter* router() const { return router_.get(); }
    MIDIHub* hub() const;
    ControllerSession* session() const;
    ControllerInputSwitch& midiSwitch() { return *midiSwitch_; }
    bool mixerShown() const;
    void setMixerShown(bool shown);

    // ---- The desks every router shares (app_model_controller.cpp) ----
    // The grid-edit and groove desks are made with the engine on first use.
    const std::shared_ptr<GridEditDesk>& gridDesk();
    const std::shared_ptr<GrooveDesk>& grooveDesk();
    const std::shared_ptr<SearchRangeDesk>& searchRange() const { return searchRange_; }
    GrooveModel& groove() { return *groove_; }
    // Hands the groove model the engine, the file decoder and the beat grids of analysed files.
    void attachGroove();

    // ---- Grid and phrase editing (app_model_grid.cpp) ----
    // Every operation takes a deck number 1 to 4 and does nothing (or answers none) outside it.
    // Prepares the deck's grid-edit entry for a track just loaded, with its stored edits; a track
    // already on another deck keeps that deck's working copy, so both decks hold one record.
    void gridEditDidLoad(int deck, const std::filesystem::path& url, const TrackEdits& edits);
    // Hands the deck's range, lock and beat-list tempo to the grid-edit desk.
    void syncGridDesk(int deck);
    // The grid the deck plays with now; none without a track or a known tempo. Asked on every
    // redraw: a beat list's grid is kept per deck.
    std::optional<GridState> currentGrid(int deck) const;
    bool isLocked(int deck) const;
    void editGrid(int deck, const GridEditOperation& op);
    void tapGrid(int deck);
    // Carries out a desk outcome: the screen's at once, the controller's through `handle`. An
    // outcome of an earlier load of the deck is dropped.
    void gridEdited(const GridEditDesk::Outcome& outcome);
    void setGridRange(int deck, GridEditRange range);
    void undoGrid(int deck);
    void redoGrid(int deck);
    // Writes the deck's edits to the track-edit store while the deck still shows their track.
    void saveEdits(int deck);
    // The analysis lock of a deck's track, or of any library track (through the deck holding it).
    void toggleAnalysisLock(int deck);
    void setAnalysisLock(const LibraryTrack& track, bool on);
    bool isAnalysisLocked(const LibraryTrack& track) const;
    // Analyses the track again unless it is locked; the result reaches the list, the decks, the
    // engine and the notice line.
    void reanalyze(const LibraryTrack& track);
    // The deck's phrases: the edited list when there is one (even empty), else the analysed.
    std::vector<Phrase> phrases(int deck) const;
    using PhraseChange = std::function<std::vector<Phrase>(const std::vector<Phrase>&)>;
    void editPhrases(int deck, const PhraseChange& change);
    static const std::map<Phrase::Kind, CueColor>& phraseCueColors();
    // Automatic gain of the deck's track: its own value, else the analysed one.
    std::optional<double> autoGainDB(int deck) const;
    void nudgeAutoGain(int deck, double step);
    void resetAutoGain(int deck);
    // Switches automatic gain; every loaded deck hears the change at once.
    void setAutoGainEnabled(bool on);
    void cycleMetronome(int deck);
    void setMetronome(int deck, int level);

    // ---- Controller actions (app_model_controller.cpp) ----
    // Carries out an application-level controller action; the router's callback queues it here.
    void handle(const ControlRouter::AppAction& action);
    enum class BrowserFocus { tree, tracks };
    BrowserFocus browserFocus() const { return browserFocus_; }
    void setBrowserFocus(BrowserFocus focus) { browserFocus_ = focus; }
    const std::optional<std::filesystem::path>& selection() const { return selection_; }
    void setSelection(std::optional<std::filesystem::path> selection);
    void browse(int steps);
    void zoom(int steps);
    void applyLocks();
    bool deckHasTrack(int deck) const;

    // ---- Controller unit settings (app_model_controller.cpp) ----
    const ControllerUnitSettings& controllerUnit() const { return controllerUnit_; }
    void setControllerUnit(const ControllerUnitSettings& settings);
    static ControllerUnitSettings loadControllerUnit(const Defaults& defaults);
    void saveControllerUnit();
    void unitReportedSetting(const std::string& row, int value);
    void applyUnitSettings();
    void sendUnitEngineCommands();
    // Hands the unit's microphone low-latency setting, the connection and the controller's name
    // to the microphone model, which locks or releases its low-latency mode.
    void applyMicLowLatency();
    // The master tempo to a controller with a tempo display (the KDC-RZX); the tick calls it
    // every 30 ticks.
    void sendRZXMasterBpm();
    // The microphone channel's settings and its low-latency lock.
    MissingFeaturesModel& missing() { return missing_; }
    const MissingFeaturesModel& missing() const { return missing_; }
    // The folder the recorder writes into, and a new look at it off the main thread; the newest
    // scan wins and `recordingsChanged` follows.
    static std::filesystem::path recordingsFolder();
    void rescanRecordings();
    // Timecode control, the MIX POINT LINK panel and the usage counts the controller reaches.
    DVSModel& dvs() { return dvs_; }
    MixPointLinkModel& mixPointLink() { return mixPointLink_; }
    UsageReporter& usage() { return *usage_; }
    // An instant double of one stem part onto `deck`, from the deck the stem rules pick; nothing
    // while stems are off.
    void partInstantDoubles(StemPart part, int deck);
    // The lighting settings, changed by the keyboard's lighting functions.
    VideoLightingHub& lighting() { return *lighting_; }
    // The DJ player link's status and the player strip's box order.
    PlayerLinkModel& playerLink() { return playerLink_; }
    LinkStripOrder& linkStripOrder() { return linkStripOrder_; }
    // A keyboard lighting function: true when the name is one (key-up and modes other than
    // PERFORMANCE change nothing); a change is saved in the lighting setup.
    bool keyboardLighting21BG(const std::string& function, bool down);

    // ---- Cue editing (app_model_cues.cpp) ----
    enum class MemoryAction { go, loop, remove, save };
    void setHotCueColor(int deck, int slot, std::optional<CueColor> color);
    void setMemoryCueColor(int deck, double seconds, std::optional<CueColor> color);
    void editHotCueComment(int deck, int slot);
    void editMemoryCueComment(int deck, double seconds);
    void memoryPanel(MemoryAction action, int deck, double seconds = 0);
    void armHotLoop(int deck, int slot);
    void show(const CueStore::TrackCues& cues, int deck);
    void autoCue(int deck);
    // Rewrites a track's cues by a transformation: on the deck that holds it, else in the store.
    // `doneKey` names the success notice; a transformation that gives none has no free hot cue.
    using CueChange = std::function<std::optional<CueStore::TrackCues>(const CueStore::TrackCues&)>;
    void rearrangeCues(const LibraryTrack& track, const std::string& doneKey, const CueChange& change);
    static CueChange convertMemoryCuesToHotCues();
    static CueChange sortHotCuesByTime();
    std::vector<double> previewCuePoints(const LibraryTrack& track) const;

    // ---- Pads and mixer (app_model_cues.cpp) ----
    void setPadMode(const std::string& mode, int deck);
    void setPadView(const PadView& view, int deck);
    // Answers the pad name a sampler-style mode hands to the pad performer ("PAD1_Sampler+Shift");
    // none for the modes that send their commands here.
    std::optional<std::string> pad(int index, int deck, bool down, bool shift);
    // The sampler slot a pad (0 ... 15) of a deck plays in the current bank.
    int samplerPadSlot(int index, int deck) const;
    void setMixer(const std::string& control, int deck, float value);
    void setTempo(int deck, double position);
    void seek(int deck, double fraction);
    // Records a change an application function already made, sending nothing itself beyond what
    // the changed setting sends.
    void remember(const AppFunctionChange& change);
    // The keyboard's Shift modifier at the moment of a screen pad press (set by the views).
    void setShiftHeld(bool held) { shiftHeld_ = held; }

    // ---- Browser fitting (app_model_fit.cpp) ----
    struct Frame {
        double x = 0, y = 0, width = 0, height = 0;
        double maxY() const { return y + height; }
        bool operator==(const Frame&) const = default;
    };
    void fitBrowser(const Frame& browser);
    int fitLevel() const { return fitLevel_; }
    void setFitLevel(int level);
    int fitChanges() const { return fitChanges_; }
    void setWindowHeight(double height) { windowHeight_ = height; }
    void setToolsHeight(double height) { toolsHeight_ = height; }
    double toolsHeight() const { return toolsHeight_; }
    std::optional<double> toolsMaxHeight() const { return toolsMaxHeight_; }
    bool samplerShown() const { return samplerShown_; }
    // Sampler slots from the library: a track into one slot (0 ... 63; others are ignored), its
    // play mode from the track's sampler type, decoded in the background; a playlist's first 16
    // tracks into the current bank, emptying the slots without a track. The newest choice for a
    // slot always wins over a decode still running for an older one.
    void samplerLoad(const LibraryTrack& track, int slot);
    void loadPlaylistToSamplerBank(const PlaylistNode& node);
    SamplerSlotInfo samplerTrackTypeApplied(SamplerSlotInfo info, const std::filesystem::path& url) const;
    // Publishes the engine's description of a slot in the sampler model.
    void keepSlot(int slot);
    SamplerSlotLoads& samplerLoads();
    void setSamplerShown(bool shown) { samplerShown_ = shown; }
    // Carries out what a pad asked of the application (main thread): loading the browser's track
    // into a sampler slot, captures, and a deck's way back from a sample scratch.
    void padRequest(const PadPerformer::Request& request);

    // ---- Export layout players (app_model_fit.cpp) ----
    // In the EXPORT mode: two players restore their kept sync, one player pauses the others.
    void exportLayoutPlayers();
    // A change of application mode: every loaded deck stops and leaves its loop, reverse and slip.
    void stopDecksForModeChange();
    // The EXPORT screen: decks 1 and 2 back to a flat EQ, cuts lifted.
    void exportFlatEQ();

    // ---- Performance demo (app_model_perf.cpp) ----
    // The deck count SV_PERF_DEMO asks for: an optional sign and digits only.
    static std::optional<int> perfDemoDecks(const std::string& value);
    void perfDemo(int decks);
    void perfSet(double seconds, int decks);
    // "model", "feed", ... with their change counts since the last report.
    const std::map<std::string, int>& perfCounts() const { return perfCounts_; }

    // ---- Heartbeat and quit ----
    // One refresh tick: engine state into the deck records and feeds, refusal notices, periodic
    // cue saves, garbage collection. Called by the 1/30 s timer.
    void refresh();
    // Follows the audio device: retries the chosen device, backing off after failures.
    void watchdog();
    // Saves what is pending (cues, effect choices, library, settings) and stops the devices.
    void shutdown();

signals:
    void changed();
    // The tree browser moves its selection by a number of rows.
    void treeMove(int steps);
    void noticeChanged();
    void tracksChanged();
    void recordingsChanged();
    void suggestionsChanged();
    void subSuggestionsChanged();

private:
    struct LoadJob;
    struct Waiter {
        OutcomeDone done;
        // The caller's giveUp. Held weakly, so its control block outlives it: a later giveUp can
        // never be taken for this one, as a reused address could.
        std::weak_ptr<AnalysisStop> token;
    };

    // Load pipeline stages (see app_model_load.cpp).
    void decodeStage(std::shared_ptr<LoadJob> job);
    void decodeFailed(std::shared_ptr<LoadJob> job);
    void firstDisplay(std::shared_ptr<LoadJob> job);
    void analysisStage(std::shared_ptr<LoadJob> job);
    void gridStage(std::shared_ptr<LoadJob> job);
    void engineStage(std::shared_ptr<LoadJob> job);
    void finalDisplay(std::shared_ptr<LoadJob> job);
    static void intelligentCues(LoadJob& job, const GridState& playGrid);
    void armCueSaving(int deck, const std::filesystem::path& url);
    void onMain(std::function<void()> work);
    void changeDeck(int deck, const std::function<void(DeckDisplay&)>& change);

    // Analysis queue.
    void queueAnalysis(const AnalysisJob& job, AnalysisLane lane, OutcomeDone done,
                       const std::shared_ptr<AnalysisStop>& token = nullptr);
    void startAnalysis(const AnalysisJob& job);
    void analysisOnDecks(const std::filesystem::path& url, const TrackAnalysis& analysis);
    void stopAnalysesThatShouldStop(bool anyDeckPlaying);
    void watchAnalyses();
    void analysisQueueChanged();
    void analysisFinished(const AnalysisJob& job, AnalysisOutcome outcome, bool stopped);
    bool anyDeckPlaying() const;

    // Start-up pieces.
    void readSettings();
    void sendStartSettings();
    void restoreEffects();
    void attachEffectsState();
    void saveEffects();
    void saveEffectsIfChanged(const std::array<FxState, 2>& states);
    void saveDeckZoom();
    void relatedChanged();
    RelatedReference savedReference(AppMode mode, bool sub) const;
    bool outputOn(const AudioDeviceInfo& device, bool fallBack);
    void displayChoicesChanged();
    void followModeForRouting(AppMode mode);
    void modeChangedLater(AppMode mode);
    void changeMonoSplit(int status);
    bool monoSplitSelected(const AudioDeviceInfo& device) const;
    void runOnNullDevice();
    void noticeDeckRefusals(const DeckDisplays& decks);
    void forgetRemovedMarks(DeckDisplay& d, const DeckSnapshot& before, const DeckSnapshot& after) const;
    void playNext(int deck);
    void recordHistory(const DeckDisplays& decks);
    // Shows every deck's track, position and playing flag to the track-load undo.
    void observeLoads(const DeckDisplays& decks);
    void mergeTags(const std::vector<std::pair<std::filesystem::path, TrackReaders::All>>& batch, bool force,
                   uint64_t generation);
    bool validDeck(int deck) const { return deck >= 1 && deck <= kDeckCount; }
    DeckLoading::Settings loadSettings() const;

    template <typename T, typename V>
    void changeMixerSetting(T MixerSettings::*field, const V& value);

    Seams seams_;
    Defaults& defaults_;
    std::unique_ptr<AudioBackend> ownBackend_;
    std::unique_ptr<NullAudioBackend> ownNull_;
    std::unique_ptr<ModelClock> ownClock_;
    std::unique_ptr<ScriptedPrompter> ownPrompter_ = std::make_unique<ScriptedPrompter>();
    Prompter* prompter_ = nullptr;
    std::unique_ptr<PoolExecutor> ownLoadPool_, ownAnalysisPool_;
    AudioBackend* backend_ = nullptr;
    NullAudioBackend* null_ = nullptr;
    ModelClock* clock_ = nullptr;
    Executor* loadPool_ = nullptr;
    Executor* analysisPool_ = nullptr;
    TrackDecoder decode_;
    Dirs dirs_;

    LayoutState* layout_ = nullptr;
    Wave4State* wave4_ = nullptr;
    Preferences16* prefs16_ = nullptr;
    EffectsParityModel* fxParity_ = nullptr;
    std::unique_ptr<LibraryController> library_;
    BrowserLinks browser_{[this](const QString& notice) { setNotice(notice); }};
    PlayedTracksState played_{defaults_};
    DeckFeed feed_;
    FxFeed fxFeed_;
    std::shared_ptr<EnginePort> engine_;
    std::unique_ptr<DeviceOutput> output_;
    std::unique_ptr<DeviceOutput> nullOutput_;
    std::optional<uint32_t> outputDeviceID_;
    uint32_t outputFrames_ = 256;
    std::shared_ptr<LoadTickets> loadTickets_ = std::make_shared<LoadTickets>();
    std::unique_ptr<SamplerSlotLoads> samplerLoads_;
    // The file each deck's engine voice was last handed, written under the tickets' lock.
    std::shared_ptr<std::array<std::filesystem::path, kDeckCount>> engineFiles_ =
        std::make_shared<std::array<std::filesystem::path, kDeckCount>>();

    // Published.
    std::shared_ptr<const SharedTrackList> tracks_ = std::make_shared<const SharedTrackList>();
    ReplacedValues replacedTracks_{this};
    // Each track's file by hash (hash, place), sorted: made when first asked after the list was
    // replaced as a whole, kept while changes leave every file at its place.
    mutable std::vector<std::pair<size_t, size_t>> trackPlaces_;
    uint64_t tracksGeneration_ = 1;
    mutable uint64_t placesGeneration_ = 0;
    void indexTrackPlaces() const;
    bool replaceTracks(std::vector<std::pair<size_t, LibraryTrack>> changes);  // unannounced
    // Finished analyses reach the list at once but are announced a few times a second, so a run
    // of hundreds does not rebuild every pane once per track.
    std::chrono::steady_clock::time_point analysisAnnounced_{};
    bool analysisAnnouncePending_ = false;
    void announceAnalysedTracks();
    std::optional<QString> notice_;
    NoticeTone noticeTone_ = NoticeTone::warning;
    QString startAudioNotice_;  // what the start said about a missing output, if it had to
    QString audioStatus_, controllerStatus_, gridStatus_, gridStatusDetail_;
    bool audioRunning_ = false;
    std::vector<AudioDeviceInfo> audioDevices_;
    std::optional<AudioDeviceInfo> currentOutput_;
    OutputRouting outputRouting_ = OutputRouting::make(0, -1, -1);
    AppModeState* modeState_ = nullptr;
    ExportScreenState* exportScreen_ = nullptr;
    AppMode routingMode_ = AppMode::performance;
    int monoSplitStatus_ = 2;
    std::optional<std::string> monoSplitControllerForCheck_, monoSplitAudioForCheck_;
    double crossfader_ = 0.5;
    bool scanning_ = false;
    int analyzingCount_ = 0;
    std::filesystem::path libraryFolder_;
    std::array<double, kDeckCount> tempo_{};
    // The router's deck controls as the refresh tick last read them: only what moved since is
    // copied, so a change made on the screen is not undone by a knob's stale value.
    std::array<ControlRouter::DeckControls, kDeckCount> routerSeen_{};

    // Settings.
    bool deckLoadLock_ = false, needleLock_ = true, memoryCueCallLock_ = true, autoInstantDoubles_ = false;
    QuantizeSettings quantize_;
    int smartFaderFader_ = 0;
    bool smartCue_ = false, allowOctaveSync_ = true, bpmSyncOnly_ = false, loadStartAtCue_ = false, gateCue_ = false,
         continuousPlaying_ = false;
    int jogRotationSpeed_ = 1;
    bool takeoverEqPartIso_ = false, stemsEnabled_ = false;
    MixerSettings mixerSettings_;
    float masterLevel_ = 0.5f, headphoneMix_ = 0, headphoneLevel_ = 1;
    std::array<int, kDeckCount> crossfaderAssign_{-1, 1, 0, 0};
    int colorEffect_ = 0;
    float colorParam_ = 0.5f;
    bool slideFxShown_ = false, fxPanelShown_ = false;
    std::optional<int> lastSavedSmartPreset_;
    std::vector<FxState> lastSavedFX_;
    // The slide units' three effects as last stored under "slideFx".
    std::vector<std::vector<int64_t>> lastSavedSlide_;
    // The units' single or multi modes sent at start, until the engine shows them.
    std::vector<bool> launchFxModes_;
    int launchFxWaits_ = 0;
    DeckQuantizeMemory deckQuantizeMemory_;
    WaveformColor waveformColor_ = WaveformColor::threeBand;
    DeckDisplayMath::BeatCountMode beatCountMode_ = DeckDisplayMath::BeatCountMode::currentPosition;
    JogDisplay jogDisplay_ = JogDisplay::cueSlip;
    std::array<int, kDeckCount> deckZoom_{4, 4, 4, 4};
    int exportWaveRatio_ = 8;
    std::optional<std::string> relatedConditionID_, relatedTarget_;
    RelatedReference relatedReference_, relatedSubReference_;
    AppMode relatedMode_ = AppMode::performance;
    int suggestionUpdates_ = 0;
    bool relatedShown_ = false, relatedSubShown_ = false;
    std::optional<std::filesystem::path> relatedListSelection_;
    std::vector<Suggestion> suggestions_, subSuggestions_;
    std::string suggestionKey_, subSuggestionKey_;
    DisplayChoices displayChoices_{defaults_};
    std::unique_ptr<BrowserPreview> browserPreview_;
    std::unique_ptr<SmartEditorSheet> smartEditor_;
    Vovi7Model vovi7_;
    GridEditModel gridEdit_{defaults_};
    // Per deck, the grid last derived from its beat list: two decks never evict each other.
    struct DynamicGrid {
        uint64_t id = 0;
        GridState grid;
    };
    mutable std::array<std::optional<DynamicGrid>, kDeckCount> dynamicGridCache_;
    // Edits into the deck's entry and every deck that shows the same track.
    void setDeckEdits(int deck, const TrackEdits& edits);
    bool holdsTrack(int deck, const std::filesystem::path& url) const;
    void commitGrid(int deck, const GridState& grid, const Ref<BeatMap>& sentMap, bool sent);
    void sendMetronomeLevels();
    void reanalysed(const LibraryTrack& track, const AnalysisOutcome& outcome);
    std::optional<bool> appliedKeyFromDatabase_;
    // The crateline XML library: each read carries a generation.
    std::shared_ptr<const CratelineLibrary> cratelineLibrary_;
    QString cratelineStatus_;
    std::map<std::string, LibraryTrack> cratelineTracks_;
    uint64_t cratelineGeneration_ = 0;
    std::shared_ptr<const CratelineGrids> crateline_;
    // The outside software's analysis-file index (vocal levels, phrases), made at start over its
    // analysis folder and indexed lazily on the grid task.
    std::shared_ptr<CratelineVocal> cratelineVocal_;
    std::function<void()> nextLoadFailed_;  // handed to the next load request (the automix's)
    using VocalReader = std::function<std::optional<VocalLevels>(const std::filesystem::path&, double, double)>;
    VocalReader vocalReader() const;
    // Per deck, the file whose outside vocal levels were last asked for.
    std::array<std::optional<std::filesystem::path>, kDeckCount> cratelineVocalRead_;


    // Bookkeeping.
    int tick_ = 0;
    std::array<std::optional<std::filesystem::path>, kDeckCount> cueSaveArmed_;
    std::array<std::optional<CueStore::TrackCues>, kDeckCount> lastSavedCues_;
    std::array<std::optional<MusicalKey>, kDeckCount> sentKeys_;
    std::array<std::optional<int64_t>, kDeckCount> refusalSerials_{};
    std::array<std::optional<size_t>, kDeckCount> deckTrackIndex_;
    // The list each deck's track came from (shared with the browser that listed it).
    std::array<std::shared_ptr<const std::vector<std::filesystem::path>>, kDeckCount> deckLists_;
    void loadListed(const LibraryTrack& track, int deck, bool play,
                    std::shared_ptr<const std::vector<std::filesystem::path>> list, AfterLoad afterLoad);
    std::array<bool, kDeckCount> endedSeen_{};
    uint64_t scanGeneration_ = 0;
    // Tag readings are numbered; per file, a reading asked for earlier never merges over a later one.
    uint64_t tagReadGeneration_ = 0;
    std::unordered_map<std::string, uint64_t> tagMerged_;
    // The chosen output device that failed, and when it may be tried again.
    struct OutputRetry {
        std::string device;
        int failures = 0;
        double nextAttempt = 0;
    };
    std::optional<OutputRetry> outputRetry_;

    // Controller (app_model_controller.cpp).
    struct ControllerSet;
    struct PreparedHub;
    struct WatchPlan;
    // The MIDI client, its source connections and the unit's other ports: device work, done off
    // the main thread when the watchdog finds a controller.
    static PreparedHub prepareHub(MidiBackend& midi, ControllerInputSwitch* input,
                                  const ProfileLibrary& profiles, const std::string& name,
                                  QPointer<AppModel> self);
    void connectPrepared(const std::optional<FoundController>& found, PreparedHub prepared);
    struct WatchFacts;
    std::shared_ptr<ControlRouter> makeRouter(const ControllerProfile& profile);
    void routerAction(const ControlRouter::AppAction& action);
    void watchdogFollowUp(const WatchFacts& facts);
    void controllerStep(const WatchFacts& facts);
    void midiServerWentAway();
    void setControllerConnected(bool connected);
    void pushLights();
    void loadPressed(int deck);
    void unitReported(const ControlRouter::AppAction& action);
    void appCommand(const ControlRouter::AppAction& action);
    // The application command desk's cycle (app_model_commands.cpp); false for a name not its own.
    bool runAppDesk(const std::string& name, std::optional<int> deck, bool down);
    AppSurface appSurface(bool withOnScreen) const;
    void applySurface(const AppSurface& before, const AppSurface& after);
    void carryOut(const AppEffect& effect);
    // Takes back the latest change of a deck's track.
    void undoLoad();
    // Held search and pitch-bend functions, once per refresh tick.
    void repeatHeldFunctions();
    HeldSearch heldSearch_;
    std::set<std::pair<std::string, int>> heldFunctions_;
    std::unique_ptr<App17Model> app17_;
    std::unique_ptr<MidiBackend> ownMidi_;
    MidiBackend* midi_ = nullptr;
    std::unique_ptr<PoolExecutor> ownProbePool_;
    Executor* probePool_ = nullptr;
    std::unique_ptr<ControllerInputSwitch> midiSwitch_;
    std::unique_ptr<ControllerSet> controller_;
    std::shared_ptr<ControlRouter> router_;
    std::shared_ptr<GridEditDesk> gridDesk_;
    std::shared_ptr<GrooveDesk> grooveDesk_;
    std::unique_ptr<GrooveModel> groove_;
    std::shared_ptr<SearchRangeDesk> searchRange_ = std::make_shared<SearchRangeDesk>();
    std::optional<std::string> endpoint_;
    std::map<uint16_t, int64_t> midiOutPriority_;
    bool controllerConnected_ = false, midiServerLost_ = false, lookingForController_ = false;
    bool watchRunning_ = false, midiEverReachable_ = false, autoHidMixer_ = false;
    int midiProbeFailures_ = 0;
    double nextMidiProbe_ = 0;
    ControllerUnitSettings controllerUnit_;
    MissingFeaturesModel missing_{defaults_};
    uint64_t recordingsScan_ = 0;
    DVSModel dvs_{defaults_};
    MixPointLinkModel mixPointLink_{defaults_};
    std::unique_ptr<UsageReporter> usage_;
    std::unique_ptr<VideoLightingHub> lighting_;
    PlayerLinkModel playerLink_;
    LinkStripOrder linkStripOrder_{defaults_};
    void featureCommand(const ControlRouter::AppAction& action);
    RZXMasterBpm rzxBpm_;
    BrowserFocus browserFocus_ = BrowserFocus::tracks;
    std::optional<std::filesystem::path> selection_;
    DeckLoading deckLoading_;  // the load presses, for double presses
    // Cues, pads (app_model_cues.cpp).
    void marksUpdate(int deck, const std::function<void(DeckDisplay&, const DeckSnapshot&)>& rule);
    bool shiftHeld_ = false;
    std::map<int, bool> screenShift_;
    // The pad performer's engine, handlers and settings (at start, once the engine exists).
    void installPadPerformer();
    // A deck's own track and play position, kept while a sample scratch holds the deck.
    struct ScratchReturn {
        LibraryTrack track;
        double position = 0;
    };
    std::map<int, ScratchReturn> scratchReturn_;
    void captureDone(const Result<std::vector<int>, CaptureError>& result);
    // Browser fitting (app_model_fit.cpp).
    double windowHeight_ = 0, toolsHeight_ = 0, heightBeforeStep_ = 0;
    int fitLevel_ = 0, fitChanges_ = 0;
    std::optional<double> toolsMaxHeight_;
    Frame lastBrowserFrame_;
    std::map<int, double> stepGain_;
    std::optional<int> gainPending_;
    bool fitRecheckPending_ = false, samplerShown_ = false;
    // Performance demo (app_model_perf.cpp).
    void perfReport();
    void perfLoadStep(int round, int decks);
    void perfSetStep(std::shared_ptr<struct PerfSetRun> run);
    std::optional<std::string> environment(const char* name) const;
    void print(const std::string& line) const;
    std::map<std::string, int> perfCounts_;
    bool perfWatching_ = false;

    // Analysis queue state (main thread).
    AnalysisQueue<AnalysisJob> analysisQueue_;
    std::vector<std::pair<AnalysisJob, Waiter>> analysisWaiters_;
    // The stop of each running job that may give way (jobs of the deck lane have none).
    std::vector<std::pair<AnalysisJob, std::shared_ptr<AnalysisStop>>> analysisStops_;
    // Running jobs stopped because their waits were abandoned: dropped, not requeued.
    std::vector<AnalysisJob> abandonedRunning_;
    bool analysisWatcher_ = false, analysisRetry_ = false;
    bool shutDown_ = false;
};

}  // namespace sorvane
