#include "library/browse/library_protection.h"

#include "platform/defaults.h"

namespace sorvane {

using Refusal = LibraryProtection21BB::Refusal;

bool LibraryProtection21BB::isOn(const Defaults& d) {
    if (!d.object(key)) return defaultOn;
    return d.boolForKey(key);
}

std::optional<Refusal> LibraryProtection21BB::refusal(int64_t c) {
    switch (c) {
    case 8192:
    case 8193:
    case 8194:
    case 16399:
    case 20489: return Refusal::importTracks;
    case 16387:
    case 16395:
    case 16398:
    case 16404:
    case 16640:
    case 20484:
    case 20487:
    case 20490:
    case 20491:
    case 20492:
    case 20493:
    case 20494:
    case 45340:
    case 45374: return Refusal::editOrDelete;
    default: break;
    }
    if ((c >= 20480 && c <= 20483) || (c >= 45323 && c <= 45338) || (c >= 45344 && c <= 45351)) {
        return Refusal::editOrDelete;
    }
    return std::nullopt;
}

const std::array<LibraryProtection21BO::ListMenuItem, 20>& LibraryProtection21BO::allListMenuItems() {
    using I = ListMenuItem;
    static constexpr std::array<I, 20> items = {
        I::analyzeTrack,  I::reloadTag,          I::addToTagList,     I::removeFromCollection, I::removeFromTagList,
        I::resetPlayCount, I::showInFinder,      I::importToCollection, I::analyzeMissingData, I::analyzeKey,
        I::getInfoFromITunes, I::showProperty,   I::relocate,         I::removeFromList,       I::autoLoadHotCueOn,
        I::autoLoadHotCueOff, I::analysisLockOn, I::analysisLockOff,  I::loadToDeck1,          I::addToAutomix};
    return items;
}

std::optional<LibraryProtection21BO::ListMenuItem> LibraryProtection21BO::listMenuItem(int64_t raw) {
    for (auto i : allListMenuItems()) {
        if (int64_t(i) == raw) return i;
    }
    return std::nullopt;
}

const std::array<LibraryProtection21BO::TreeAction, 30>& LibraryProtection21BO::allTreeActions() {
    using T = TreeAction;
    static constexpr std::array<T, 30> actions = {
        T::startEditItem,   T::startEditItemAtPalette, T::endEditItem,     T::editSmartList,   T::addItem,
        T::deleteItem,      T::sortItem,               T::moveItem,        T::saveItemAsText,  T::saveItemAsM3U8,
        T::addTrackToList,  T::convertToPlaylist,      T::importHistory,   T::deleteHistory,   T::importAsPlaylist,
        T::importTrack,     T::importTrackToPlaylist,  T::addArtwork,      T::deleteArtwork,   T::updateCollection,
        T::importFolder,    T::importFolderToPlaylist, T::assignShortcut,  T::editCriteria,    T::copyList,
        T::showInSubPanel,  T::selectAsAutomixPlaylist, T::addItemAndAddTrackToList, T::loadToSamplerBank,
        T::analysisCuePersonalTrend};
    return actions;
}

std::optional<LibraryProtection21BO::TreeAction> LibraryProtection21BO::treeAction(int64_t raw) {
    for (auto a : allTreeActions()) {
        if (int64_t(a) == raw) return a;
    }
    return std::nullopt;
}

const std::set<int64_t>& LibraryProtection21BO::refusedListResults() {
    static const std::set<int64_t> s = {-197, -196, -139, -52, -45, -41, -37, -30, -29, -28, -27, -26, -23, -22,
                                        -20,  -19,  -18,  -17, -16, -15, -14, -9,  -7,  -6,  -5,  -4,  -3};
    return s;
}

const std::set<int64_t>& LibraryProtection21BO::treeMessagesRunWhileProtected() {
    static const std::set<int64_t> s = {2, 8, 9, 18, 28, 29, 30, 31, 36, 37, 42, 49, 52, 53, 54, 55, 65, 69, 70};
    return s;
}

LibraryProtection21BO::Outcome LibraryProtection21BO::listMenu(int64_t result, bool addsToPlaylist, bool on) {
    if (!on) return Outcome::runs();
    const Refusal r = result == -9 ? Refusal::importTracks : Refusal::editOrDelete;
    if (addsToPlaylist || refusedListResults().contains(result)) return Outcome::refused(r);
    return Outcome::runs();
}

LibraryProtection21BO::Outcome LibraryProtection21BO::outcome(Site site, bool on) {
    if (!on) return Outcome::runs();
    switch (site) {
    case Site::listItemDropped:
    case Site::listFilesDropped: return Outcome::refused(Refusal::importTracks);
    case Site::listDragSort:
    case Site::treeItemDrop:
    case Site::trackInfoEdit:
    case Site::relatedCriteria: return Outcome::ignored();
    default: return Outcome::refused(Refusal::editOrDelete);
    }
}

LibraryProtection21BO::Outcome LibraryProtection21BO::tree(TreeAction action, bool on) {
    if (!on || treeMessagesRunWhileProtected().contains(int64_t(action))) return Outcome::runs();
    return Outcome::refused(Refusal::editOrDelete);
}

const std::map<int64_t, LibraryProtection21BV::Site>& LibraryProtection21BV::deviceRootResults() {
    static const std::map<int64_t, Site> m = {
        {-112, Site::deviceAddToShortcut},    {-127, Site::deviceOther}, {-128, Site::deviceUpdateCollection},
        {-129, Site::deviceImportMySettings}, {-130, Site::deviceDeleteMySettings}, {-134, Site::deviceOther},
        {-149, Site::deviceOther},            {-150, Site::deviceOther}, {-151, Site::deviceOther},
        {-152, Site::deviceOther},            {-154, Site::deviceOther}};
    return m;
}

std::optional<Refusal> LibraryProtection21BV::refusal(Site site, bool on) {
    if (!on) return std::nullopt;
    using BO = LibraryProtection21BO;
    auto throughTree = [](BO::TreeAction a) -> std::optional<Refusal> {
        const auto o = BO::tree(a, true);
        if (o.kind == BO::Outcome::Kind::refused) return o.refusal;
        return std::nullopt;
    };
    auto throughList = [](int64_t result) -> std::optional<Refusal> {
        if (BO::refusedListResults().contains(result)) return Refusal::editOrDelete;
        return std::nullopt;
    };
    switch (site) {
    case Site::convertMemoryCues: return throughList(-153);
    case Site::sortHotCues: return throughList(-184);
    case Site::addToPalette:
    case Site::paletteMove: return Refusal::importTracks;
    case Site::deviceUpdateCollection: return throughTree(BO::TreeAction::updateCollection);
    case Site::deviceAddToShortcut: return throughTree(BO::TreeAction::assignShortcut);
    case Site::deviceOther: return std::nullopt;
    default: return Refusal::editOrDelete;
    }
}

}  // namespace sorvane
