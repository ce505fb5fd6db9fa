#pragma once
// What the browser shares with the rest of the application: the selected file, the order of the
// main list, the sidebar's open folders and the library-protection refusals. The application
// model owns one; the panes and the sidebar read and write it on the main thread.
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "library/browse/library_protection.h"
#include "library/browse/library_tree_rows.h"
#include "model/library/library_track.h"

namespace sorvane {

class AppModel;

class BrowserLinks : public QObject {
    Q_OBJECT
public:
    using Refusal = LibraryProtection21BB::Refusal;

    // `notice` shows a refusal in the notice line.
    explicit BrowserLinks(std::function<void(const QString&)> notice) : notice_(std::move(notice)) {}

    const std::optional<std::filesystem::path>& selection() const { return selection_; }
    void setSelection(std::optional<std::filesystem::path> file);
    // The files of the main list's rows, in row order; shared with the pane that listed them.
    const std::vector<std::filesystem::path>& browseOrder() const;
    void setBrowseOrder(std::shared_ptr<const std::vector<std::filesystem::path>> order);
    // The same order as shared (none before the first listing): held without a copy.
    const std::shared_ptr<const std::vector<std::filesystem::path>>& browseOrderShared() const { return browseOrder_; }
    // The files of the main list's selected rows, in row order.
    const std::vector<std::filesystem::path>& selectedURLs() const { return selectedURLs_; }
    void setSelectedURLs(std::vector<std::filesystem::path> files) { selectedURLs_ = std::move(files); }
    const TreeFolders& folders() const { return folders_; }
    void setFolders(TreeFolders folders);

    // Shows why an action was refused and answers whether it was; no refusal lets it run.
    bool refusal(std::optional<Refusal> refusal);
    // The same for callers that hold the model weakly: with the model gone the action is
    // refused, never let through unchecked.
    static bool refuses(BrowserLinks* links, std::optional<Refusal> refusal) {
        return links == nullptr || links->refusal(refusal);
    }

signals:
    void selectionChanged();
    void foldersChanged();

private:
    std::function<void(const QString&)> notice_;
    std::optional<std::filesystem::path> selection_;
    std::shared_ptr<const std::vector<std::filesystem::path>> browseOrder_;
    std::vector<std::filesystem::path> selectedURLs_;
    TreeFolders folders_;
};

}  // namespace sorvane
