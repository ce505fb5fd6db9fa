// My tags: attaching, deleting, renaming, moving, and writing their names into comments.
#include <algorithm>

#include "library/store/library_store.h"
#include "library/store/my_tag_comments.h"

namespace sorvane {

void LibraryStore::setMyTag(const std::string& tagID, const std::vector<std::string>& trackIDs, bool attached) {
    for (const auto& id : trackIDs) {
        const auto t = tracks.find(id);
        if (t == tracks.end()) continue;
        auto& tags = t->second.myTags;
        if (attached) {
            if (std::find(tags.begin(), tags.end(), tagID) == tags.end()) tags.push_back(tagID);
        } else {
            std::erase(tags, tagID);
        }
    }
}

void LibraryStore::setMyTag(const std::string& tagID, const std::vector<std::string>& trackIDs, bool attached,
                            bool writeToComments) {
    setMyTag(tagID, trackIDs, attached);
    if (writeToComments) writeMyTagsToComments(trackIDs);
}

void LibraryStore::deleteMyTag(const std::string& tagID) {
    for (auto& c : myTagCategories) std::erase_if(c.tags, [&](const MyTag& t) { return t.id == tagID; });
    for (auto& [id, t] : tracks) std::erase(t.myTags, tagID);
}

void LibraryStore::deleteMyTag(const std::string& tagID, const std::vector<std::string>& selected,
                               bool writeToComments) {
    deleteMyTag(tagID);
    if (writeToComments) writeMyTagsToComments(selected);
}

void LibraryStore::renameMyTag(const std::string& tagID, const std::string& name,
                               const std::vector<std::string>& selected, bool writeToComments) {
    for (auto& c : myTagCategories) {
        for (auto& t : c.tags) {
            if (t.id == tagID) t.name = name;
        }
    }
    if (writeToComments) writeMyTagsToComments(selected);
}

std::optional<std::string> LibraryStore::myTagName(const std::string& tagID) const {
    for (const auto& c : myTagCategories) {
        for (const auto& t : c.tags) {
            if (t.id == tagID) return t.name;
        }
    }
    return std::nullopt;
}

namespace {

// Stores a new comment when it differs from the old one (absent counts as empty); an empty
// comment is stored as no override. True when it changed.
bool storeComment(TrackEdit& edit, std::string comment) {
    const std::string old = edit.comment.value_or(std::string());
    if (comment == old) return false;
    if (comment.empty()) edit.comment.reset();
    else edit.comment = std::move(comment);
    return true;
}

}  // namespace

void LibraryStore::writeMyTagsToComments(const std::vector<std::string>& trackIDs) {
    for (const auto& id : trackIDs) {
        const auto t = tracks.find(id);
        if (t == tracks.end()) continue;
        std::vector<std::string> names;
        for (const auto& tag : t->second.myTags) {
            if (auto n = myTagName(tag)) names.push_back(std::move(*n));
        }
        auto& edit = t->second.edit;
        storeComment(edit, MyTagComments::comment(edit.comment.value_or(std::string()), names));
    }
}

std::vector<std::string> LibraryStore::writeOrEraseMyTagComments(bool write) {
    std::vector<const MyTag*> flat;
    for (const auto& c : myTagCategories) {
        for (const auto& t : c.tags) flat.push_back(&t);
    }
    std::vector<std::string> changed;
    for (auto& [id, track] : tracks) {
        if (track.myTags.empty() || !track.inCollection || track.removed) continue;
        const std::string old = track.edit.comment.value_or(std::string());
        const std::string base = MyTagComments::base(old);
        std::string next = base;
        if (write && MyTagComments::scalarCount(base) <= 248) {
            std::vector<std::string> names;
            for (const MyTag* tag : flat) {
                if (std::find(track.myTags.begin(), track.myTags.end(), tag->id) != track.myTags.end())
                    names.push_back(tag->name);
            }
            next = MyTagComments::comment(base, names);
        }
        if (storeComment(track.edit, std::move(next))) changed.push_back(id);
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

MyTagDrop::Below MyTagDrop::below(const std::optional<std::string>& tag, const MyTagCategory& category,
                                  bool upperHalf) {
    if (!tag) return Below::category(category.id);
    if (!upperHalf) return Below::tag(*tag);
    const auto it = std::find_if(category.tags.begin(), category.tags.end(),
                                 [&](const MyTag& t) { return t.id == *tag; });
    if (it == category.tags.end()) return Below::tag(*tag);
    if (it == category.tags.begin()) return Below::category(category.id);
    return Below::tag(std::prev(it)->id);
}

bool LibraryStore::moveMyTag(const std::string& tagID, const MyTagDrop::Below& below) {
    // The source: the first category holding the tag.
    size_t source = 0, i = 0;
    bool found = false;
    for (size_t c = 0; c < myTagCategories.size() && !found; ++c) {
        const auto& tags = myTagCategories[c].tags;
        for (size_t k = 0; k < tags.size(); ++k) {
            if (tags[k].id == tagID) {
                source = c;
                i = k;
                found = true;
                break;
            }
        }
    }
    if (!found) return false;

    size_t target = 0, at = 0;
    if (below.kind == MyTagDrop::Below::Kind::tag) {
        bool hit = false;
        size_t l = 0;
        for (size_t c = 0; c < myTagCategories.size() && !hit; ++c) {
            const auto& tags = myTagCategories[c].tags;
            for (size_t k = 0; k < tags.size(); ++k) {
                if (tags[k].id == below.id) {
                    target = c;
                    l = k;
                    hit = true;
                    break;
                }
            }
        }
        if (!hit) return false;
        if (target == source) {
            if (i == l || i == l + 1) return false;
            at = i > l ? l + 1 : l;
        } else {
            at = l + 1;
        }
    } else {
        const auto it = std::find_if(myTagCategories.begin(), myTagCategories.end(),
                                     [&](const MyTagCategory& c) { return c.id == below.id; });
        if (it == myTagCategories.end()) return false;
        target = size_t(it - myTagCategories.begin());
        at = 0;
        if (target == source && i == 0) return false;
    }

    const MyTag moving = myTagCategories[source].tags[i];
    if (target != source) {
        const auto& tags = myTagCategories[target].tags;
        if (int64_t(tags.size()) >= MyTagDrop::columnLimit) return false;
        for (const auto& t : tags) {
            if (t.id != moving.id && t.name == moving.name) return false;
        }
    }
    auto& from = myTagCategories[source].tags;
    from.erase(from.begin() + std::ptrdiff_t(i));
    auto& to = myTagCategories[target].tags;
    at = std::min(at, to.size());
    to.insert(to.begin() + std::ptrdiff_t(at), moving);
    return true;
}

}  // namespace sorvane
