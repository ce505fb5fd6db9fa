#pragma once
// The category columns' state: the genre, artist and album values offered, gathered from the
// whole library off the main thread, and the pane's category choice they write. Main thread only.
//
// Values are gathered again when their key changes: the chosen genre and artist, the number of
// library tracks and the number of genres of the library's category values. Each gathering
// carries a generation; one that a newer one overtook never publishes.
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/browse/browser_filters.h"

namespace sorvane {

class AppModel;
class BrowserPane;
class Executor;

class CategoryColumnsModel : public QObject {
    Q_OBJECT
public:
    enum class Field { genre, artist, album };

    // `worker` none: a thread of its own.
    CategoryColumnsModel(AppModel* model, BrowserPane& pane, Executor* worker = nullptr, QObject* parent = nullptr);
    ~CategoryColumnsModel() override;

    static std::string key(const CategoryFilter& chosen, size_t trackCount, size_t genreCount);
    const CategoryFilter::Values& values() const { return values_; }
    const std::optional<std::string>& chosen(Field field) const;
    // Writes one field of the pane's category choice; none lets every value through. The other
    // fields stay, even when they no longer appear in the narrowed lists.
    void choose(Field field, std::optional<std::string> value);
    // Starts a gathering when the key changed (the model's and the pane's changes call it).
    void refresh();
    uint64_t generation() const { return generation_; }

signals:
    void valuesChanged();

private:
    QPointer<AppModel> model_;
    BrowserPane& pane_;
    std::unique_ptr<Executor> ownWorker_;
    Executor* worker_;
    CategoryFilter::Values values_;
    std::optional<std::string> key_;
    uint64_t generation_ = 0;
};

}  // namespace sorvane
