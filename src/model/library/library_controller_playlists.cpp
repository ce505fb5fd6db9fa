// The library controller's playlist files: importing M3U, M3U8 and PLS lists and folders as
// playlists, exporting a list as M3U8 or text.
#include <QPointer>

#include "library/interchange/collection_import.h"
#include "library/interchange/playlist_file.h"
#include "model/app/app_model.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "platform/atomic_file.h"
#include "platform/hashing.h"
#include "platform/log.h"
#include "platform/strings.h"

namespace sorvane {

namespace fs = std::filesystem;

bool LibraryController::usableAudioFile(const fs::path& file) {
    std::error_code ec;
    const auto st = fs::status(file, ec);
    return !ec && fs::is_regular_file(st) && CollectionImport::isAudio(file);
}

void LibraryController::importPlaylistFile() {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFiles;
    p.multiple = true;
    p.extensions = {"m3u", "m3u8", "pls"};
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        for (const auto& name : chosen) {
            const fs::path file(name);
            auto read = PlaylistFile::read(file);
            if (!read) {
                notice(L("playlist.import.failed", {file.filename().string()}));
                continue;
            }
            std::vector<fs::path> files;
            for (auto& f : read.value())
                if (usableAudioFile(f)) files.push_back(std::move(f));
            const PlaylistNode node(file.stem().string(), PlaylistNode::Kind::playlist, {}, std::nullopt, makeUUID());
            mutate([&](LibraryStore& s) { s.add(node, std::nullopt); });
            if (!files.empty()) add(files, node.id);
        }
    });
}

void LibraryController::chooseFolderAsPlaylist() {
    FilePanel p;
    p.mode = FilePanel::Mode::OpenFolder;
    p.multiple = true;
    p.title = L("library.import.confirm");
    prompter().choose(p, [this](std::vector<std::string> chosen) {
        for (const auto& folder : chosen) importFolderAsPlaylist(fs::path(folder));
    });
}

void LibraryController::importFolderAsPlaylist(const fs::path& folder) {
    std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    // The folder's files join the collection first; the playlist follows them.
    auto list = [this, folder, name] {
        importFiles({folder}, [name](LibraryController& self, const std::vector<fs::path>& files,
                                     const std::vector<fs::path>&) {
            const PlaylistNode node(name, PlaylistNode::Kind::playlist, {}, std::nullopt, makeUUID());
            self.mutate([&](LibraryStore& s) { s.add(node, std::nullopt); });
            const auto ids = self.ensureIDs(files, true);
            self.mutate([&](LibraryStore& s) { s.addTracks(ids, node.id, false); });
            return L("playlist.folderImport.done", {int64_t(files.size()), name});
        });
    };
    std::optional<std::string> existing;
    for (const auto& n : store_->playlists)
        if (n.kind == PlaylistNode::Kind::playlist && n.name == name) {
            existing = n.id;
            break;
        }
    if (!existing) {
        list();
        return;
    }
    alert(L("playlist.folderImport.replace.title", {name}), L("playlist.folderImport.replace.message"),
          {L("playlist.folderImport.replace"), L("common.cancel")}, [this, id = *existing, list](bool replace) {
              if (!replace) return;
              mutate([&](LibraryStore& s) { s.deleteNode(id); });
              list();
          });
}

void LibraryController::writeExport(const std::string& nodeID, const std::string& extension,
                                    std::function<std::string()> bytes) {
    const PlaylistNode* node = store_->node(nodeID);
    if (!node) return;
    FilePanel p;
    p.mode = FilePanel::Mode::Save;
    p.suggestedName = node->name + "." + extension;
    p.extensions = {extension};
    QPointer<LibraryController> self(this);
    prompter().choose(p, [self, bytes = std::move(bytes)](std::vector<std::string> chosen) {
        if (!self || chosen.empty() || chosen.front().empty()) return;
        const fs::path target(chosen.front());
        if (auto r = writeFileAtomically(target, bytes()); !r) {
            log::error("library", "playlist export failed: " + r.error().message);
            self->notice(L("playlist.export.failed", {target.filename().string()}));
        }
    });
}

void LibraryController::exportList(const std::string& nodeID, const std::vector<TrackRecord>& records, bool m3u8) {
    writeExport(nodeID, m3u8 ? "m3u8" : "txt", [records, m3u8] {
        return m3u8 ? PlaylistFile::m3u8Data(records) : PlaylistFile::txt(records);
    });
}

void LibraryController::exportText(const std::string& nodeID, const std::string& text) {
    writeExport(nodeID, "txt", [text] { return PlaylistFile::txtData(text); });
}

}  // namespace sorvane
