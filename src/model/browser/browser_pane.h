#pragma once
// The model of one browser list: what it lists (source), how (query, reversal), the rows, the
// selected row ids and the status line. Main thread only.
//
// Changes of the tracks, the library store and the pane's own source, query or reversal are merged
// and debounced by 120 ms (a change within the wait restarts it); the rows are then built on a
// worker from shared snapshots. Every build carries a generation: a build that a newer one
// overtook never publishes, even when it finishes last. Rows equal to the shown ones are not
// published again, and the selection keeps exactly the selected rows that survive.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/browse/browser_status.h"
#include "model/browser/browser_rows.h"
#include "model/app/model_seams.h"

namespace sorvane {

class AppModel;

// The words of a pane's status line, and the kind of list a source shows.
struct BrowserStatusWords {
    // The localised texts and the user's locale.
    static BrowserStatusText::Words current();
    // A playlist source whose node is a folder: folder; a playlist or smart list: playlist.
    static BrowserStatusLine::ListKind kind(const BrowserSource& source, const LibraryStore& store);
};

class BrowserPane : public QObject {
    Q_OBJECT
public:
    static constexpr double debounceSeconds = 0.12;

    struct Seams {
        ModelClock* clock = nullptr;   // none: the system clock
        Executor* builder = nullptr;   // none: a worker of the pane's own
    };

    explicit BrowserPane(bool isMain, QObject* parent = nullptr) : BrowserPane(isMain, Seams(), parent) {}
    BrowserPane(bool isMain, Seams seams, QObject* parent = nullptr);
    ~BrowserPane() override;

    // Lists nothing until attached. A second attach while the model lives is ignored.
    void attach(AppModel* model);
    bool isMain() const { return isMain_; }

    const BrowserSource& source() const { return source_; }
    void setSource(const BrowserSource& source);
    const BrowserQuery& query() const { return query_; }
    void setQuery(const BrowserQuery& query);
    bool reversed() const { return reversed_; }
    void setReversed(bool reversed);
    // No column: list order, reversed when descending; a column sorts and ends reversal.
    void setSort(std::optional<LibraryColumn> column, bool ascending);

    const std::vector<BrowserRow>& rows() const { return *rows_; }
    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> ids);
    const BrowserStatusLine& status() const { return status_; }
    bool trackFilterShown() const { return trackFilterShown_; }
    void setTrackFilterShown(bool shown);
    bool categoryShown() const { return categoryShown_; }
    void setCategoryShown(bool shown);
    // In-place editing: the one cell of the pane being edited, the time (monotonic seconds) of
    // the last accepted load by mouse, and a log of the start decisions for the self-check.
    const std::optional<InlineCellID>& editingCell() const { return editingCell_; }
    void setEditingCell(std::optional<InlineCellID> cell);
    std::optional<double> lastMouseLoad() const { return lastMouseLoad_; }
    void setLastMouseLoad(double seconds) { lastMouseLoad_ = seconds; }
    const std::string& editTrace() const { return editTrace_; }
    void setEditTrace(std::string trace) { editTrace_ = std::move(trace); }
    // A file to select as soon as a build lists it.
    void reveal(const std::filesystem::path& file) { revealPending_ = file; }

    // The files of the rows with these ids, in row order; unknown ids are ignored.
    std::vector<std::filesystem::path> urls(const std::set<std::string>& ids) const;
    // Starts a build from the current inputs now.
    void recompute();
    uint64_t generation() const { return generation_; }

signals:
    void sourceChanged();
    void queryChanged();
    void rowsChanged();
    void selectionChanged();
    void statusChanged();
    void panelsChanged();
    void editingChanged();

private:
    struct Built {
        uint64_t generation = 0;
        BrowserSource source;
        BrowserStatusLine::ListKind kind = BrowserStatusLine::ListKind::other;
        BrowserRowBuilder::Rows rows;
        std::optional<BrowserFolderCount::Result> folder;
        // Compared off the main thread with the rows shown when the build was asked for; they are
        // still the shown ones when it is applied, as only the newest build is.
        bool sameAsShown = false;
        std::shared_ptr<const std::vector<std::filesystem::path>> files;  // the main pane's new rows' files
    };
    struct Worker;

    void inputsChanged();
    void apply(Built built);
    void modelSelectionChanged();
    void ownSelectionChanged();

    const bool isMain_;
    std::unique_ptr<ModelClock> ownClock_;
    std::unique_ptr<Executor> ownBuilder_;
    ModelClock* clock_;
    Executor* builder_;
    QPointer<AppModel> model_;
    std::shared_ptr<Worker> worker_;

    BrowserSource source_ = BrowserSource::collection();
    BrowserQuery query_;
    bool reversed_ = false;
    BrowserRowBuilder::Rows rows_ = std::make_shared<const std::vector<BrowserRow>>();
    uint64_t rowsTurn_ = 1;   // counts the rows shown
    uint64_t orderTurn_ = 0;  // the rows whose files are the model's browse order
    std::set<std::string> selection_;
    bool trackFilterShown_ = false;
    bool categoryShown_ = false;
    std::optional<InlineCellID> editingCell_;
    std::optional<double> lastMouseLoad_;
    std::string editTrace_;
    BrowserStatusLine status_;
    std::optional<BrowserSource> statusSource_;
    std::optional<std::filesystem::path> revealPending_;

    uint64_t generation_ = 0;
    uint64_t debounceTurn_ = 0;
    // Snapshots shared with the builds; made again only when their source changed.
    std::shared_ptr<const SharedTrackList> tracks_;
    std::shared_ptr<const LibraryStore> store_;
    std::shared_ptr<const std::set<std::string>> missing_;
};

}  // namespace sorvane
