#include "library/device_export/device_history_import.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "library/device_export/device_pdb.h"
#include "platform/atomic_file.h"
#include "platform/hashing.h"
#include "platform/json.h"
#include "platform/unicode.h"
#include "platform/xml_reader.h"

namespace sorvane {

namespace fs = std::filesystem;

namespace {

std::span<const uint8_t> importView(const std::string& bytes) {
    return std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string importEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

class RecordHandler : public XmlHandler {
public:
    int depth = 0;
    bool rootOK = false, sawLibrary = false, sawPlus = false;
    int section = 0;  // 1 library, 2 plus, while inside the first of each
    bool inEntry = false, inContents = false, contentsTaken = false;
    DeviceHistoryImport::Record record;
    DeviceHistoryImport::Record::Entry entry;
    std::string contents;

    void start(std::string_view name, const XmlAttributes& attributes) override {
        ++depth;
        if (depth == 1) rootOK = name == "IMPORTED-HISTORY";
        else if (depth == 2 && rootOK) {
            if (name == "DEVICE-LIBRARY" && !sawLibrary) section = 1, sawLibrary = true;
            else if (name == "DEVICE-LIBRARY-PLUS" && !sawPlus) section = 2, sawPlus = true;
            else section = 0;
        } else if (depth == 3 && section) {
            inEntry = true;
            contentsTaken = false;
            entry = {};
            if (const auto* id = attributes.find("id")) entry.historyID = idValue(std::string(*id));
        } else if (depth == 4 && inEntry && name == "CONTENTS" && !contentsTaken) {
            inContents = true;
            contents.clear();
        }
    }
    void end(std::string_view) override {
        if (depth == 4 && inContents) {
            inContents = false;
            contentsTaken = true;
            entry.hash = contents;
        } else if (depth == 3 && inEntry) {
            inEntry = false;
            if (DeviceExporter::isHexDigest(entry.hash)) (section == 1 ? record.library : record.plus).push_back(entry);
        } else if (depth == 2) {
            section = 0;
        }
        --depth;
    }
    void text(std::string_view t) override {
        if (inContents) contents += t;
    }
    // A decimal signed integer with an optional sign, its low 32 bits; anything else is 0.
    static uint32_t idValue(const std::string& text) {
        size_t i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == text.size()) return 0;
        uint64_t v = 0;
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return 0;
            v = v * 10 + uint64_t(text[i] - '0');
        }
        return uint32_t(negative ? uint64_t(0) - v : v);
    }
};

void importRaise(int64_t& playCount, int64_t by) {
    if (playCount <= DeviceHistoryImport::playCountLimit - 1)
        playCount = std::min<int64_t>(playCount + by, DeviceHistoryImport::playCountLimit);
}

}  // namespace

std::string DeviceHistoryImport::Candidate::hash() const {
    std::string text;
    char buffer[24];
    for (size_t i = 0; i < masterDBIDs.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%08x%08x", unsigned(masterDBIDs[i]),
                      unsigned(i < masterContentIDs.size() ? masterContentIDs[i] : 0));
        text += buffer;
    }
    return sha256Hex(text);
}

bool DeviceHistoryImport::Record::contains(const Candidate& c) const {
    const auto h = c.hash();
    return std::any_of(library.begin(), library.end(), [&](const Entry& e) { return e.historyID == c.historyID && e.hash == h; });
}

bool DeviceHistoryImport::Record::add(const Candidate& c) {
    if (contains(c)) return false;
    library.push_back({c.historyID, c.hash()});
    return true;
}

bool DeviceHistoryImport::Record::remove(const Candidate& c) {
    const auto h = c.hash();
    return std::erase_if(library, [&](const Entry& e) { return e.historyID == c.historyID && e.hash == h; }) > 0;
}

std::string DeviceHistoryImport::Record::xml() const {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<IMPORTED-HISTORY>\n";
    auto section = [&](const char* name, const std::vector<Entry>& entries) {
        if (entries.empty()) {
            out += std::string("  <") + name + "/>\n";
            return;
        }
        out += std::string("  <") + name + ">\n";
        for (const auto& e : entries)
            out += "    <HISTORY id=\"" + std::to_string(e.historyID) + "\">\n      <CONTENTS>" + importEscape(e.hash) +
                   "</CONTENTS>\n    </HISTORY>\n";
        out += std::string("  </") + name + ">\n";
    };
    section("DEVICE-LIBRARY", library);
    section("DEVICE-LIBRARY-PLUS", plus);
    out += "</IMPORTED-HISTORY>\n";
    return out;
}

std::optional<DeviceHistoryImport::Record> DeviceHistoryImport::Record::fromXml(std::string_view bytes) {
    RecordHandler handler;
    if (!XmlReader::parse(bytes, handler) || !handler.rootOK) return std::nullopt;
    return handler.record;
}

DeviceHistoryImport::Ledger DeviceHistoryImport::Ledger::load(const fs::path& folder) {
    Ledger ledger;
    const auto text = readFile(folder / fileName);
    if (!text) return ledger;
    const auto json = parseJson(*text);
    if (!json || !json->is_object()) return ledger;
    if (auto it = json->find("imported"); it != json->end() && it->is_array())
        for (const auto& v : *it)
            if (v.is_string()) ledger.imported.insert(v.get<std::string>());
    return ledger;
}

bool DeviceHistoryImport::Ledger::save(const fs::path& folder) const {
    Json list = Json::array();
    for (const auto& k : imported) list.push_back(k);
    const auto text = writeJson(Json{{"imported", list}});
    if (!text || !ensureDirectory(folder)) return false;
    return bool(writeFileAtomically(folder / fileName, *text));
}

std::vector<DeviceHistoryImport::Candidate> DeviceHistoryImport::candidates(const fs::path& root,
                                                                            const PathIndex& trackIDByPathKey,
                                                                            const std::set<std::string>& removed,
                                                                            uint32_t history) {
    const auto pdb = readFile(root / DeviceExporter::databasePath);
    if (!pdb) return {};
    const auto view = importView(*pdb);
    std::map<uint32_t, DevicePDB::ContentRow> rows;
    for (auto& row : DevicePDB::contentRows(view)) rows.try_emplace(row.id, row);
    std::map<uint32_t, std::string> keyOfDeviceID;
    if (const auto read = DeviceExporter::readManifest(root); read.manifest)
        for (const auto& [key, t] : read.manifest->tracks) keyOfDeviceID.try_emplace(t.track.id, key);
    struct Match {
        std::string trackID;
        uint32_t masterDB, masterContent;
    };
    std::map<uint32_t, Match> matches;
    for (const auto& [id, row] : rows) {
        if (row.masterDBID != DevicePDB::sorvaneMasterDBID) continue;
        if (row.masterContentID == 0 || row.masterContentID != DevicePDB::fnv32(row.folderPath)) continue;
        const auto key = keyOfDeviceID.find(id);
        if (key == keyOfDeviceID.end()) continue;
        const auto track = trackIDByPathKey.find(key->second);
        if (track == trackIDByPathKey.end() || removed.contains(track->second)) continue;
        matches[id] = {track->second, row.masterDBID, row.masterContentID};
    }
    std::vector<Candidate> out;
    for (const auto& list : DevicePDB::historyRows(view)) {
        if (history != 0 && list.id != history) continue;
        Candidate c;
        c.historyID = list.id;
        for (uint32_t id : DevicePDB::historyTrackIDs(view, list.id)) {
            const auto m = matches.find(id);
            if (m == matches.end()) continue;
            c.trackIDs.push_back(m->second.trackID);
            c.deviceIDs.push_back(id);
            c.masterDBIDs.push_back(m->second.masterDB);
            c.masterContentIDs.push_back(m->second.masterContent);
        }
        if (!c.trackIDs.empty()) out.push_back(std::move(c));
    }
    return out;
}

std::string DeviceHistoryImport::cratelineRecordPath(const fs::path& root) {
    const std::string folder =
        DeviceExporter::fileSystemTypeName(root).find("hfs") != std::string::npos ? ".HALVORN" : "HALVORN";
    return folder + "/crateline/ImportedHistory.xml";
}

std::optional<DeviceHistoryImport::Record> DeviceHistoryImport::record(const fs::path& root) {
    if (const auto bytes = readFile(root / recordPath)) return Record::fromXml(*bytes);
    std::error_code ec;
    if (fs::exists(root / DeviceExporter::manifestPath, ec)) return std::nullopt;
    const auto other = readFile(root / cratelineRecordPath(root));
    if (!other) return std::nullopt;
    return Record::fromXml(*other);
}

DeviceHistoryImport::Selection DeviceHistoryImport::toImport(const std::vector<Candidate>& candidates,
                                                             const std::optional<Record>& record, bool force) {
    if (force || !record) return {candidates, 0};
    Selection s;
    for (const auto& c : candidates) {
        if (record->contains(c)) ++s.skipped;
        else s.take.push_back(c);
    }
    return s;
}

std::optional<DeviceExporter::ExportError> DeviceHistoryImport::preflight(const fs::path& root, bool deleteWhenImported) {
    using Kind = DeviceExporter::ExportError::Kind;
    const auto read = DeviceExporter::readManifest(root);
    if (read.state == DeviceExporter::ManifestState::newer) return DeviceExporter::ExportError::of(Kind::newerManifest);
    if (!read.manifest) return DeviceExporter::ExportError::of(Kind::foreignLibrary);
    if (auto refused = DeviceExporter::refusal(root, read.manifest)) return refused;
    if (deleteWhenImported) {
        std::error_code ec;
        const fs::path pdb = root / DeviceExporter::databasePath;
        if (fs::exists(fs::symlink_status(pdb, ec)) && !readFile(pdb))
            return DeviceExporter::ExportError::of(Kind::unwritable, pdb.string());
    }
    return std::nullopt;
}

int64_t DeviceHistoryImport::juceIntValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (text[i] - '0'), 2147483647);
    return negative ? -v : v;
}

int64_t DeviceHistoryImport::firstNumber(const std::string& base, const std::vector<std::string>& names) {
    int64_t best = 0;
    bool any = false;
    const auto baseScalars = toUTF16(base).size();  // the prefixes compared are ASCII-led; UTF-16 length suffices
    for (const auto& name : names) {
        if (!name.starts_with(base)) continue;
        any = true;
        const std::string rest = name.substr(base.size());
        (void)baseScalars;
        const auto open = rest.find('(');
        int64_t value;
        if (open == std::string::npos || open + 1 == rest.size()) value = 1;
        else value = juceIntValue(rest.substr(open + 1)) + 1;
        best = std::max(best, value);
    }
    return any ? best : 0;
}

DeviceHistoryImport::Outcome DeviceHistoryImport::apply(const std::vector<Candidate>& candidates, LibraryStore& store,
                                                        double now, const TimeZone& zone, Ledger* ledger, bool force) {
    Outcome outcome;
    std::vector<const Candidate*> taken;
    for (const auto& c : candidates)
        if (!ledger || force || !ledger->imported.contains(Ledger::key(c))) taken.push_back(&c);
    if (taken.empty()) return outcome;
    const std::string day = History::dayString(now, zone);
    std::vector<std::string> names;
    for (const auto& h : store.histories) names.push_back(h.name());
    int64_t n = firstNumber("HISTORY " + day, names);
    for (const Candidate* c : taken) {
        const std::string name = n < 1 ? day : day + " (" + std::to_string(n) + ")";
        History h{name, {}};
        for (const auto& id : c->trackIDs) h.entries.push_back({id, now});
        store.histories.push_back(std::move(h));
        outcome.histories.push_back(name);
        outcome.tracksAdded += int64_t(c->trackIDs.size());
        ++n;
        std::map<std::string, int64_t> counts;
        for (const auto& id : c->trackIDs) ++counts[id];
        for (const auto& [id, count] : counts)
            if (auto it = store.tracks.find(id); it != store.tracks.end()) importRaise(it->second.playCount, count);
        if (ledger) ledger->imported.insert(Ledger::key(*c));
    }
    return outcome;
}

DeviceHistoryImport::DeviceOutcome DeviceHistoryImport::finishOnDevice(const std::vector<Candidate>& candidates,
                                                                       const fs::path& root, bool force,
                                                                       bool deleteWhenImported, double unixDate) {
    using Kind = DeviceExporter::ExportError::Kind;
    DeviceOutcome outcome;
    if (candidates.empty()) return outcome;
    DeviceExporter::MediumLock lock(root);
    const auto read = DeviceExporter::readManifest(root);
    if (read.state == DeviceExporter::ManifestState::newer) {
        outcome.refused = DeviceExporter::ExportError::of(Kind::newerManifest);
        return outcome;
    }
    if (!read.manifest) {
        outcome.refused = DeviceExporter::ExportError::of(Kind::foreignLibrary);
        return outcome;
    }
    if (auto refused = DeviceExporter::refusal(root, read.manifest)) {
        outcome.refused = refused;
        return outcome;
    }
    DeviceExporter::Manifest manifest = *read.manifest;
    Record rec = record(root).value_or(Record{});
    const fs::path recordFile = root / recordPath;
    auto writeRecord = [&]() {
        const auto text = rec.xml();
        return bool(DeviceExporter::replace(recordFile, importView(text)));
    };
    if (!deleteWhenImported) {
        for (const auto& c : candidates)
            if (rec.add(c)) ++outcome.recorded;
        if (outcome.recorded == 0) return outcome;
        if (!writeRecord()) outcome.refused = DeviceExporter::ExportError::of(Kind::unwritable, recordFile.string());
        DeviceExporter::syncMedium(root);
        return outcome;
    }
    // An old database that cannot be read would lose every other history: refused.
    const fs::path pdbPath = root / DeviceExporter::databasePath;
    std::error_code ec;
    std::string old;
    if (fs::exists(fs::symlink_status(pdbPath, ec))) {
        auto bytes = readFile(pdbPath);
        if (!bytes) {
            outcome.refused = DeviceExporter::ExportError::of(Kind::unwritable, pdbPath.string());
            return outcome;
        }
        old = std::move(*bytes);
    }
    std::set<uint32_t> histories;
    std::map<uint32_t, int64_t> counts;
    for (const auto& c : candidates) {
        histories.insert(c.historyID);
        for (uint32_t id : c.deviceIDs) ++counts[id];
    }
    for (auto& [key, t] : manifest.tracks)
        if (auto it = counts.find(t.track.id); it != counts.end()) importRaise(t.track.playCount, it->second);
    if (auto w = DeviceExporter::writeManifest(root, manifest); !w) {
        outcome.refused = w.error();
        return outcome;
    }
    const auto view = importView(old);
    DeviceHistory history = DevicePDB::history(view);
    std::erase_if(history.playlists, [&](const std::vector<uint8_t>& row) {
        const auto id = DevicePDB::intColumn(row, 0, DevicePDB::historyList(), 0);
        return id && histories.contains(*id);
    });
    std::erase_if(history.entries, [&](const std::vector<uint8_t>& row) {
        const auto id = DevicePDB::intColumn(row, 0, DevicePDB::songHistory(), 0);
        return id && histories.contains(*id);
    });
    std::string exportDate = DeviceExporter::dayString(unixDate);
    if (auto kept = DevicePDB::propertyDate(view); kept && !kept->empty()) exportDate = *kept;
    const auto report = DevicePDB::build(DeviceExporter::library(manifest, exportDate), history);
    if (!DeviceExporter::replace(pdbPath, report.data)) {
        outcome.refused = DeviceExporter::ExportError::of(Kind::unwritable, pdbPath.string());
        return outcome;
    }
    outcome.deleted = int64_t(candidates.size());
    if (force) {
        bool changed = false;
        for (const auto& c : candidates) changed = rec.remove(c) || changed;
        if (changed && !writeRecord()) outcome.refused = DeviceExporter::ExportError::of(Kind::unwritable, recordFile.string());
    }
    DeviceExporter::syncMedium(root);
    return outcome;
}

}  // namespace sorvane
