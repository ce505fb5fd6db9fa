#include "model/browser/track_context_menu.h"

#include <QPointer>

#include <algorithm>
#include <set>

#include "library/browse/library_protection.h"
#include "library/browse/sampler_mode.h"
#include "library/browse/track_record.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/library/device_export_pending.h"
#include "model/library/sampler_track_types.h"
#include "model/app/file_revealer.h"
#include "model/browser/track_list_actions.h"
#include "model/app/ui_text.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using MenuRefusal = LibraryProtection21BB::Refusal;
using MenuListItem = LibraryProtection21BO::ListMenuItem;

std::optional<MenuRefusal> menuRefusalOf(const LibraryProtection21BO::Outcome& o) {
    if (o.kind == LibraryProtection21BO::Outcome::Kind::refused) return o.refusal;
    return std::nullopt;
}

// Whether an action must stop: the model is gone, or the protection rules refuse (the notice
// line says why).
template <typename Rule>
bool menuRefused(const QPointer<AppModel>& model, Rule rule) {
    if (!model) return true;
    return model->browser().refusal(rule(TrackListActions::protectionOn()));
}

auto menuListItem(MenuListItem item) {
    return [item](bool on) { return menuRefusalOf(LibraryProtection21BO::listMenu(item, on)); };
}

}  // namespace

std::vector<const PlaylistNode*> TrackContextMenu::playlists(const std::vector<PlaylistNode>& nodes) {
    std::vector<const PlaylistNode*> out;
    for (const auto& n : nodes) {
        if (n.kind == PlaylistNode::Kind::folder) {
            if (n.children) {
                const auto inner = playlists(*n.children);
                out.insert(out.end(), inner.begin(), inner.end());
            }
        } else if (n.kind == PlaylistNode::Kind::playlist) {
            out.push_back(&n);
        }
    }
    return out;
}

std::vector<MenuItem> TrackContextMenu::build(AppModel& model, BrowserPane& pane, const std::set<std::string>& ids) {
    std::vector<BrowserRow> rows;
    for (const auto& r : pane.rows())
        if (ids.count(r.id)) rows.push_back(r);
    if (rows.empty()) return {};
    std::vector<fs::path> urls;
    for (const auto& r : rows) urls.push_back(r.track().url);
    const BrowserRow first = rows.front();
    const BrowserSource source = pane.source();
    const LibraryStore& store = model.library().store();
    QPointer<AppModel> m(&model);
    QPointer<BrowserPane> p(&pane);
    using B = BrowserSource::Kind;

    std::vector<MenuItem> menu;
    for (int deck : model.layout().shownDecks()) {
        menu.push_back(MenuItem::button("library.loadTo", ui("library.loadTo", {std::to_string(deck)}), [m, p, first, deck] {
            if (m && p) TrackListActions::loadRow(*m, *p, first, deck);
        }));
    }
    menu.push_back(MenuItem::divider());
    if (std::any_of(rows.begin(), rows.end(), [](const BrowserRow& r) { return !r.inCollection; })) {
        menu.push_back(MenuItem::button("library.addToCollection", ui("library.addToCollection"), [m, rows] {
            if (menuRefused(m, menuListItem(MenuListItem::importToCollection))) return;
            TrackListActions::addToCollection(rows, m->library());
        }));
    }

    std::vector<MenuItem> lists;
    for (const PlaylistNode* node : playlists(store.playlists)) {
        const std::string id = node->id;
        lists.push_back(MenuItem::button({}, QString::fromStdString(node->name), [m, urls, id] {
            if (menuRefused(m, [](bool on) { return menuRefusalOf(LibraryProtection21BO::listMenu(0, true, on)); })) return;
            m->library().add(urls, id);
        }));
    }
    lists.push_back(MenuItem::divider());
    lists.push_back(MenuItem::button("playlist.newWithTracks", ui("playlist.newWithTracks"), [m, urls] {
        if (menuRefused(m, [](bool on) { return LibraryProtection21BB::refusal(20490, on); })) return;
        const std::string id = m->library().newNode(PlaylistNode::Kind::playlist, std::nullopt, std::nullopt, std::nullopt);
        m->library().add(urls, id);
    }));
    menu.push_back(MenuItem::submenu("playlist.addTo", ui("playlist.addTo"), std::move(lists)));

    menu.push_back(MenuItem::button("taglist.add", ui("taglist.add"), [m, urls] {
        if (menuRefused(m, menuListItem(MenuListItem::addToTagList))) return;
        m->library().addToTagList(urls);
    }));
    menu.push_back(MenuItem::button("deviceExport.exportTracks", ui("deviceExport.exportTracks"), [m, urls] {
        if (!m) return;
        // The queue is replaced, not added to.
        DeviceExportPending::shared().setTracks(urls);
        WindowRequests::open(WindowRequests::deviceExport);
    }));
    if (source.kind == B::playlist) {
        const PlaylistNode* node = store.node(source.payload);
        if (node && node->kind == PlaylistNode::Kind::playlist) {
            const std::string id = node->id;
            menu.push_back(MenuItem::button("playlist.removeTracks", ui("playlist.removeTracks"), [m, urls, id] {
                if (menuRefused(m, menuListItem(MenuListItem::removeFromList))) return;
                m->library().remove(urls, id);
            }));
        }
    }
    menu.push_back(MenuItem::divider());
    menu.push_back(MenuItem::button("info.edit", ui("info.edit"), [m] {
        if (m) m->library().setPanelShown(LibraryController::Panel::info, true);
    }));
    menu.push_back(MenuItem::button("info.reloadTag", ui("info.reloadTag"), [m, urls] {
        if (m) m->library().reloadTags(urls);
    }));
    if (source.kind != B::crateline && source.kind != B::cratelineAll && source.kind != B::folder) {
        menu.push_back(MenuItem::button("r21ao.getInfo", ui("r21ao.getInfo"), [m, urls] {
            if (m) m->library().getInfoFromAppleMusic(urls);
        }));
    }
    MenuItem artwork = MenuItem::button("artwork.add", ui("artwork.add"), [m, urls] {
        if (!m) return;
        QPointer<AppModel> mm = m;
        m->library().chooseArtworkFile([mm, urls](std::optional<fs::path> file) {
            if (mm && file) mm->library().setTrackArtwork(urls, *file);
        });
    });
    artwork.enabled = !TrackListActions::protectionOn();
    menu.push_back(std::move(artwork));

    std::vector<MenuItem> colours;
    auto colour = [&](std::string key, std::optional<int64_t> number) {
        colours.push_back(MenuItem::button(key, ui(key), [m, urls, number] {
            if (menuRefused(m, [](bool on) { return LibraryProtection21BV::refusal(LibraryProtection21BV::Site::colourMenu, on); }))
                return;
            m->library().edit(urls, [number](TrackEdit& e) { e.color = number; });
        }));
    };
    colour("color.none", std::nullopt);
    static constexpr const char* names[] = {"pink", "red", "orange", "yellow", "green", "aqua", "blue", "purple"};
    for (TrackColor c : TrackColors::allCases) colour(std::string("color.") + names[int64_t(c) - 1], int64_t(c));
    menu.push_back(MenuItem::submenu("library.col.color", ui("library.col.color"), std::move(colours)));
    menu.push_back(MenuItem::divider());

    const LibraryTrack firstTrack = first.track();
    auto cues = [&](const char* key, const char* done, LibraryProtection21BV::Site site, AppModel::CueChange change) {
        menu.push_back(MenuItem::button(key, ui(key), [m, firstTrack, done, site, change] {
            if (menuRefused(m, [site](bool on) { return LibraryProtection21BV::refusal(site, on); })) return;
            m->rearrangeCues(firstTrack, done, change);
        }));
    };
    cues("cues.convert", "cues.converted", LibraryProtection21BV::Site::convertMemoryCues,
         AppModel::convertMemoryCuesToHotCues());
    cues("cues.sort", "cues.sorted", LibraryProtection21BV::Site::sortHotCues, AppModel::sortHotCuesByTime());
    std::vector<MenuItem> autoLoad;
    for (bool on : {true, false}) {
        const std::string key = on ? "hotcue.autoLoad.on" : "hotcue.autoLoad.off";
        autoLoad.push_back(MenuItem::button(key, ui(key), [m, urls, on] {
            if (menuRefused(m, menuListItem(on ? MenuListItem::autoLoadHotCueOn : MenuListItem::autoLoadHotCueOff))) return;
            m->library().setHotCueAutoLoad(urls, on);
        }));
    }
    menu.push_back(MenuItem::submenu("hotcue.autoLoad", ui("hotcue.autoLoad"), std::move(autoLoad)));

    // The sampler track type of the selected tracks, used the next time each loads into a slot.
    {
        std::vector<fs::path> loaded;
        for (const auto& slot : model.wave4().slotInfos())
            if (slot.loaded && slot.url) loaded.push_back(*slot.url);
        std::set<std::string> loadedKeys;
        for (const auto& f : loaded) loadedKeys.insert(LibraryStore::pathKey(f));
        const bool allLoaded = std::all_of(urls.begin(), urls.end(), [&](const fs::path& u) {
            return loadedKeys.count(LibraryStore::pathKey(u)) > 0;
        });
        std::vector<std::optional<SamplerTrackInfo>> infos;
        for (const auto& mode : SamplerTrackTypes::samplerInfo(model.library(), urls))
            infos.push_back(mode ? std::optional(SamplerTrackInfo{*mode}) : std::nullopt);
        const SamplerTrackTypeMenu::State state =
            SamplerTrackTypeMenu::state(infos, model.modeState().mode() == AppMode::performance, allLoaded);
        std::vector<MenuItem> types;
        auto type = [&](const char* key, SamplerTrackMode mode, int64_t code, bool enabled) {
            MenuItem item = MenuItem::button(key, ui(key), [m, urls, loaded, mode, code] {
                if (menuRefused(m, [code](bool on) {
                        return menuRefusalOf(LibraryProtection21BO::listMenu(code, false, on));
                    }))
                    return;
                SamplerTrackTypes::setSamplerMode(m->library(), mode, urls, loaded);
            });
            item.enabled = enabled && state.menu;
            types.push_back(std::move(item));
        };
        type("r21by.trackType.oneShot", SamplerTrackMode::oneShot, -26, state.oneShot);
        type("r21by.trackType.loop", SamplerTrackMode::loop, -27, state.loop);
        type("r21by.trackType.normal", SamplerTrackMode::normal, -28, state.normal);
        MenuItem submenu = MenuItem::submenu("r21by.trackType", ui("r21by.trackType"), std::move(types));
        submenu.enabled = state.menu;
        menu.push_back(std::move(submenu));
    }
    menu.push_back(MenuItem::button("library.resetPlayCount", ui("library.resetPlayCount"), [m, urls] {
        if (menuRefused(m, menuListItem(MenuListItem::resetPlayCount))) return;
        m->library().resetPlayCount(urls);
    }));
    std::vector<LibraryTrack> tracks;
    for (const auto& r : rows) tracks.push_back(r.track());
    menu.push_back(MenuItem::button("analysis.key.menu", ui("analysis.key.menu"), [m, tracks] {
        if (m) m->analyzeKeys(tracks);
    }));
    menu.push_back(MenuItem::button("analysis.missing.menu", ui("analysis.missing.menu"), [m, tracks] {
        if (m) m->analyzeMissingData(tracks);
    }));
    // The first picked track's own analysis: analyse it again, lock or unlock it. The lock item
    // carries the state it was built with, so it always switches to the opposite of its label.
    if (m && !rows.empty()) {
        const LibraryTrack first = rows.front().track();
        const bool locked = m->isAnalysisLocked(first);
        menu.push_back(MenuItem::divider());
        menu.push_back(MenuItem::button("library.analyze", ui("library.analyze"), [m, first] {
            if (m) m->reanalyze(first);
        }));
        const char* lockKey = locked ? "library.analysisUnlock" : "library.analysisLock";
        menu.push_back(MenuItem::button(lockKey, ui(lockKey), [m, first, locked] {
            if (m) m->setAnalysisLock(first, !locked);
        }));
    }

    std::vector<fs::path> missing;
    for (const auto& r : rows)
        if (r.record().missing) missing.push_back(r.track().url);
    if (!missing.empty()) {
        menu.push_back(MenuItem::divider());
        menu.push_back(MenuItem::button("relocate.manual", ui("relocate.manual"), [m, missing] {
            if (menuRefused(m, menuListItem(MenuListItem::relocate))) return;
            m->library().relocate(missing);
        }));
        menu.push_back(MenuItem::button("relocate.auto", ui("relocate.auto"), [m, missing] {
            if (menuRefused(m, [](bool on) { return LibraryProtection21BB::refusal(16404, on); })) return;
            m->library().autoRelocate(missing);
        }));
    }
    menu.push_back(MenuItem::divider());
    menu.push_back(MenuItem::button("library.showInFinder", ui("library.showInFinder"), [m, urls] {
        if (m) FileRevealer::reveal(urls);
    }));
    if (source.kind == B::collection || source.kind == B::missing) {
        menu.push_back(MenuItem::button("library.removeFromCollection", ui("library.removeFromCollection"), [m, urls] {
            if (menuRefused(m, menuListItem(MenuListItem::removeFromCollection))) return;
            m->library().removeFromCollection(urls);
        }));
    }
    return menu;
}

}  // namespace sorvane
