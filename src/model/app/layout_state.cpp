#include "model/app/layout_state.h"

#include "platform/defaults.h"

namespace sorvane {

std::string_view rawValue(DeckLayout layout) {
    switch (layout) {
    case DeckLayout::twoHorizontal: return "twoHorizontal";
    case DeckLayout::twoVertical: return "twoVertical";
    case DeckLayout::fourHorizontal: return "fourHorizontal";
    case DeckLayout::fourVertical: return "fourVertical";
    case DeckLayout::browse: return "browse";
    }
    return "twoHorizontal";
}

std::optional<DeckLayout> deckLayoutFromRaw(std::string_view raw) {
    for (DeckLayout l : kDeckLayouts)
        if (rawValue(l) == raw) return l;
    return std::nullopt;
}

bool isHorizontal(DeckLayout layout) {
    return layout == DeckLayout::twoHorizontal || layout == DeckLayout::fourHorizontal;
}

std::string displayNameKey(DeckLayout layout) { return "layout." + std::string(rawValue(layout)); }

LayoutState::LayoutState(Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    // Unusable stored values fall back quietly; creation does not rewrite them.
    if (auto raw = defaults_.stringValue("deckLayout"))
        layout_ = deckLayoutFromRaw(*raw).value_or(DeckLayout::twoHorizontal);
    browseDeckCount_ = defaults_.integerForKey("browseDeckCount") == 4 ? 4 : 2;
    padsShown_ = defaults_.boolValue("padsAndPlatterShown").value_or(true);
}

void LayoutState::setLayout(DeckLayout layout) {
    layout_ = layout;
    emit changed();
    defaults_.set("deckLayout", std::string(rawValue(layout)));
    // The browse layout shows as many decks as the last two- or four-deck layout.
    if (layout == DeckLayout::browse) return;
    const int target = layout == DeckLayout::fourHorizontal || layout == DeckLayout::fourVertical ? 4 : 2;
    if (browseDeckCount_ != target) setBrowseDeckCount(target);
}

void LayoutState::setBrowseDeckCount(int count) {
    browseDeckCount_ = count;
    emit changed();
    defaults_.set("browseDeckCount", count);
}

void LayoutState::setPadsShown(bool shown) {
    padsShown_ = shown;
    emit changed();
    defaults_.set("padsAndPlatterShown", shown);
}

std::vector<int> LayoutState::shownDecks() const {
    switch (layout_) {
    case DeckLayout::fourHorizontal:
    case DeckLayout::fourVertical: return {1, 2, 3, 4};
    case DeckLayout::browse: return browseDeckCount_ == 4 ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{1, 2};
    default: return {1, 2};
    }
}

void LayoutState::toggleBrowse() {
    if (layout_ == DeckLayout::browse) {
        setLayout(beforeBrowse_);
    } else {
        beforeBrowse_ = layout_;
        setLayout(DeckLayout::browse);
    }
}

}  // namespace sorvane
