#include "library/interchange/collection_import.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include <unicode/ucol.h>

#include "library/store/json_cursor.h"
#include "platform/unicode.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool isHiddenName(const fs::path& p) {
    const std::string name = p.filename().string();
    return !name.empty() && name.front() == '.';
}

}  // namespace

// Finder-like order: numeric digit runs, case ignored; a missing collator falls back to bytes.
FinderOrder::FinderOrder() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open("", &status);
    if (U_FAILURE(status)) {
        if (c != nullptr) ucol_close(c);
        return;
    }
    ucol_setStrength(c, UCOL_SECONDARY);
    ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    collator_ = c;
}

FinderOrder::~FinderOrder() {
    if (collator_ != nullptr) ucol_close(static_cast<UCollator*>(collator_));
}

std::string FinderOrder::key(const std::string& text) const {
    if (collator_ == nullptr) return text;
    auto* collator = static_cast<UCollator*>(collator_);
    const std::u16string u = toUTF16(text);
    std::string k(u.size() * 4 + 16, '\0');
    int32_t n = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                                reinterpret_cast<uint8_t*>(k.data()), int32_t(k.size()));
    if (n > int32_t(k.size())) {
        k.resize(size_t(n));
        n = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(u.data()), int32_t(u.size()),
                            reinterpret_cast<uint8_t*>(k.data()), int32_t(k.size()));
    }
    k.resize(n > 0 ? size_t(n) : 0);
    return k;
}

bool CollectionImport::isAudio(const fs::path& file) {
    const std::string ext = lowerExtension(file);
    return std::find(audioExtensions.begin(), audioExtensions.end(), ext) != audioExtensions.end();
}

std::vector<fs::path> CollectionImport::files(const std::vector<fs::path>& places) {
    std::vector<fs::path> found;
    for (const auto& place : places) {
        std::error_code ec;
        const auto st = fs::status(place, ec);
        if (ec || !fs::exists(st)) continue;
        if (fs::is_directory(st)) {
            fs::recursive_directory_iterator it(place, fs::directory_options::skip_permission_denied, ec);
            if (ec) continue;
            for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
                if (ec) break;
                const fs::path& p = it->path();
                if (isHiddenName(p)) {
                    // Hidden files and folders are passed over, with everything inside them.
                    if (it->is_directory(ec) && !it->is_symlink(ec)) it.disable_recursion_pending();
                    continue;
                }
                std::error_code sec;
                const auto lst = it->symlink_status(sec);
                if (sec || !fs::is_regular_file(lst)) continue;
                if (!isAudio(p)) continue;
                found.push_back(p);
            }
        } else if (fs::is_regular_file(st) && isAudio(place)) {
            // A FIFO or device named like audio never reaches the decoder.
            found.push_back(place);
        }
    }
    // Each file once, in the form first met.
    std::vector<fs::path> unique;
    std::unordered_set<std::string> keys;
    for (auto& p : found) {
        if (!isValidUTF8(p.string())) continue;
        if (keys.insert(LibraryStore::pathKey(p)).second) unique.push_back(std::move(p));
    }
    const FinderOrder order;
    std::vector<std::pair<std::string, fs::path>> keyed;
    keyed.reserve(unique.size());
    for (auto& p : unique) keyed.emplace_back(order.key(p.string()), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<fs::path> out;
    out.reserve(keyed.size());
    for (auto& [k, p] : keyed) out.push_back(std::move(p));
    return out;
}

CollectionImport::Outcome CollectionImport::add(const std::vector<fs::path>& files, LibraryStore& store,
                                                double added) {
    Outcome outcome;
    PathIndex index = store.pathIndex();
    for (const auto& f : files) {
        const auto hit = index.find(LibraryStore::pathKey(f));
        if (hit != index.end()) {
            const auto t = store.tracks.find(hit->second);
            if (t != store.tracks.end() && t->second.inCollection && !t->second.removed) {
                ++outcome.already;
                continue;
            }
        }
        store.ensureTrack(f, index, added, true);
        outcome.added.push_back(f);
    }
    return outcome;
}

}  // namespace sorvane
