#pragma once
// The players' play histories on an exported medium taken back into the library: candidates traced
// to library tracks, those already imported left out, the rest added to the library's histories
// with raised play counts, and the medium told (a record of imported histories, or the histories
// deleted from its database). What was imported is remembered on both sides: the record on the
// medium, and the ledger beside the library, so a failure half-way never imports twice.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "library/device_export/device_exporter.h"
#include "library/store/library_store.h"

namespace sorvane {

struct DeviceHistoryImport {
    static constexpr const char* importHistoryKey = "importHistory";
    static constexpr bool importHistoryDefault = true;
    static constexpr const char* deleteWhenImportedKey = "DeleteHistoryWhenImported";
    static constexpr bool deleteWhenImportedDefault = true;
    static constexpr int64_t playCountLimit = 65535;
    static constexpr const char* recordPath = ".sorvane/ImportedHistory.xml";

    struct Candidate {
        uint32_t historyID = 0;
        std::vector<std::string> trackIDs;
        std::vector<uint32_t> deviceIDs, masterDBIDs, masterContentIDs;
        std::string hash() const;
        bool operator==(const Candidate&) const = default;
    };

    struct Record {
        struct Entry {
            uint32_t historyID = 0;
            std::string hash;
            bool operator==(const Entry&) const = default;
        };
        std::vector<Entry> library, plus;
        bool contains(const Candidate& c) const;
        bool add(const Candidate& c);
        bool remove(const Candidate& c);
        // Entries are written escaped; an entry whose hash is not 64 hex digits is dropped on reading.
        std::string xml() const;
        static std::optional<Record> fromXml(std::string_view bytes);
        bool operator==(const Record&) const = default;
    };

    // The library's own memory of imported histories: "id:hash" of each, beside the library file.
    struct Ledger {
        std::set<std::string> imported;
        static constexpr const char* fileName = "imported-device-histories.json";
        static Ledger load(const std::filesystem::path& folder);
        bool save(const std::filesystem::path& folder) const;
        static std::string key(const Candidate& c) { return std::to_string(c.historyID) + ":" + c.hash(); }
        bool operator==(const Ledger&) const = default;
    };

    struct Outcome {
        std::vector<std::string> histories;
        int64_t tracksAdded = 0;
        bool operator==(const Outcome&) const = default;
    };
    struct DeviceOutcome {
        int64_t deleted = 0, recorded = 0;
        std::optional<DeviceExporter::ExportError> refused;
        bool operator==(const DeviceOutcome&) const = default;
    };

    static std::vector<Candidate> candidates(const std::filesystem::path& root, const PathIndex& trackIDByPathKey,
                                             const std::set<std::string>& removed, uint32_t history);
    static std::optional<Record> record(const std::filesystem::path& root);
    static std::string cratelineRecordPath(const std::filesystem::path& root);
    struct Selection {
        std::vector<Candidate> take;
        int64_t skipped = 0;
    };
    static Selection toImport(const std::vector<Candidate>& candidates, const std::optional<Record>& record, bool force);
    // Asked before the library changes: whether the medium would refuse the finishing step.
    static std::optional<DeviceExporter::ExportError> preflight(const std::filesystem::path& root, bool deleteWhenImported);
    // `now` in seconds since 2001 (the library's dates). With a ledger, candidates it holds are left
    // out (unless forced) and the others are entered.
    static Outcome apply(const std::vector<Candidate>& candidates, LibraryStore& store, double now,
                         const TimeZone& zone, Ledger* ledger = nullptr, bool force = false);
    static DeviceOutcome finishOnDevice(const std::vector<Candidate>& candidates, const std::filesystem::path& root,
                                        bool force, bool deleteWhenImported, double unixDate);
    static int64_t firstNumber(const std::string& base, const std::vector<std::string>& names);
    static int64_t juceIntValue(const std::string& text);
};

}  // namespace sorvane
