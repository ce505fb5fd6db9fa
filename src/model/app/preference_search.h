#pragma once
// The categories of the settings window and the search over its sections: which categories a
// mode offers, and which sections the user's words find, by the texts the user sees.
#include <functional>
#include <string>
#include <vector>

#include "model/app/app_mode.h"

namespace sorvane {

enum class PreferenceCategory { cloud, view, audio, analysis, controller, keyboard, dvs, advanced, extensions, djSystem };

namespace PreferenceCategories {
// Every category in table order.
const std::vector<PreferenceCategory>& all();
// "pref.cat." and the case name: the category's localisation key and its tab tag.
std::string key(PreferenceCategory c);
// The category of a key; none for a key that names no category.
bool fromKey(const std::string& key, PreferenceCategory& out);
// Whether a mode offers the category (cloud, view, audio and analysis are always offered).
bool listed(PreferenceCategory c, AppMode mode);
// The categories a mode offers, in table order.
std::vector<PreferenceCategory> shown(AppMode mode);
}  // namespace PreferenceCategories

namespace PreferenceSearch {
struct Entry {
    std::string id;  // unique; also the result row's identity
    PreferenceCategory category;
    std::vector<std::string> keywords;  // localisation keys
    bool operator==(const Entry&) const = default;
};
// The searchable sections and pages, in result order.
const std::vector<Entry>& entries();
// Any character counts, spaces too.
inline bool isSearching(const std::string& text) { return !text.empty(); }
// Words at spaces; blank pieces and repeats (ignoring case) dropped, first appearance kept.
std::vector<std::string> words(const std::string& text);
// At least one word inside at least one keyword (case and accents ignored).
bool matches(const std::vector<std::string>& keywords, const std::vector<std::string>& words);
// The entries of categories the mode offers whose translated keywords match the words, in
// table order; nothing without words.
std::vector<Entry> results(const std::vector<Entry>& entries, const std::string& text, AppMode mode,
                           const std::function<std::string(const std::string&)>& translate);
}  // namespace PreferenceSearch

}  // namespace sorvane
