#pragma once
// The library's one owner during a run, on the main thread. It opens library.json at start, keeps
// the store and the browser's panel state, and is the only way the application changes the
// library: every edit changes a copy of the store, which is published only when it differs; then
// the path index is rebuilt and a save is scheduled 0.4 s later.
//
// Saves run one at a time on a background executor, each carrying the generation of the store it
// writes: an older copy never lands after a newer one. A failed save keeps the store dirty, tells
// the notice line and tries again with growing pauses; quit writes what is pending at once. A
// library that cannot be read (or is of a newer format) is read-only for the run: its content shows,
// edits change memory only, and nothing is written.
#include <QObject>
#include <QPointer>

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "library/browse/browser_filters.h"
#include "library/browse/browser_settings.h"
#include "library/store/library_column.h"
#include "library/browse/library_track.h"
#include "library/interchange/apple_music_library.h"
#include "library/interchange/crateline_library.h"
#include "library/interchange/crateline_xml_export.h"
#include "library/store/history_recorder.h"
#include "library/store/library_store.h"
#include "library/store/my_tag_drop.h"
#include "library/backup/relocator.h"
#include "model/library/shared_track_list.h"
#include "model/app/model_seams.h"
#include "platform/atomic_file.h"

namespace sorvane {

class AppModel;
class Defaults;
class Prompter;
class ScriptedPrompter;
struct DeckDisplay;

struct TagListOptions {
    static constexpr const char* removeOnLoadKey = "library.tagList.removeOnLoad";
    static constexpr const char* clearOnQuitKey = "library.tagList.clearOnQuit";
    bool removeOnLoad = false;
    bool clearOnQuit = false;
    static TagListOptions cratelineDefault() { return {}; }
    static TagListOptions load(const Defaults& defaults);  // a missing or non-Boolean key is false
    bool operator==(const TagListOptions&) const = default;
};

class LibraryController : public QObject {
    Q_OBJECT
public:
    static constexpr double saveDelay = 0.4;       // seconds after the last edit
    static constexpr double categoryDelay = 0.3;   // seconds after the last track-list change
    static constexpr double retryFirst = 1.0;      // first pause after a failed save
    static constexpr double retryLongest = 60.0;   // pauses double up to this
    static constexpr int historyDecks = 4;         // the decks the play history follows

    using CategoryValues = CategoryFilter::Values;

    struct Seams {
        ModelClock* clock = nullptr;    // required
        Executor* worker = nullptr;     // saves, category values, listings; required
        Defaults* defaults = nullptr;   // none: the standard user defaults
        // The outside software's settings file for the MyTag-comment default; none: its usual place.
        std::optional<std::filesystem::path> cratelineSettings;
        std::filesystem::path cueDirectory;    // empty: the cue store's usual place
        std::filesystem::path editsDirectory;  // empty: the track-edit store's usual place
        std::filesystem::path analysisDirectory;  // empty: the analysis cache's usual place
        double (*now)() = nullptr;             // wall time since 2001 for dates added; none: the clock's
    };

    LibraryController(std::filesystem::path directory, Seams seams);
    ~LibraryController() override;

    // The application model, for notices, questions and its reactions to edits.
    void setModel(AppModel* model);
    AppModel* model() const;
    Prompter& prompter();
    // Questions go here rather than to the model's prompter (tests, tools); none: the model's.
    void setPrompter(Prompter* prompter) { prompterOverride_ = prompter; }

    // ---- The store and the edit path ----
    const LibraryStore& store() const { return *store_; }
    // The store as published: never changed once out, so panes and workers hold it without a copy.
    const std::shared_ptr<const LibraryStore>& storeSnapshot() const { return store_; }
    int64_t storeRevision() const { return storeRevision_; }
    const PathIndex& index() const { return index_; }
    bool readOnly() const { return readOnly_; }
    const std::filesystem::path& directory() const { return directory_; }
    const std::filesystem::path& folder() const { return directory_; }
    // Runs the edit on a copy; publishes, rebuilds the index and schedules a save only when the
    // copy differs. True when it did.
    bool mutate(const std::function<void(LibraryStore&)>& edit);
    // The same path for an edit of some tracks' own fields: only those tracks are copied and
    // compared, so an edit costs the same in a library of any size.
    bool mutateTracks(const std::vector<std::string>& ids, const std::function<void(StoredTrack&)>& change);
    // Publishes a whole store through the edit path (restores, tests).
    void setStore(LibraryStore store);

    // ---- Saving ----
    bool savePending() const { return pending_; }
    int64_t categoryRefreshes() const { return int64_t(categoryGeneration_); }
    bool savedThisRun() const { return savedThisRun_; }
    int saveFailures() const { return saveFailures_; }
    // Writes the store now on the calling thread when anything is unsaved, after a save in flight
    // (quit, SIGTERM).
    void flush();

    // ---- Alerts (through the prompter) ----
    // The trimmed text, or none when cancelled or empty.
    void ask(const std::string& message, const std::string& value,
             std::function<void(std::optional<std::string>)> done);
    void askReplaceSameName(LibraryStore::SameNameAction action, bool folder, std::function<void(bool)> done);

    // ---- Browser panel state ----
    enum class Panel { sub, palette, myTag, info, suggest, relatedSub };
    static const char* panelKey(Panel p);
    bool panelShown(Panel p) const { return panels_[size_t(p)]; }
    void setPanelShown(Panel p, bool on);
    int64_t playedTime() const { return playedTime_; }
    void setPlayedTime(int64_t seconds);
    bool showPreviewCue() const { return showPreviewCue_; }
    void setShowPreviewCue(bool on);
    bool myTagToComments() const { return myTagToComments_; }
    void setMyTagToCommentsOption(bool on);  // records the choice only
    const AutoRelocateFolderChoice& relocateChoice() const { return relocateChoice_; }
    void setRelocateChoice(const AutoRelocateFolderChoice& c);
    const MediaBrowserVisibility& mediaBrowser() const { return mediaBrowser_; }
    void setMediaBrowser(const MediaBrowserVisibility& v);
    const BrowserTextSetting& browserText() const { return browserText_; }
    void setBrowserText(const BrowserTextSetting& t);
    const std::optional<std::string>& playlistSearch() const { return playlistSearch_; }
    void setPlaylistSearch(std::optional<std::string> text);
    std::vector<PlaylistNode> playlistsShown() const;
    const std::vector<std::filesystem::path>& selectedURLs() const { return selectedURLs_; }
    void setSelectedURLs(std::vector<std::filesystem::path> urls);
    // Whether the main browser shows the whole collection (MyTag comments follow the selection then).
    void setSelectionIsCollection(bool on) { selectionIsCollection_ = on; }
    const CategoryValues& categories() const { return categories_; }
    // Recomputes the category values 0.3 s after the last call, in the background; only the
    // newest computation publishes.
    void refreshCategories(const std::vector<LibraryTrack>& tracks);
    // The same over a published track list, held without a copy.
    void refreshCategories(std::shared_ptr<const SharedTrackList> tracks);

    // ---- Records and identifiers ----
    static TrackRecord makeRecord(const LibraryTrack& track, const StoredTrack* stored, bool missing) {
        return sorvane::makeRecord(track, stored, missing);
    }
    TrackRecord record(const LibraryTrack& track) const;
    const StoredTrack* stored(const std::filesystem::path& url) const;
    std::vector<std::filesystem::path> urls(const std::string& nodeID) const;
    std::vector<std::string> ensureIDs(const std::vector<std::filesystem::path>& urls, bool inCollection);
    std::set<std::string> matchingPathKeys(const std::filesystem::path& url) const;
    std::vector<std::vector<std::string>> historyPathKeys() const;

    // ---- Laying the store onto track lists ----
    std::vector<LibraryTrack> apply(std::vector<LibraryTrack> tracks);
    void applyEdit(LibraryTrack& track) const;
    std::optional<std::filesystem::path> artworkURL(const std::optional<std::string>& name) const;
    // The stored artwork's bytes when the file holds a JPEG or PNG image.
    std::shared_ptr<const std::string> artworkImage(const std::filesystem::path& url) const;
    const std::set<std::string>& injected() const { return injected_; }

    // ---- Play history ----
    void trackLoaded(int deck);
    int64_t loadSerial(int deck) const;
    HistoryRecorder& recorder() { return recorder_; }
    std::map<int, std::array<int64_t, 2>>& historySerials() { return historySerials_; }
    // Feeds the recorder from decks 1 to 4 and records each play it reports.
    void recordHistory(std::span<const DeckDisplay> decks, double now);
    // Tells the browser a play was recorded (the browser marks the track as played).
    std::function<void(const std::filesystem::path&)> onHistoryAdded;
    void copyHistory(const std::string& day);
    void deleteHistory(const std::string& day);

    // ---- Playlist tree ----
    std::string newNode(PlaylistNode::Kind kind, const std::optional<std::string>& parent,
                        const std::optional<std::string>& name, const std::optional<SmartPlaylist>& smart);
    // The same at a place of the tree (the menus' new items go beside or into the shown node).
    std::string newNode(PlaylistNode::Kind kind, const LibraryStore::NewItemPlace& place,
                        const std::optional<std::string>& name, const std::optional<SmartPlaylist>& smart);
    // Whether another smart playlist may be made (fewer than 128 in the library); otherwise an
    // alert says why and the answer is false.
    bool mayCreateIntelligentPlaylist21AV();
    // The files' tracks (collection tracks where new) appended to a plain playlist, duplicates
    // asked about; `added` runs once they are in, after the question when one is asked.
    void add(const std::vector<std::filesystem::path>& files, const std::string& playlistID,
             std::function<void()> added = {});
    void sortItems(const std::string& folderID);
    void rename(const std::string& id);
    void move(const std::string& id, const std::optional<std::string>& into);
    void setPalette(int64_t slot, const std::optional<std::string>& playlistID);
    void setPlaylistArtwork(const std::string& id);
    void deletePlaylistArtwork(const std::string& id);
    void deleteNode(const std::string& id);
    std::optional<std::string> storeArtwork(const std::filesystem::path& image);
    void chooseArtworkFile(std::function<void(std::optional<std::filesystem::path>)> done);

    // ---- Import ----
    static bool isAudio(const std::filesystem::path& file);
    void chooseImport(bool folders);
    void importIntoCollection(const std::vector<std::filesystem::path>& places);
    // The same import without its news: `then` gets every audio file listed, once they are in the
    // collection ("library.import.none" when there were none, and `then` is not called).
    void importThen(const std::vector<std::filesystem::path>& places,
                    std::function<void(const std::vector<std::filesystem::path>& files)> then);

    // ---- Playlist files ----
    // One playlist per chosen M3U, M3U8 or PLS file, at the end of the top level. Only entries
    // naming existing regular audio files become tracks.
    void importPlaylistFile();
    void chooseFolderAsPlaylist();
    // The folder's audio files into the collection and into a top-level playlist named after it.
    void importFolderAsPlaylist(const std::filesystem::path& folder);
    // Writes the rows (in list order) to a file the user chooses: M3U8, or the text list; or a
    // text made already (UTF-16 with its mark). The panel suggests the node's name with the
    // extension; a node that is gone opens no panel, a cancelled panel writes nothing, and a
    // failed write (atomic: nothing is left) says so in the notice line.
    void exportList(const std::string& nodeID, const std::vector<TrackRecord>& records, bool m3u8);
    void exportText(const std::string& nodeID, const std::string& text);

    // Whether a location from an outside list may become a track: an existing regular file
    // (through links) with an audio extension. A FIFO, a device or a folder never does.
    static bool usableAudioFile(const std::filesystem::path& file);

    // ---- Backup and restore (library_controller_backup.cpp) ----
    // The library, cues and analyses (and, when the user says so, the tracks' music files) into
    // one archive the user names.
    void backup(const std::vector<LibraryTrack>& tracks);
    // Puts an archive's data folders back, the replaced ones kept beside the library folder, and
    // music files only into the folders the user confirmed. Edits and saves wait until the
    // restored library is loaded, so the store in memory never overwrites it.
    void restore();
    bool restoring() const { return restoring_; }

    // ---- Apple Music (library_controller_apple.cpp) ----
    const std::shared_ptr<const AppleMusicLibrary>& appleMusic() const { return appleMusic_; }
    const std::string& appleMusicStatus() const { return appleMusicStatus_; }
    // Reads the chosen file in the background; only the newest read publishes.
    void loadAppleMusic();
    void chooseAppleMusicLibrary();
    // Apple Music tracks (by id) into the collection with their information; their files, in order.
    std::vector<std::filesystem::path> importAppleTracks(const std::vector<std::string>& ids);
    // A playlist (a folder: all playlists below it) into the collection and a new playlist.
    void importApplePlaylist(const std::string& id);
    // Apple Music's information for these files as track edits.
    void getInfoFromAppleMusic(const std::vector<std::filesystem::path>& files);

    // ---- crateline XML export (library_controller_xml.cpp) ----
    struct CratelineXMLJob {
        std::vector<std::pair<LibraryTrack, TrackRecord>> inputs;
        std::vector<CratelineXMLExport::Node> tree;
        std::shared_ptr<const CratelineLibrary> xmlLibrary;
        CratelineXMLExport::BeatGridMode mode = CratelineXMLExport::BeatGridMode::changePoints;
        std::string version;
        std::filesystem::path cueDirectory, editsDirectory;
    };
    static constexpr const char* xmlBeatGridKey = "cratelineXML.exportBeatGrid";
    CratelineXMLExport::BeatGridMode xmlBeatGrid() const;
    void setXmlBeatGrid(CratelineXMLExport::BeatGridMode mode);
    // A snapshot of what the document needs, taken on the main thread; none without the model.
    std::optional<CratelineXMLJob> cratelineXMLJob() const;
    // The document and its track count; any thread.
    static std::pair<std::string, int64_t> cratelineXMLData(const CratelineXMLJob& job);
    void exportCratelineXML();
    // The document streamed into the file, one track's beats at a time; any thread.
    static Status<FileError> writeCratelineXML(const CratelineXMLJob& job, const std::filesystem::path& target);
    // The quit step: with the automatic export on, the collection into its target file; a
    // failure is logged, never silent.
    void autoExportAtQuit();

    // ---- Track edits ----
    void edit(const std::vector<std::filesystem::path>& files, const std::function<void(TrackEdit&)>& change);
    std::optional<TrackInfoDraft::Problem> saveInfo(const std::filesystem::path& file, const TrackInfoDraft& draft,
                                                    const TrackInfoDraft& over);
    enum class InlineOutcome { stored, unchanged, refused };
    // A typed cell value; `refused` (with a notice) when the cell cannot take the text.
    InlineOutcome inlineEdit(const std::filesystem::path& file, LibraryColumn column, const std::string& typed);
    void setHotCueAutoLoad(const std::vector<std::filesystem::path>& files, bool on);
    void resetPlayCount(const std::vector<std::filesystem::path>& files);
    void moveTracks(const std::string& playlistID, const std::set<int64_t>& offsets, int64_t destination);
    void remove(const std::vector<std::filesystem::path>& files, const std::string& playlistID);
    void removeFromCollection(const std::vector<std::filesystem::path>& files);
    void reloadTags(const std::vector<std::filesystem::path>& files);
    void setTrackArtwork(const std::vector<std::filesystem::path>& files, const std::filesystem::path& image);
    void deleteTrackArtwork(const std::vector<std::filesystem::path>& files);
    void relocate(const std::vector<std::filesystem::path>& files);

    // ---- Tag list ----
    std::vector<std::filesystem::path> tagListURLs() const;
    void addToTagList(const std::vector<std::filesystem::path>& files);
    void removeFromTagList(const std::vector<std::filesystem::path>& files);
    void moveInTagList(const std::set<int64_t>& from, int64_t to);
    void clearTagList();
    void saveTagListAsPlaylist();
    void tagListTrackLoaded(const std::filesystem::path& file);
    void quittingTagList();

    // ---- Palette ----
    void addToPaletteSlot(int64_t slot, const std::vector<std::filesystem::path>& files);
    void selectPaletteBank(int64_t bank);
    void movePaletteList(int64_t from, int64_t to);

    // ---- MyTags ----
    void toggleMyTag(const std::string& tagID, const std::vector<std::filesystem::path>& files);
    void addMyTag(const std::string& categoryID);
    void renameMyTag(const std::string& tagID);
    void renameMyTagCategory(const std::string& categoryID);
    void deleteMyTag(const std::string& tagID);
    void setMyTagToComments(bool on);
    // A dragged tag travels as this prefix and its identifier.
    static constexpr const char* myTagDragPrefix = "sorvane-mytag:";
    // Dropped texts moved to a place in the tag columns; false when nothing moved (no tag among
    // the texts, the library protected, or every move refused).
    bool dropMyTag(const std::vector<std::string>& texts, const MyTagDrop::Below& below);

    // ---- Missing files and relocation ----
    const std::set<std::string>& missing() const { return *missing_; }
    // The path keys as published: never changed once out, so panes and exports hold them.
    const std::shared_ptr<const std::set<std::string>>& missingSnapshot() const { return missing_; }
    void refreshMissing();
    std::vector<Relocator::Missing> missingEntries(const std::vector<std::filesystem::path>& files) const;
    void autoRelocate(const std::vector<std::filesystem::path>& files);
    // Relinks tracks to new files (track id → file); the cues and the grid and analysis edits of
    // each old file go with it where the new file has none.
    void apply(const std::map<std::string, std::filesystem::path>& moves);
    void addRelocateFolder();
    void removeRelocateFolder(const std::string& path);
    // Where the automatic search looks besides the file's former folder (tests replace them).
    std::function<std::vector<std::filesystem::path>()> standardFolders;

    // ---- Related-track folders, conditions, matching pairs ----
    std::string addRelatedFolder(const std::optional<std::string>& parent);
    void renameRelatedFolder(const std::string& id, const std::string& name);
    std::set<std::string> deleteRelatedFolder(const std::string& id);
    void saveRelatedCondition(const RelatedCondition& condition);
    void copyRelatedCondition(const std::string& id);
    void moveRelatedCondition(const std::string& id, const std::optional<std::string>& into);
    void deleteRelatedCondition(const std::string& id);
    bool isMatching(const std::filesystem::path& a, const std::filesystem::path& b) const;
    void setMatching(const std::filesystem::path& a, const std::filesystem::path& b, bool registered);

signals:
    void storeChanged();
    void panelStateChanged();
    void categoriesChanged();
    void missingChanged();
    void appleMusicChanged();
    // Every notice the controller gives, also when no model shows it.
    void noticed(QString text);

private:
    void commit(LibraryStore copy);
    void replaceStore(LibraryStore store);  // the old one stays alive until the next turn
    void published(bool pathsChanged);
    void scheduleSave();
    void startSave(uint64_t generation);
    void saveFinished(uint64_t generation, bool ok, const std::string& error);
    void notice(const std::string& text);
    // A notice of news (done, added, running), not of a problem.
    void news(const std::string& text);
    void alert(const std::string& message, const std::string& informative, std::vector<std::string> buttons,
               std::function<void(bool first)> done);
    double nowSince2001() const;
    Defaults& defaults() const { return *defaults_; }
    std::vector<std::string> lookUpIDs(const std::vector<std::filesystem::path>& files) const;
    std::pair<std::vector<std::string>, std::vector<std::filesystem::path>> selectedForComments() const;
    // The tracks (ids and files) that carry a tag.
    std::pair<std::vector<std::string>, std::vector<std::filesystem::path>> carrying(const std::string& tagID) const;
    void refreshEdited(const std::vector<std::filesystem::path>& files);
    void libraryChanged(const std::vector<std::filesystem::path>& newFiles);
    // Lists the audio files of the places on the worker and adds them to the collection ("none"
    // when there are none); `then` runs after the add with every listed file and the newly added
    // ones, and answers the notice to show once the model has taken the new files in.
    using ImportThen = std::function<std::string(LibraryController&, const std::vector<std::filesystem::path>& files,
                                                 const std::vector<std::filesystem::path>& added)>;
    void importFiles(const std::vector<std::filesystem::path>& places, ImportThen then);
    void writeExport(const std::string& nodeID, const std::string& extension, std::function<std::string()> bytes);

    std::filesystem::path directory_;
    Seams seams_;
    Defaults* defaults_ = nullptr;
    QPointer<AppModel> model_;
    std::unique_ptr<ScriptedPrompter> ownPrompter_;
    Prompter* prompterOverride_ = nullptr;

    std::shared_ptr<const LibraryStore> store_ = std::make_shared<const LibraryStore>();
    ReplacedValues replacedStores_{this};
    PathIndex index_;
    int64_t storeRevision_ = 0;
    bool readOnly_ = false;
    std::set<std::string> injected_;

    // Saving: generation of the newest store, of the newest one written, and the retry state.
    bool pending_ = false;
    bool savedThisRun_ = false;
    uint64_t saveGeneration_ = 0;
    int saveFailures_ = 0;
    struct SaveShared {
        std::mutex lock;
        uint64_t written = 0;  // generation of the newest store on disk
    };
    std::shared_ptr<SaveShared> saveShared_ = std::make_shared<SaveShared>();

    // Panel state.
    std::array<bool, 6> panels_{};
    int64_t playedTime_ = 60;
    bool showPreviewCue_ = true;
    bool myTagToComments_ = false;
    AutoRelocateFolderChoice relocateChoice_;
    MediaBrowserVisibility mediaBrowser_;
    BrowserTextSetting browserText_;
    std::optional<std::string> playlistSearch_;
    std::vector<std::filesystem::path> selectedURLs_;
    bool selectionIsCollection_ = true;
    CategoryValues categories_;
    uint64_t categoryGeneration_ = 0;

    // Missing files: each check and search carries a generation; only the newest publishes.
    std::shared_ptr<const std::set<std::string>> missing_ = std::make_shared<const std::set<std::string>>();
    uint64_t missingGeneration_ = 0;
    uint64_t relocateGeneration_ = 0;

    // Restore: edits and saves wait while one runs.
    bool restoring_ = false;
    bool refusedWhileRestoring();
    void startRestore(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& musicFolders);
    void restored(bool ok, int64_t musicFiles, const std::string& error, const std::filesystem::path& keepOld);
    void writeNow();
    std::filesystem::path analysisDirectory() const;
    std::filesystem::path cueDirectory() const;
    std::filesystem::path editsDirectory() const;

    // Apple Music: each read carries a generation.
    std::shared_ptr<const AppleMusicLibrary> appleMusic_;
    std::string appleMusicStatus_;
    uint64_t appleGeneration_ = 0;

    // History.
    std::map<int, int64_t> loadSerial_;
    std::map<int, std::array<int64_t, 2>> historySerials_;
    HistoryRecorder recorder_;
};

}  // namespace sorvane
