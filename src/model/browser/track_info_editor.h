#pragma once
// The information editor's state, on the main thread: the one file it works on (the first of the
// library's selected files), the draft of its nine texts, and what its buttons and keys do. The
// texts are written only by Save or Return; rating, colour and artwork at once. Everything goes
// through the library controller.
#include <QObject>
#include <QPointer>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "library/browse/library_track.h"
#include "library/store/track_info_draft.h"

namespace sorvane {

class AppModel;
struct StoredTrack;

class TrackInfoEditorModel : public QObject {
    Q_OBJECT
public:
    // The nine texts in the order shown, with the key of each label.
    static constexpr int fieldCount = 9;
    static const std::array<const char*, fieldCount>& labelKeys();
    static std::string& field(TrackInfoDraft& draft, int index);
    static const std::string& field(const TrackInfoDraft& draft, int index);

    explicit TrackInfoEditorModel(AppModel& model, QObject* parent = nullptr);

    // The shown file (the first selected) and its track, when the model lists it.
    std::optional<std::filesystem::path> shownURL() const;
    std::optional<LibraryTrack> shownTrack() const;
    const StoredTrack* storedEntry() const;
    // The draft as the library holds the file now.
    TrackInfoDraft original(const LibraryTrack& track, const std::filesystem::path& url) const;

    const TrackInfoDraft& draft() const { return draft_; }
    void setField(int index, std::string text);
    const std::optional<std::filesystem::path>& loadedFor() const { return loadedFor_; }
    bool yearProblem() const { return problem_.has_value(); }
    bool locked() const;
    // Save is offered while the lock is off and the draft differs from the stored values.
    bool saveEnabled() const;
    int64_t rating() const;
    std::optional<int64_t> color() const;
    bool hasArtwork() const;

    // Follows the selection and the library: loads the draft for a newly shown file, and lets an
    // untouched draft follow a change of the shown one.
    void sync();
    // The panel hidden: the draft goes, and showing it again starts from the stored values.
    void forget();
    void save();
    // Return in a field: saves the draft only for the file it was loaded for.
    void returnKey();
    // Drops the file's stored tag texts and reads them again; the lock refuses it like any edit.
    void reloadTag();
    void setRating(int64_t stars);
    void setColor(std::optional<int64_t> color);
    void chooseArtwork();
    void deleteArtwork();
    // Image files dropped on the artwork: the first is taken; false when refused.
    bool dropArtwork(const std::vector<std::filesystem::path>& files);

signals:
    void changed();

private:
    bool refusedByLock();
    void saveFor(const std::filesystem::path& url, const LibraryTrack& track);

    QPointer<AppModel> model_;
    TrackInfoDraft draft_;
    std::optional<std::filesystem::path> loadedFor_;
    std::optional<TrackInfoDraft::Problem> problem_;
    std::optional<TrackInfoDraft> lastOriginal_;  // the stored values the draft last followed
};

}  // namespace sorvane
