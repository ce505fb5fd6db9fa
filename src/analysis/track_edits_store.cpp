#include "analysis/track_edits_store.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "analysis/json_read.h"
#include "analysis/track_file_name.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace sorvane {

bool TrackEdits::isEmpty() const {
    return !grid && !phrases && !autoGainDB && !isLocked() && !intelligentCueApplied.value_or(false);
}

Json TrackEdits::toJson() const {
    Json j = Json::object();
    if (grid) j["grid"] = grid->toJson();
    if (phrases) j["phrases"] = Phrase::listToJson(*phrases);
    putOptional(j, "autoGainDB", autoGainDB);
    putOptional(j, "analysisLocked", analysisLocked);
    if (lockedKey) j["lockedKey"] = lockedKey->toJson();
    if (lockedGrid) j["lockedGrid"] = lockedGrid->toJson();
    if (lockedVocal) j["lockedVocal"] = VocalRegion::listToJson(*lockedVocal);
    if (lockedVocalLevels) j["lockedVocalLevels"] = lockedVocalLevels->toJson();
    putOptional(j, "intelligentCueApplied", intelligentCueApplied);
    putOptional(j, "savedAt", savedAt);
    return j;
}

Result<TrackEdits, JsonError> TrackEdits::fromJson(const Json& o) {
    using namespace jsonread;
    if (!o.is_object()) return fail(JsonError::wrongType);
    TrackEdits e;
    if (auto err = optionalMember(o, "grid", e.grid, [](const Json& v) { return GridState::fromJson(v); }))
        return fail(*err);
    if (auto err = optionalMember(o, "phrases", e.phrases, [](const Json& v) { return Phrase::listFromJson(v); }))
        return fail(*err);
    if (auto err = optionalDouble(o, "autoGainDB", e.autoGainDB)) return fail(*err);
    if (auto err = optionalBool(o, "analysisLocked", e.analysisLocked)) return fail(*err);
    if (auto err = optionalMember(o, "lockedKey", e.lockedKey, [](const Json& v) { return MusicalKey::fromJson(v); }))
        return fail(*err);
    if (auto err = optionalMember(o, "lockedGrid", e.lockedGrid, [](const Json& v) { return GridState::fromJson(v); }))
        return fail(*err);
    if (auto err = optionalMember(o, "lockedVocal", e.lockedVocal,
                                  [](const Json& v) { return VocalRegion::listFromJson(v); }))
        return fail(*err);
    if (auto err = optionalMember(o, "lockedVocalLevels", e.lockedVocalLevels,
                                  [](const Json& v) { return VocalLevels::fromJson(v); }))
        return fail(*err);
    if (auto err = optionalBool(o, "intelligentCueApplied", e.intelligentCueApplied)) return fail(*err);
    if (auto err = optionalDouble(o, "savedAt", e.savedAt)) return fail(*err);
    return e;
}

std::filesystem::path TrackEditStore::defaultDirectory() { return paths::trackEdits(); }

std::filesystem::path TrackEditStore::file(const std::filesystem::path& audioFile) const {
    return directory / trackFileName(audioFile);
}

TrackEdits TrackEditStore::load(const std::filesystem::path& audioFile) const {
    auto text = readFile(file(audioFile));
    if (!text) return {};
    auto json = parseJson(*text);
    if (!json) return {};
    auto edits = TrackEdits::fromJson(*json);
    if (!edits) return {};
    return std::move(*edits);
}

Status<StoreError> TrackEditStore::save(const TrackEdits& edits, const std::filesystem::path& audioFile) const {
    const auto target = file(audioFile);
    if (edits.isEmpty()) {
        if (::unlink(target.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
            const int err = errno;
            FileError e;
            e.kind = (err == EACCES || err == EPERM || err == EROFS) ? FileError::Kind::permission
                     : err == EISDIR                                 ? FileError::Kind::notRegular
                                                                     : FileError::Kind::io;
            e.path = target.string();
            e.message = std::strerror(err);
            return fail(StoreError::fromFile(std::move(e)));
        }
        return Ok{};
    }
    if (auto made = ensureDirectory(directory); !made) return fail(StoreError::fromFile(made.error()));
    TrackEdits stamped = edits;
    stamped.savedAt = nowReferenceSeconds();
    JsonWriteOptions options;
    options.pretty = true;
    auto text = writeJson(stamped.toJson(), options);
    if (!text) return fail(StoreError::fromEncoding(text.error()));
    if (auto written = writeFileAtomically(target, *text); !written) return fail(StoreError::fromFile(written.error()));
    return Ok{};
}

}  // namespace sorvane
