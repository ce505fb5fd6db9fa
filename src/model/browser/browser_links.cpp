#include "model/browser/browser_links.h"

#include "platform/strings.h"

namespace sorvane {

void BrowserLinks::setSelection(std::optional<std::filesystem::path> file) {
    if (file == selection_) return;
    selection_ = std::move(file);
    emit selectionChanged();
}

const std::vector<std::filesystem::path>& BrowserLinks::browseOrder() const {
    static const std::vector<std::filesystem::path> none;
    return browseOrder_ ? *browseOrder_ : none;
}

void BrowserLinks::setBrowseOrder(std::shared_ptr<const std::vector<std::filesystem::path>> order) {
    browseOrder_ = std::move(order);
}

void BrowserLinks::setFolders(TreeFolders folders) {
    if (folders == folders_) return;
    folders_ = std::move(folders);
    emit foldersChanged();
}

bool BrowserLinks::refusal(std::optional<Refusal> refusal) {
    if (!refusal) return false;
    const char* key = *refusal == Refusal::importTracks ? "r21bb.protected.import" : "r21bb.protected.edit";
    if (notice_) notice_(QString::fromStdString(L(key)));
    return true;
}

}  // namespace sorvane
