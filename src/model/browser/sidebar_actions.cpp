#include "model/browser/sidebar_actions.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QTimeZone>

#include <algorithm>
#include <cctype>
#include <map>

#include "library/browse/library_protection.h"
#include "library/browse/list_columns.h"
#include "library/browse/track_file_info.h"
#include "library/store/playlist_all_tracks_setting.h"
#include "library/interchange/playlist_file.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/browser/browser_rows.h"
#include "model/app/format.h"
#include "model/app/prompter.h"
#include "model/browser/smart_editor_sheet.h"
#include "model/browser/track_columns.h"
#include "model/browser/track_list_actions.h"
#include "model/app/ui_text.h"
#include "platform/defaults.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using SidebarRefusal = LibraryProtection21BB::Refusal;
using SidebarTree = LibraryProtection21BO::TreeAction;

std::string sidebarLower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Whether a tree action must stop: the model is gone, or the protection rules refuse it.
bool sidebarTreeRefused(const QPointer<AppModel>& model, SidebarTree action) {
    if (!model) return true;
    const auto outcome = LibraryProtection21BO::tree(action, TrackListActions::protectionOn());
    return model->browser().refusal(outcome.kind == LibraryProtection21BO::Outcome::Kind::refused
                                        ? std::optional<SidebarRefusal>(outcome.refusal)
                                        : std::nullopt);
}

std::vector<fs::path> droppedFiles(const std::vector<DropLocation>& urls) {
    std::vector<fs::path> out;
    for (const auto& u : urls)
        if (u.isFile()) out.emplace_back(u.text);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Export

std::vector<LibraryColumn> PlaylistExport::visibleExportColumns() {
    const ColumnLayout layout = ColumnLayout::saved(Defaults::standard());
    const auto byDefault = ListColumnSets::sorvaneVisibility(ListColumnSet::collection, true);
    std::vector<LibraryColumn> shown;
    for (LibraryColumn c : allLibraryColumns) {
        const std::string id = sidebarLower(std::string(libraryColumnName(c)));
        switch (layout.visibilityOf(id)) {
            case ColumnLayout::Visibility::visible: shown.push_back(c); break;
            case ColumnLayout::Visibility::hidden: break;
            case ColumnLayout::Visibility::automatic:
                if (const auto it = byDefault.find(id); it != byDefault.end() && it->second) shown.push_back(c);
                break;
        }
    }
    return PlaylistFile::txtColumns(shown);
}

std::vector<TrackRecord> PlaylistExport::records(AppModel& model, const std::string& nodeID) {
    const LibraryController& library = model.library();
    BrowserRowInputs in = BrowserRowInputs::of(model.tracksSnapshot(), library.storeSnapshot(), library.missingSnapshot());
    in.source = BrowserSource::playlist(nodeID);
    in.now = model.wallNow();
    std::vector<TrackRecord> out;
    for (const auto& r : BrowserRows::build(in)) out.push_back(r.record());
    return out;
}

std::string PlaylistExport::text(AppModel& model, const std::vector<TrackRecord>& records,
                                 const std::vector<LibraryColumn>& columns) {
    const LibraryStore& store = model.library().store();
    const KeyDisplay keys = model.displayChoices().keyDisplay();
    std::map<std::string, std::string> keyTexts, tagTexts;
    for (const auto& t : model.tracks()) {
        const std::string id = LibraryStore::pathKey(t.url);
        if (keyTexts.count(id)) continue;
        std::optional<MusicalKey> key;
        if (t.databaseKey) key = t.databaseKey->key;
        else if (t.analysis) key = t.analysis->key;
        if (key) keyTexts[id] = keys.text(key, t.databaseKey, false);
    }
    for (const auto& r : records) {
        std::vector<std::string> names;
        for (const auto& tag : r.myTags)
            if (auto n = store.myTagName(tag)) names.push_back(*n);
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        tagTexts[r.id] = joined;
    }
    const QLocale locale = QLocale::system();
    auto header = [](LibraryColumn c) { return ui("library.col." + std::string(libraryColumnName(c))).toStdString(); };
    auto cell = [&](const TrackRecord& r, LibraryColumn c) -> std::optional<std::string> {
        switch (c) {
            case LibraryColumn::key: {
                const auto it = keyTexts.find(r.id);
                return it != keyTexts.end() ? it->second : r.key;
            }
            case LibraryColumn::time:
                if (!r.duration || !std::isfinite(*r.duration)) return std::string();
                return Format::clock(*r.duration, false).toStdString();
            case LibraryColumn::added: {
                if (!r.added || !std::isfinite(*r.added) || std::fabs(*r.added) > 1e11) return std::string();
                const QDateTime at = QDateTime::fromSecsSinceEpoch(int64_t(std::floor(*r.added)) + 978307200);
                return locale.toString(at.toLocalTime().date(), QLocale::ShortFormat).toStdString();
            }
            case LibraryColumn::myTag: {
                const auto it = tagTexts.find(r.id);
                return it != tagTexts.end() ? it->second : std::string();
            }
            case LibraryColumn::fileSize:
                return TrackColumnText::fileSize(r.info.fileSize, locale.name().toStdString(),
                                                 {L("size.byte"), L("size.bytes"), L("size.kb"), L("size.mb"), L("size.gb")});
            default: return std::nullopt;
        }
    };
    return PlaylistFile::txt(records, columns, header, cell);
}

void PlaylistExport::run(AppModel& model, const PlaylistNode& node, bool m3u8, const BrowserPane* mainPane,
                         const std::vector<LibraryColumn>& columns) {
    if (m3u8) {
        std::vector<TrackRecord> rows;
        if (node.kind == PlaylistNode::Kind::smart && mainPane && mainPane->source() == BrowserSource::playlist(node.id)) {
            for (const auto& r : mainPane->rows()) rows.push_back(r.record());
        } else {
            rows = records(model, node.id);
        }
        model.library().exportList(node.id, rows, true);
        return;
    }
    model.library().exportText(node.id, text(model, records(model, node.id), columns));
}

// ---------------------------------------------------------------------------------------------
// Menus

std::vector<MenuItem> SidebarActions::playlistMenu(AppModel& model, const PlaylistNode& node,
                                                   const BrowserPane* mainPane) {
    QPointer<AppModel> m(&model);
    QPointer<BrowserPane> main(const_cast<BrowserPane*>(mainPane));
    const std::string id = node.id;
    const bool folder = node.kind == PlaylistNode::Kind::folder;
    const bool plain = node.kind == PlaylistNode::Kind::playlist;
    std::vector<MenuItem> menu;
    auto add = [&](std::string key, std::function<void()> run) { menu.push_back(MenuItem::button(key, ui(key), std::move(run))); };
    if (folder) {
        add("playlist.new", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::addItem))
                m->library().newNode(PlaylistNode::Kind::playlist, id, std::nullopt, std::nullopt);
        });
        add("playlist.newFolder", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::addItem))
                m->library().newNode(PlaylistNode::Kind::folder, id, std::nullopt, std::nullopt);
        });
        add("playlist.newSmart", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::addItem)) m->smartEditor().showNew(SmartEditorTarget::create(id));
        });
        add("playlist.sortItems", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::sortItem)) m->library().sortItems(id);
        });
        menu.push_back(MenuItem::divider());
    }
    if (node.kind == PlaylistNode::Kind::smart) {
        add("playlist.editSmart", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::editCriteria)) m->smartEditor().show(SmartEditorTarget::edit(id));
        });
    }
    add("playlist.rename", [m, id] {
        if (!sidebarTreeRefused(m, SidebarTree::startEditItem)) m->library().rename(id);
    });
    std::vector<MenuItem> moves;
    moves.push_back(MenuItem::button("playlist.topLevel", ui("playlist.topLevel"), [m, id] {
        if (!sidebarTreeRefused(m, SidebarTree::moveItem)) m->library().move(id, std::nullopt);
    }));
    std::function<void(const std::vector<PlaylistNode>&, int)> folders = [&](const std::vector<PlaylistNode>& nodes, int depth) {
        for (const auto& n : nodes) {
            if (n.kind != PlaylistNode::Kind::folder) continue;
            const std::string target = n.id;
            moves.push_back(MenuItem::button({}, QString(depth * 4, QChar(' ')) + QString::fromStdString(n.name), [m, id, target] {
                if (!sidebarTreeRefused(m, SidebarTree::moveItem)) m->library().move(id, target);
            }));
            if (n.children) folders(*n.children, depth + 1);
        }
    };
    folders(model.library().store().playlists, 0);
    menu.push_back(MenuItem::submenu("playlist.moveTo", ui("playlist.moveTo"), std::move(moves)));
    if (!folder) {
        std::vector<MenuItem> paletteItems;
        for (int64_t slot : model.library().store().paletteSlotsShown()) {
            paletteItems.push_back(MenuItem::button("palette.slot", ui("palette.slot", {slot + 1}), [m, id, slot] {
                if (!m) return;
                const bool on = TrackListActions::protectionOn();
                if (m->browser().refusal(LibraryProtection21BV::refusal(LibraryProtection21BV::Site::addToPalette, on))) return;
                m->library().setPalette(slot, id);
                m->library().setPanelShown(LibraryController::Panel::palette, true);
            }));
        }
        menu.push_back(MenuItem::submenu("palette.add", ui("palette.add"), std::move(paletteItems)));
        std::vector<MenuItem> exports;
        for (bool m3u8 : {false, true}) {
            const std::string key = m3u8 ? "playlist.export.m3u8" : "playlist.export.txt";
            exports.push_back(MenuItem::button(key, ui(key), [m, main, id, m3u8] {
                if (!m) return;
                if (const PlaylistNode* n = m->library().store().node(id)) {
                    const PlaylistNode copy = *n;
                    PlaylistExport::run(*m, copy, m3u8, main.data());
                }
            }));
        }
        menu.push_back(MenuItem::submenu("playlist.export", ui("playlist.export"), std::move(exports)));
    }
    if (plain) {
        add("r21ak.loadToSamplerBank", [m, id] {
            if (!m) return;
            if (const PlaylistNode* n = m->library().store().node(id)) {
                const PlaylistNode copy = *n;
                m->loadPlaylistToSamplerBank(copy);
            }
        });
    }
    add("playlist.addArtwork", [m, id] {
        if (!sidebarTreeRefused(m, SidebarTree::addArtwork)) m->library().setPlaylistArtwork(id);
    });
    if (node.artwork) {
        add("playlist.deleteArtwork", [m, id] {
            if (!sidebarTreeRefused(m, SidebarTree::deleteArtwork)) m->library().deletePlaylistArtwork(id);
        });
    }
    menu.push_back(MenuItem::divider());
    add(folder ? "playlist.deleteFolder" : "playlist.delete", [m, id] {
        if (!sidebarTreeRefused(m, SidebarTree::deleteItem)) m->library().deleteNode(id);
    });
    return menu;
}

std::vector<MenuItem> SidebarActions::historyMenu(AppModel& model, const std::string& day) {
    QPointer<AppModel> m(&model);
    return {MenuItem::button("history.copyToPlaylist", ui("history.copyToPlaylist"),
                             [m, day] {
                                 if (!sidebarTreeRefused(m, SidebarTree::copyList)) m->library().copyHistory(day);
                             }),
            MenuItem::button("history.delete", ui("history.delete"), [m, day] {
                if (!sidebarTreeRefused(m, SidebarTree::deleteHistory)) m->library().deleteHistory(day);
            })};
}

std::vector<MenuItem> SidebarActions::newMenu(AppModel& model, BrowserPane& mainPane) {
    QPointer<AppModel> m(&model);
    QPointer<BrowserPane> pane(&mainPane);
    return {MenuItem::button("playlist.new", ui("playlist.new"),
                             [m, pane] {
                                 if (sidebarTreeRefused(m, SidebarTree::addItem)) return;
                                 const std::string id = m->library().newNode(PlaylistNode::Kind::playlist, std::nullopt,
                                                                             std::nullopt, std::nullopt);
                                 if (pane) pane->setSource(BrowserSource::playlist(id));
                             }),
            MenuItem::button("playlist.newFolder", ui("playlist.newFolder"), [m] {
                if (sidebarTreeRefused(m, SidebarTree::addItem)) return;
                m->library().newNode(PlaylistNode::Kind::folder, std::nullopt, std::nullopt, std::nullopt);
            }),
            MenuItem::button("playlist.newSmart", ui("playlist.newSmart"), [m] {
                if (!sidebarTreeRefused(m, SidebarTree::addItem)) m->smartEditor().showNew(SmartEditorTarget::create(std::nullopt));
            }),
            MenuItem::divider(),
            MenuItem::button("playlist.importFile", ui("playlist.importFile"), [m] {
                // A playlist file imports tracks: refused as an import while the library is protected.
                if (!m || m->browser().refusal(LibraryProtection21BB::refusal(20489, TrackListActions::protectionOn())))
                    return;
                m->library().importPlaylistFile();
            })};
}

std::vector<MenuItem> SidebarActions::importMenu(AppModel& model) {
    QPointer<AppModel> m(&model);
    std::vector<MenuItem> menu;
    auto add = [&](const char* key, std::function<void(AppModel&)> run) {
        menu.push_back(MenuItem::button(key, ui(key), [m, run] {
            if (m) run(*m);
        }));
    };
    add("library.import.track", [](AppModel& a) { a.library().chooseImport(false); });
    add("library.import.folder", [](AppModel& a) { a.library().chooseImport(true); });
    add("playlist.folderImport.menu", [](AppModel& a) { a.library().chooseFolderAsPlaylist(); });
    add("playlist.importFile", [](AppModel& a) { a.library().importPlaylistFile(); });
    menu.push_back(MenuItem::divider());
    add("crateline.import", [](AppModel& a) { a.chooseCratelineXML(); });
    add("applemusic.choose", [](AppModel& a) { a.library().chooseAppleMusicLibrary(); });
    add("library.chooseFolder", [](AppModel& a) { a.chooseFolder(); });
    return menu;
}

std::vector<MenuItem> SidebarActions::libraryMenu(AppModel& model, BrowserPane& mainPane,
                                                  std::function<void()> showRelocateFolders) {
    QPointer<AppModel> m(&model);
    QPointer<BrowserPane> pane(&mainPane);
    std::vector<MenuItem> menu;
    menu.push_back(MenuItem::button("backup.menu", ui("backup.menu"), [m] {
        if (m) m->library().backup(m->tracks());
    }));
    menu.push_back(MenuItem::button("restore.menu", ui("restore.menu"), [m] {
        if (m) m->library().restore();
    }));
    menu.push_back(MenuItem::divider());
    menu.push_back(MenuItem::button("clxml.export.menu", ui("clxml.export.menu"), [m] {
        if (m) m->library().exportCratelineXML();
    }));
    // The beat grids the XML export writes: choosing an item stores its value; choosing the
    // checked one again changes nothing.
    using GridMode = CratelineXMLExport::BeatGridMode;
    const GridMode grid = model.library().xmlBeatGrid();
    std::vector<MenuItem> grids;
    for (GridMode mode : {GridMode::no, GridMode::changePoints}) {
        const char* key = mode == GridMode::no ? "clxml.beatGrid.no" : "clxml.beatGrid.changePoints";
        MenuItem item = MenuItem::button(key, ui(key), [m, mode] {
            if (m && m->library().xmlBeatGrid() != mode) m->library().setXmlBeatGrid(mode);
        });
        item.kind = MenuItem::Kind::check;
        item.checked = grid == mode;
        grids.push_back(std::move(item));
    }
    menu.push_back(MenuItem::submenu("clxml.beatGrid.menu", ui("clxml.beatGrid.menu"), std::move(grids)));
    menu.push_back(MenuItem::divider());
    menu.push_back(MenuItem::button("relocate.showMissing", ui("relocate.showMissing"), [m, pane] {
        if (!m) return;
        m->library().refreshMissing();
        if (pane) pane->setSource(BrowserSource::missing());
    }));
    menu.push_back(MenuItem::button("relocate.auto.all", ui("relocate.auto.all"), [m] {
        if (m) m->library().autoRelocate({});
    }));
    menu.push_back(MenuItem::button("relocate.folders", ui("relocate.folders"), [show = std::move(showRelocateFolders)] {
        if (show) show();
    }));
    menu.push_back(MenuItem::divider());
    MenuItem colour = MenuItem::button("played.colour", ui("played.colour"), [m] {
        if (m) m->played().setColouring(!m->played().marks().colouring);
    });
    colour.kind = MenuItem::Kind::check;
    colour.checked = model.played().marks().colouring;
    menu.push_back(std::move(colour));
    menu.push_back(MenuItem::button("played.reset", ui("played.reset"), [m] {
        if (m) m->played().askReset(m->prompter());
    }));
    menu.push_back(MenuItem::divider());
    // Until the preferences window holds it: the switch asks before it rewrites the comments.
    MenuItem comments = MenuItem::button("pref.adv.myTagComments", ui("pref.adv.myTagComments"), [m] {
        if (m) m->library().setMyTagToComments(!m->library().myTagToComments());
    });
    comments.kind = MenuItem::Kind::check;
    comments.checked = model.library().myTagToComments();
    menu.push_back(std::move(comments));
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Drops

bool SidebarActions::dropOnPlaylist(AppModel& model, const PlaylistNode& node, const std::vector<DropLocation>& urls) {
    if (TrackListActions::protectionOn()) return false;
    const auto action = BrowserDrop::onPlaylistRow(urls, node.id, node.kind);
    if (action.kind != BrowserDrop::Action::Kind::addToPlaylist) return false;
    const auto f = droppedFiles(action.urls);
    if (f.empty()) return false;
    model.library().add(f, action.id);
    return true;
}

bool SidebarActions::dropOnCollection(AppModel& model, const std::vector<DropLocation>& urls) {
    if (TrackListActions::protectionOn()) return false;
    const auto f = droppedFiles(urls);
    if (f.empty()) return false;
    model.library().importIntoCollection(f);
    return true;
}

std::vector<MenuItem> SidebarActions::outsideMenu(AppModel& model, const BrowserSource& source) {
    QPointer<AppModel> m(&model);
    const std::string id = source.payload;
    std::vector<MenuItem> menu;
    if (source.kind == BrowserSource::Kind::apple) {
        menu.push_back(MenuItem::button("playlist.importToPlaylists", ui("playlist.importToPlaylists"), [m, id] {
            if (m) m->library().importApplePlaylist(id);
        }));
    } else if (source.kind == BrowserSource::Kind::crateline) {
        menu.push_back(MenuItem::button("playlist.importToPlaylists", ui("playlist.importToPlaylists"), [m, id] {
            if (m) importCratelinePlaylist(*m, id);
        }));
    }
    return menu;
}

std::optional<std::string> SidebarActions::importCratelinePlaylist(AppModel& model, const std::string& id) {
    const auto& xml = model.cratelineLibrary();
    if (!xml) return std::nullopt;
    std::function<const CratelineLibrary::Playlist*(const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>&)>
        find = [&](const std::vector<std::shared_ptr<CratelineLibrary::Playlist>>& list) -> const CratelineLibrary::Playlist* {
        for (const auto& p : list) {
            if (!p) continue;
            if (p->id == id) return p.get();
            if (p->children)
                if (const auto* inner = find(*p->children)) return inner;
        }
        return nullptr;
    };
    const CratelineLibrary::Playlist* playlist = find(xml->playlists);
    if (!playlist) return std::nullopt;
    const std::string name = playlist->name;
    const std::vector<std::filesystem::path> files =
        model.cratelineURLs(BrowserSource::crateline(id)).value_or(std::vector<std::filesystem::path>{});
    const std::string created = model.library().newNode(PlaylistNode::Kind::playlist, std::nullopt, name, std::nullopt);
    if (created.empty()) return std::nullopt;
    if (!files.empty()) model.library().add(files, created);
    return created;
}

// ---------------------------------------------------------------------------------------------
// Roots

std::vector<LibraryTreeRow> SidebarActions::roots(AppModel& model) {
    const LibraryController& library = model.library();
    LibraryTree::Inputs in;
    in.playlists = library.playlistsShown();
    in.histories = library.store().histories;
    const auto& c = library.categories();
    using K = BrowserSource::CategoryKind;
    in.categories = {{K::added, c.months}, {K::genre, c.genres}, {K::artist, c.artists}, {K::album, c.albums}};
    in.hasMissing = !library.missing().empty();
    in.apple = library.appleMusic();
    if (const auto& xml = model.cratelineLibrary()) in.crateline = xml->playlists;
    in.recordings = model.missing().recordings();
    in = PlaylistAllTracksSetting::applied(PlaylistAllTracksSetting::load(Defaults::standard()), std::move(in));
    return LibraryTree::roots(library.mediaBrowser().applied(std::move(in)));
}

}  // namespace sorvane

namespace sorvane {

std::optional<BrowserSource> SidebarActions::moved(AppModel& model, const BrowserSource& cursor, int steps) {
    const auto roots = SidebarActions::roots(model);
    const TreeFolders& folders = model.browser().folders();
    const LibraryTree::IsOpen isOpen = [&folders](const std::string& key) { return folders.isOpen(key); };
    const auto rows = LibraryTree::visible(roots, isOpen);
    const auto at = LibraryTree::cursor(cursor, roots, isOpen);
    if (!at) return std::nullopt;
    const int64_t target = int64_t(*at) + steps;
    if (target < 0 || target >= int64_t(rows.size())) return std::nullopt;
    return rows[size_t(target)].source;
}

}  // namespace sorvane
