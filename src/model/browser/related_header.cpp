#include "model/browser/related_header.h"

#include <QPointer>

#include <algorithm>

#include "library/browse/library_protection.h"
#include "library/browse/library_tree_rows.h"
#include "model/app/app_model.h"
#include "model/browser/browser_pane.h"
#include "model/decks/deck_display.h"
#include "model/library/library_controller.h"
#include "model/app/prompter.h"
#include "model/browser/track_list_actions.h"
#include "model/app/ui_text.h"
#include "platform/hashing.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

using HeaderTree = LibraryProtection21BO::TreeAction;

// Whether a tree edit must stop: the model is gone, or the protection rules refuse (the notice
// line says why).
bool headerRefused(const QPointer<AppModel>& model, HeaderTree action) {
    if (!model) return true;
    const auto outcome = LibraryProtection21BO::tree(action, TrackListActions::protectionOn());
    return model->browser().refusal(outcome.kind == LibraryProtection21BO::Outcome::Kind::refused
                                        ? std::optional<LibraryProtection21BB::Refusal>(outcome.refusal)
                                        : std::nullopt);
}

QString indentedName(int depth, const std::string& name) {
    return QString(std::max(depth, 0) * 4, QLatin1Char(' ')) + QString::fromStdString(name);
}

std::optional<fs::path> deckFile(const AppModel& model, int deck) {
    const auto& track = displayOf(model.decks(), deck).track;
    return track ? std::optional<fs::path>(track->url) : std::nullopt;
}

MatchingRegistration matchingDecision(AppModel& model) {
    LibraryController& library = model.library();
    return MatchingRegistration::decide(deckFile(model, 1), deckFile(model, 2),
                                        [&library](const fs::path& a, const fs::path& b) { return library.isMatching(a, b); });
}

std::string trimmedName(const std::string& s) {
    constexpr const char* blank = " \t\n\r\f\v";
    const auto first = s.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(blank) - first + 1);
}

}  // namespace

std::vector<RelatedReference> RelatedTargetButtons::shown(AppMode mode, ExportLayout exportLayout,
                                                          const std::vector<int>& decks) {
    std::vector<RelatedReference> out{RelatedReference::list()};
    if (mode != AppMode::lighting) out.push_back(RelatedReference::master());
    if (mode == AppMode::performance) {
        for (int d : decks)
            if (d >= 1 && d <= 4) out.push_back(RelatedReference::ofDeck(d));
    } else if (mode == AppMode::exportMode) {
        out.push_back(RelatedReference::ofDeck(1));
        if (exportLayout == ExportLayout::twoPlayer || exportLayout == ExportLayout::dualPlayer)
            out.push_back(RelatedReference::ofDeck(2));
    }
    return out;
}

std::string RelatedHeader::probeText(const std::vector<MenuRow>& rows) {
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) out += '\n';
        out += rows[i].kind == RelatedTree::Entry::Kind::condition ? "item|" : "menu|";
        out += std::string(size_t(std::max(rows[i].depth, 0)) * 4, ' ');
        out += rows[i].name;
    }
    return out;
}

RelatedCondition RelatedHeader::newCondition(const std::optional<std::string>& folder) {
    RelatedCondition c;
    c.id = makeUUID();
    c.name = L("related.condition.untitled");
    c.criteria = RelatedCriterion::newConditionItems();
    c.matchAll = true;
    c.folder = folder;
    c.fileFormat = std::nullopt;
    return c;
}

// ---------------------------------------------------------------------------------------------
// References

std::vector<RelatedHeader::Reference> RelatedHeader::references(AppModel& model, bool sub) {
    const AppMode mode = model.modeState().mode();
    const RelatedReference current = sub ? model.relatedSubReference() : model.relatedReference();
    std::vector<Reference> out;
    for (const auto& r : RelatedTargetButtons::shown(mode, model.exportScreen().layout(), model.layout().shownDecks())) {
        QString label;
        switch (r.kind) {
        case RelatedReference::Kind::list: label = ui("related.reference.list"); break;
        case RelatedReference::Kind::master: label = ui("related.reference.master"); break;
        case RelatedReference::Kind::deck:
            label = mode == AppMode::performance ? QString::number(r.deck)
                                                 : ui(r.deck == 1 ? "related.reference.playerA" : "related.reference.playerB");
            break;
        }
        out.push_back({r, label, r == current});
    }
    return out;
}

QString RelatedHeader::referenceHelp(AppModel& model) {
    return ui(model.modeState().mode() == AppMode::exportMode ? "related.reference.help.export" : "related.reference.help");
}

void RelatedHeader::pressReference(AppModel& model, bool sub, const RelatedReference& reference) {
    if (!RelatedTargetButtons::pressChanges(model.modeState().mode(), sub)) return;
    if (sub) model.setRelatedSubReference(reference);
    else model.setRelatedReference(reference);
}

// ---------------------------------------------------------------------------------------------
// Condition menu

QString RelatedHeader::conditionLabel(const AppModel& model) {
    const auto c = model.relatedCondition();
    return c ? QString::fromStdString(c->name) : ui("related.condition.none");
}

QString RelatedHeader::conditionMenuProbe(AppModel& model) {
    const LibraryStore& store = model.library().store();
    return QString::fromStdString(probeText(menuRows(RelatedTree::entries(store.relatedFolders, store.relatedConditions))));
}

std::vector<MenuItem> RelatedHeader::conditionMenu(AppModel& model, bool sub) {
    QPointer<AppModel> m(&model);
    const LibraryStore& store = model.library().store();
    std::vector<MenuItem> menu;
    auto button = [](const char* key, std::function<void()> run) { return MenuItem::button(key, ui(key), std::move(run)); };

    menu.push_back(button("related.condition.none", [m] {
        if (m) m->setRelatedConditionID(std::nullopt);
    }));
    const auto rows = menuRows(RelatedTree::entries(store.relatedFolders, store.relatedConditions));
    if (!rows.empty()) menu.push_back(MenuItem::section("related.conditions", ui("related.conditions")));
    for (const auto& row : rows) {
        const std::string id = row.id;
        if (row.kind == RelatedTree::Entry::Kind::condition) {
            menu.push_back(MenuItem::button({}, indentedName(row.depth, row.name), [m, id] {
                if (m) m->setRelatedConditionID(id);
            }));
            continue;
        }
        std::vector<MenuItem> folder;
        folder.push_back(button("related.condition.newHere", [m, id] {
            if (!headerRefused(m, HeaderTree::addItem)) editCondition(*m, newCondition(id));
        }));
        folder.push_back(button("related.folder.newHere", [m, id] {
            if (headerRefused(m, HeaderTree::addItem)) return;
            renameFolder(*m, m->library().addRelatedFolder(id));
        }));
        folder.push_back(button("related.folder.rename", [m, id] {
            if (!headerRefused(m, HeaderTree::startEditItem)) renameFolder(*m, id);
        }));
        folder.push_back(button("related.folder.delete", [m, id] {
            if (headerRefused(m, HeaderTree::deleteItem)) return;
            const auto removed = m->library().deleteRelatedFolder(id);
            if (const auto& selected = m->relatedConditionID(); selected && removed.count(*selected))
                m->setRelatedConditionID(std::nullopt);
        }));
        menu.push_back(MenuItem::submenu({}, indentedName(row.depth, row.name), std::move(folder)));
    }
    menu.push_back(MenuItem::divider());
    menu.push_back(button("related.condition.new", [m] {
        if (!headerRefused(m, HeaderTree::addItem)) editCondition(*m, newCondition(std::nullopt));
    }));
    menu.push_back(button("related.folder.new", [m] {
        if (headerRefused(m, HeaderTree::addItem)) return;
        renameFolder(*m, m->library().addRelatedFolder(std::nullopt));
    }));

    const auto selected = model.relatedCondition();
    if (!selected) return menu;
    const std::string id = selected->id;
    menu.push_back(MenuItem::divider());
    menu.push_back(button("related.condition.edit", [m, id] {
        if (headerRefused(m, HeaderTree::editCriteria)) return;
        for (const auto& c : m->library().store().relatedConditions)
            if (c.id == id) return editCondition(*m, c);
    }));
    menu.push_back(button("related.condition.copy", [m, id] {
        if (!headerRefused(m, HeaderTree::copyList)) m->library().copyRelatedCondition(id);
    }));
    if (!store.relatedFolders.empty()) {
        std::vector<MenuItem> moves;
        moves.push_back(button("related.folder.top", [m, id] {
            if (!headerRefused(m, HeaderTree::moveItem)) m->library().moveRelatedCondition(id, std::nullopt);
        }));
        for (const auto& f : RelatedTree::entries(store.relatedFolders, {})) {
            if (f.kind != RelatedTree::Entry::Kind::folder) continue;
            moves.push_back(MenuItem::button({}, indentedName(f.depth, f.name), [m, id, into = f.id] {
                if (!headerRefused(m, HeaderTree::moveItem)) m->library().moveRelatedCondition(id, into);
            }));
        }
        menu.push_back(MenuItem::submenu("related.condition.move", ui("related.condition.move"), std::move(moves)));
    }
    if (!sub) {
        menu.push_back(button("related.subpanel.show", [m] {
            if (m) m->library().setPanelShown(LibraryController::Panel::relatedSub, true);
        }));
    }
    menu.push_back(button("related.condition.delete", [m, id] {
        if (headerRefused(m, HeaderTree::deleteItem)) return;
        m->library().deleteRelatedCondition(id);
        m->setRelatedConditionID(std::nullopt);
    }));
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Target menu

QString RelatedHeader::targetLabel(AppModel& model) {
    if (const auto& target = model.relatedTarget())
        if (const PlaylistNode* node = model.library().store().node(*target)) return QString::fromStdString(node->name);
    return ui("related.target.collection");
}

std::vector<MenuItem> RelatedHeader::targetMenu(AppModel& model) {
    QPointer<AppModel> m(&model);
    const LibraryStore& store = model.library().store();
    std::vector<MenuItem> menu;
    menu.push_back(MenuItem::button("related.target.collection", ui("related.target.collection"), [m] {
        if (m) m->setRelatedTarget(std::nullopt);
    }));
    const SubBrowserMenu lists(store.playlists, {}, false);
    if (lists.playlists.empty()) return menu;
    menu.push_back(MenuItem::section("browser.playlists", ui("browser.playlists")));
    for (const auto& p : lists.playlists) {
        menu.push_back(MenuItem::button({}, indentedName(int(std::clamp<int64_t>(p.depth, 0, 64)), p.name), [m, id = p.id] {
            if (m) m->setRelatedTarget(id);
        }));
    }
    return menu;
}

// ---------------------------------------------------------------------------------------------
// Matching pair

RelatedHeader::Matching RelatedHeader::matching(AppModel& model) {
    const auto decision = matchingDecision(model);
    Matching out;
    switch (decision.kind) {
    case MatchingRegistration::Kind::toggle:
        out.enabled = true;
        out.lit = decision.registered;
        out.help = decision.registered ? "related.matching.registered" : "related.matching.help";
        out.probe = decision.registered ? QStringLiteral("on") : QString();
        break;
    case MatchingRegistration::Kind::needsDecks1And2:
        out.help = "related.matching.needsDecks";
        out.probe = QStringLiteral("disabled");
        break;
    case MatchingRegistration::Kind::sameTrack:
        out.help = "related.matching.same";
        out.probe = QStringLiteral("disabled");
        break;
    }
    return out;
}

void RelatedHeader::pressMatching(AppModel& model) {
    const auto decision = matchingDecision(model);
    if (decision.kind != MatchingRegistration::Kind::toggle) return;
    model.library().setMatching(decision.deck1, decision.deck2, !decision.registered);
    model.updateSuggestions();
}

// ---------------------------------------------------------------------------------------------
// Sheets

void RelatedHeader::editCondition(AppModel& model, const RelatedCondition& condition) {
    QPointer<AppModel> m(&model);
    model.prompter().editCondition(condition, TrackListActions::protectionOn(),
                                   [m](bool ok, const RelatedCondition& edited) {
                                       if (ok && m) saveCondition(*m, edited);
                                   });
}

void RelatedHeader::renameFolder(AppModel& model, const std::string& folderID) {
    const auto& folders = model.library().store().relatedFolders;
    const auto it = std::find_if(folders.begin(), folders.end(), [&](const RelatedFolder& f) { return f.id == folderID; });
    if (it == folders.end()) return;
    TextPrompt prompt;
    prompt.title = L("related.folder.nameTitle");
    prompt.text = it->name;
    prompt.needsText = true;
    QPointer<AppModel> m(&model);
    model.prompter().askText(prompt, [m, folderID](bool ok, std::string name) {
        // The controller keeps the old name when the new one is blank.
        if (ok && m) m->library().renameRelatedFolder(folderID, name);
    });
}

bool RelatedHeader::saveCondition(AppModel& model, RelatedCondition edited) {
    if (TrackListActions::protectionOn() || edited.criteria.empty()) return false;
    edited.name = trimmedName(edited.name);
    if (edited.name.empty()) edited.name = L("related.condition.untitled");
    model.library().saveRelatedCondition(edited);
    model.setRelatedConditionID(edited.id);
    model.updateSuggestions();
    return true;
}

// ---------------------------------------------------------------------------------------------
// The list

void RelatedHeader::loadSuggestion(AppModel& model, bool sub, size_t row) {
    const auto& list = sub ? model.subSuggestions() : model.suggestions();
    if (row >= list.size()) return;
    std::vector<fs::path> from;
    from.reserve(list.size());
    for (const auto& s : list) from.push_back(s.track.url);
    const LibraryTrack track = list[row].track;  // the list may be recomputed while loading
    // A suggestion's load cannot be undone.
    TrackListActions::load(model, track, model.freeDeck(), std::move(from), true);
}

}  // namespace sorvane
