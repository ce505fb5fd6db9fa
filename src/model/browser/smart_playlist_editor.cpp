#include "model/browser/smart_playlist_editor.h"

#include <QString>

#include <algorithm>
#include <cmath>

#include "library/store/library_store.h"
#include "model/library/library_controller.h"
#include "platform/hashing.h"
#include "platform/strings.h"

namespace sorvane {

std::string SmartEditorTarget::identity() const {
    if (playlistID) return *playlistID;
    return "new-" + parent.value_or(std::string());
}

SmartPlaylistEditor::SmartPlaylistEditor(SmartEditorTarget target) : target_(std::move(target)) {
    smart.matchAll = true;
    smart.rules = {initialCondition()};
}

SmartRule SmartPlaylistEditor::initialCondition() {
    return SmartRule::make(SmartRule::Field::genre, SmartRule::Op::contains);
}

SmartRule SmartPlaylistEditor::addedCondition() {
    return SmartRule::make(SmartRule::Field::artist, SmartRule::Op::contains);
}

const char* SmartPlaylistEditor::titleKey() const {
    return target_.playlistID ? "playlist.editSmart" : "playlist.newSmart";
}

void SmartPlaylistEditor::load(const LibraryStore& store) {
    if (loaded_) return;
    loaded_ = true;
    tagChoices = tags(store.myTagCategories);
    if (!target_.playlistID) return;
    const PlaylistNode* node = store.node(*target_.playlistID);
    if (node == nullptr) return;
    name = node->name;
    if (node->smart) smart = *node->smart;
}

SmartRule& SmartPlaylistEditor::addCondition() {
    smart.rules.push_back(addedCondition());
    return smart.rules.back();
}

void SmartPlaylistEditor::removeCondition(const std::string& ruleID) {
    std::erase_if(smart.rules, [&](const SmartRule& r) { return r.id == ruleID; });
}

SmartRule* SmartPlaylistEditor::condition(const std::string& ruleID) {
    const auto it = std::find_if(smart.rules.begin(), smart.rules.end(), [&](const SmartRule& r) { return r.id == ruleID; });
    return it == smart.rules.end() ? nullptr : &*it;
}

std::string SmartPlaylistEditor::storedName(const std::string& typed, const std::string& untitled) {
    const QString text = QString::fromStdString(typed);
    const bool blank = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    });
    return blank ? untitled : typed;
}

bool SmartPlaylistEditor::save(LibraryController& library) const {
    const std::string stored = storedName(name, L("playlist.untitled"));
    if (!target_.playlistID) {
        const PlaylistNode node(stored, PlaylistNode::Kind::smart, {}, smart, makeUUID());
        return library.mutate([&](LibraryStore& s) {
            if (target_.index) s.add(node, LibraryStore::NewItemPlace{target_.parent, *target_.index});
            else s.add(node, target_.parent);
        });
    }
    const std::string id = *target_.playlistID;
    return library.mutate([&](LibraryStore& s) {
        s.update(id, [&](PlaylistNode& n) {
            n.name = stored;
            n.smart = smart;
        });
    });
}

void SmartPlaylistEditor::setField(SmartRule& rule, SmartRule::Field field) {
    rule.field = field;
    const auto ops = SmartRule::available(SmartRule::kind(field));
    if (std::find(ops.begin(), ops.end(), rule.op) == ops.end() && !ops.empty()) rule.op = ops.front();
}

SmartValueEditor SmartPlaylistEditor::valueEditor(const SmartRule& rule) {
    using Kind = SmartValueEditor::Kind;
    const bool range = rule.op == SmartRule::Op::inRange;
    switch (SmartRule::kind(rule.field)) {
    case SmartRule::Kind::number: return {Kind::number, range, rule.field == SmartRule::Field::time};
    case SmartRule::Kind::date:
        if (rule.op == SmartRule::Op::inLast || rule.op == SmartRule::Op::notInLast) return {Kind::lastCount, false, false};
        return {Kind::date, range, false};
    case SmartRule::Kind::color: return {Kind::color, false, false};
    case SmartRule::Kind::tag: return {Kind::tag, false, false};
    case SmartRule::Kind::text: break;
    }
    return {Kind::text, false, false};
}

std::vector<SmartTagChoice> SmartPlaylistEditor::tags(const std::vector<MyTagCategory>& categories) {
    std::vector<SmartTagChoice> out;
    for (const auto& c : categories)
        for (const auto& t : c.tags) out.push_back({t.id, c.name + " / " + t.name});
    return out;
}

std::optional<int> SmartPlaylistEditor::colourChoice(double number) {
    if (!std::isfinite(number)) return std::nullopt;
    const double whole = std::trunc(number);
    if (whole < 0 || whole > 8) return std::nullopt;
    return int(whole);
}

std::optional<size_t> SmartPlaylistEditor::tagChoice(const std::vector<SmartTagChoice>& choices, const std::string& text) {
    for (size_t i = 0; i < choices.size(); ++i)
        if (choices[i].id == text) return i;
    return std::nullopt;
}

}  // namespace sorvane
