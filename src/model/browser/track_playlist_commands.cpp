#include "model/browser/track_playlist_commands.h"

#include <QPointer>

#include <algorithm>

#include "control/desks/crateline_menus.h"
#include "library/browse/library_protection.h"
#include "model/app/app_model.h"
#include "model/app/file_revealer.h"
#include "model/app/ui_text.h"
#include "model/browser/browser_pane.h"
#include "model/browser/sidebar_actions.h"
#include "model/browser/smart_editor_sheet.h"
#include "model/browser/track_context_menu.h"
#include "model/browser/track_list_actions.h"
#include "model/library/library_controller.h"
#include "platform/defaults.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> menuSelection(AppModel& model) { return model.browser().selection(); }

std::optional<LibraryTrack> menuSelectedTrack(AppModel& model) {
    const auto file = menuSelection(model);
    if (!file) return std::nullopt;
    if (const auto places = model.trackPlaces(*file); !places.empty()) return model.tracks()[places.front()];
    return std::nullopt;
}

bool menuSelectedMissing(AppModel& model) {
    const auto file = menuSelection(model);
    return file && model.library().missing().count(LibraryStore::pathKey(*file)) > 0;
}

std::vector<BrowserRow> menuSelectedRows(BrowserPane* main) {
    std::vector<BrowserRow> rows;
    if (!main) return rows;
    for (const auto& r : main->rows())
        if (main->selection().count(r.id)) rows.push_back(r);
    return rows;
}

using CommandItem = CratelineMenus::Item;

// The lock's answer to an entry: true when it refuses (its notice shown).
bool commandRefused(AppModel& model, int64_t commandID) {
    return model.browser().refusal(LibraryProtection21BB::refusal(commandID, TrackListActions::protectionOn()));
}

LibraryStore::NewItemPlace newPlace(AppModel& model, BrowserPane* main) {
    const PlaylistNode* node = TrackPlaylistCommands::shownNode(model, main);
    return model.library().store().newItemPlace(node ? std::optional(node->id) : std::nullopt);
}

std::vector<MenuItem> commandMenu(AppModel& model, BrowserPane* main, const std::vector<CommandItem>& table) {
    QPointer<AppModel> m(&model);
    QPointer<BrowserPane> pane(main);
    std::vector<MenuItem> out;
    for (const auto& item : CratelineMenus::wired(table)) {
        const std::string command = *item.command;
        const std::string key = "menu.item." + command;
        if (command == "addToPlaylist") {
            std::vector<MenuItem> lists;
            for (const PlaylistNode* node : TrackContextMenu::playlists(model.library().store().playlists)) {
                const std::string id = node->id;
                lists.push_back(MenuItem::button({}, QString::fromStdString(node->name), [m, pane, id] {
                    if (!m || commandRefused(*m, TrackPlaylistCommands::addToPlaylistID)) return;
                    const auto urls = TrackPlaylistCommands::selectedListURLs(*m, pane.data());
                    if (!urls.empty()) m->library().add(urls, id);
                }));
            }
            MenuItem sub = MenuItem::submenu(key, ui(key), std::move(lists));
            sub.enabled = TrackPlaylistCommands::enabled(model, main, command);
            out.push_back(std::move(sub));
            continue;
        }
        MenuItem b = MenuItem::button(key, ui(key), [m, pane, command, id = item.commandID] {
            if (!m || commandRefused(*m, id)) return;
            TrackPlaylistCommands::run(*m, pane.data(), command);
        });
        b.enabled = TrackPlaylistCommands::enabled(model, main, command);
        out.push_back(std::move(b));
    }
    return out;
}

}  // namespace

std::vector<fs::path> TrackPlaylistCommands::selectedListURLs(AppModel& model, BrowserPane* main) {
    std::vector<fs::path> urls;
    for (const auto& r : menuSelectedRows(main)) urls.push_back(r.track().url);
    if (urls.empty())
        if (const auto file = menuSelection(model)) urls.push_back(*file);
    return urls;
}

const PlaylistNode* TrackPlaylistCommands::shownNode(AppModel& model, BrowserPane* main) {
    if (!main || main->source().kind != BrowserSource::Kind::playlist) return nullptr;
    return model.library().store().node(main->source().payload);
}

std::vector<MenuItem> TrackPlaylistCommands::trackMenu(AppModel& model, BrowserPane* main) {
    return commandMenu(model, main, CratelineMenus::track());
}

std::vector<MenuItem> TrackPlaylistCommands::playlistMenu(AppModel& model, BrowserPane* main) {
    return commandMenu(model, main, CratelineMenus::playlist());
}

bool TrackPlaylistCommands::enabled(AppModel& model, BrowserPane* main, std::string_view c) {
    using K = PlaylistNode::Kind;
    const bool selected = menuSelection(model).has_value();
    const PlaylistNode* node = shownNode(model, main);
    if (c == "importToCollection") {
        const auto rows = menuSelectedRows(main);
        return std::any_of(rows.begin(), rows.end(), [](const BrowserRow& r) { return !r.inCollection; });
    }
    if (c == "analyzeTrack" || c == "analysisLockOn" || c == "analysisLockOff" || c == "removeFromCollection" ||
        c == "showInFinder")
        return selected;
    if (c == "addToPlaylist" || c == "reloadTag") return !selectedListURLs(model, main).empty();
    if (c == "autoRelocate" || c == "relocate") return menuSelectedMissing(model);
    if (c == "importPlaylist" || c == "newPlaylist" || c == "newSmartPlaylist" || c == "newFolder") return true;
    if (c == "deletePlaylist") return node != nullptr;
    if (c == "sortItems") return node && node->kind == K::folder;
    if (c == "renumberTrackOrder") return node && node->kind == K::playlist && node->trackIDs.size() > 1;
    if (c == "exportTxt" || c == "exportM3u8") return node && node->kind != K::folder;
    return false;
}

void TrackPlaylistCommands::run(AppModel& model, BrowserPane* main, std::string_view c) {
    LibraryController& library = model.library();
    const auto selection = menuSelection(model);
    const PlaylistNode* node = shownNode(model, main);
    if (c == "importToCollection") {
        TrackListActions::addToCollection(menuSelectedRows(main), library);
    } else if (c == "analyzeTrack") {
        if (const auto t = menuSelectedTrack(model)) model.reanalyze(*t);
    } else if (c == "analysisLockOn" || c == "analysisLockOff") {
        if (const auto t = menuSelectedTrack(model)) model.setAnalysisLock(*t, c == "analysisLockOn");
    } else if (c == "reloadTag") {
        library.reloadTags(selectedListURLs(model, main));
    } else if (c == "removeFromCollection") {
        if (selection) library.removeFromCollection({*selection});
    } else if (c == "showInFinder") {
        if (selection) FileRevealer::reveal({*selection});
    } else if (c == "autoRelocate") {
        if (selection) library.autoRelocate({*selection});
    } else if (c == "relocate") {
        if (selection) library.relocate({*selection});
    } else if (c == "importPlaylist") {
        library.importPlaylistFile();
    } else if (c == "newPlaylist" || c == "newFolder") {
        library.newNode(c == "newFolder" ? PlaylistNode::Kind::folder : PlaylistNode::Kind::playlist,
                        newPlace(model, main), std::nullopt, std::nullopt);
    } else if (c == "newSmartPlaylist") {
        MenuRequests::shared().requestNewSmartPlaylist(newPlace(model, main));
    } else if (c == "deletePlaylist") {
        if (node) library.deleteNode(node->id);
    } else if (c == "sortItems") {
        if (node && node->kind == PlaylistNode::Kind::folder) library.sortItems(node->id);
    } else if (c == "renumberTrackOrder") {
        renumberTrackOrder(model, main);
    } else if (c == "exportTxt" || c == "exportM3u8") {
        if (node && node->kind != PlaylistNode::Kind::folder) {
            const PlaylistNode copy = *node;
            PlaylistExport::run(model, copy, c == "exportM3u8", main);
        }
    }
}

void TrackPlaylistCommands::renumberTrackOrder(AppModel& model, BrowserPane* main) {
    const PlaylistNode* node = shownNode(model, main);
    if (!node) return;
    const std::string id = node->id;
    LibraryController& library = model.library();
    std::vector<std::string> shown;
    for (const auto& r : main->rows())
        if (auto it = library.index().find(LibraryStore::pathKey(r.track().url)); it != library.index().end())
            shown.push_back(it->second);
    library.mutate([&](LibraryStore& s) { s.renumberTrackOrder(id, shown); });
}

// ---------------------------------------------------------------------------------------------
// Keyboard

namespace {

// A prefix followed by one decimal digit from 1 to `last`.
std::optional<int> keyboardNumbered(std::string_view name, std::string_view prefix, int last) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 1) return std::nullopt;
    const char c = name.back();
    if (c < '1' || c > char('0' + last)) return std::nullopt;
    return c - '0';
}

}  // namespace

bool KeyboardBrowser::handle(AppModel& model, BrowserPane* main, std::string_view name, bool down) {
    const auto bank = keyboardNumbered(name, "SelectPaletteBank", 3);
    const auto open = keyboardNumbered(name, "OpenPalettePlaylist", 4);
    const auto add = keyboardNumbered(name, "AddToPalettePlaylist", 4);
    const bool palette = name == "OpenClosePalette";
    const bool bold = name == "DisplayInBold";
    if (!bank && !open && !add && !palette && !bold) return false;
    if (!down) return true;
    LibraryController& library = model.library();
    if (bold) {
        BrowserTextSetting t = library.browserText();
        t.bold = !t.bold;
        library.setBrowserText(t);
    } else if (palette) {
        using P = LibraryController::Panel;
        library.setPanelShown(P::palette, !library.panelShown(P::palette));
    } else if (bank) {
        library.selectPaletteBank(*bank - 1);
    } else if (open) {
        if (const auto id = library.store().palettePlaylist(*open); id && main) main->setSource(BrowserSource::playlist(*id));
    } else if (add) {
        const auto id = library.store().palettePlaylist(*add);
        const PlaylistNode* node = id ? library.store().node(*id) : nullptr;
        if (node && node->kind == PlaylistNode::Kind::playlist) {
            const auto urls = TrackPlaylistCommands::selectedListURLs(model, main);
            if (!urls.empty()) library.add(urls, *id);
        }
    }
    return true;
}

}  // namespace sorvane
