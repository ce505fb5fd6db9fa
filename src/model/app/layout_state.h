#pragma once
// How the performance screen arranges its decks: one of five deck layouts, how many decks the
// browse layout shows, and whether the pads and platter row shows in the horizontal layouts.
// Every setting is stored in the user defaults as it changes and read back at creation.
#include <QObject>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvane {

class Defaults;

enum class DeckLayout { twoHorizontal, twoVertical, fourHorizontal, fourVertical, browse };

inline constexpr std::array<DeckLayout, 5> kDeckLayouts{DeckLayout::twoHorizontal, DeckLayout::twoVertical,
                                                        DeckLayout::fourHorizontal, DeckLayout::fourVertical,
                                                        DeckLayout::browse};

// The stored form and identity: the case name.
std::string_view rawValue(DeckLayout layout);
std::optional<DeckLayout> deckLayoutFromRaw(std::string_view raw);
// Several controls work only in the two horizontal layouts.
bool isHorizontal(DeckLayout layout);
// The localisation key of the layout's display name ("layout." + raw value).
std::string displayNameKey(DeckLayout layout);

class LayoutState : public QObject {
    Q_OBJECT
public:
    explicit LayoutState(Defaults& defaults, QObject* parent = nullptr);

    DeckLayout layout() const { return layout_; }
    // Publishes, stores "deckLayout" and follows the browse deck count (also when unchanged).
    void setLayout(DeckLayout layout);
    int browseDeckCount() const { return browseDeckCount_; }
    void setBrowseDeckCount(int count);
    bool padsShown() const { return padsShown_; }
    void setPadsShown(bool shown);
    std::vector<int> shownDecks() const;
    // Between the browse layout and the one in force before it.
    void toggleBrowse();

signals:
    void changed();

private:
    Defaults& defaults_;
    DeckLayout beforeBrowse_ = DeckLayout::twoHorizontal;
    DeckLayout layout_ = DeckLayout::twoHorizontal;
    int browseDeckCount_ = 2;
    bool padsShown_ = true;
};

}  // namespace sorvane
