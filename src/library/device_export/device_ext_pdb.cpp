// The tag database "exportExt.pdb": MyTag columns and tags, which tracks carry them, and the
// property row naming its writer. Same page machinery as the player database.
#include "library/device_export/device_pdb.h"

namespace sorvane {

namespace {
using CT = DevicePDB::ColumnType;
using ExtValue = DevicePDB::Value;
}  // namespace

const DevicePDB::Schema& DevicePDB::exMyTag() {
    static const Schema s(52, {CT::b4, CT::b4, CT::b1, CT::b1, CT::b2, CT::b4, CT::b4, CT::b4, CT::text, CT::text, CT::text});
    return s;
}
const DevicePDB::Schema& DevicePDB::exSongMyTag() {
    static const Schema s(53, {CT::b4, CT::b4, CT::b4, CT::text});
    return s;
}
const DevicePDB::Schema& DevicePDB::exDBPropertyOption() {
    static const Schema s(56, {CT::b4, CT::b4, CT::b4, CT::b4, CT::b4, CT::b4, CT::text, CT::text, CT::text, CT::text,
                               CT::text, CT::text});
    return s;
}

DevicePDB::Bytes DevicePDB::buildExt(const std::vector<ExtMyTag>& myTags, const std::vector<TagTrack>& trackTags,
                                     uint32_t masterDBID) {
    std::vector<Table> tables(extTableCount);
    for (uint32_t i = 0; i < extTableCount; ++i) tables[i].type = i;
    const std::string empty;
    std::vector<Value> property = {Value(masterDBID)};
    for (int i = 1; i <= 5; ++i) property.emplace_back(uint32_t(0));
    for (int i = 6; i <= 11; ++i) property.emplace_back(empty);
    tables[extPropertyType].rows.push_back(form(exDBPropertyOption(), property));
    for (const auto& t : myTags)
        tables[extMyTagType].rows.push_back(form(exMyTag(), {Value(t.id), Value(t.seq), Value(uint32_t(t.isColumn ? 1 : 0)),
                                                             Value(uint32_t(0)), Value(uint32_t(0)), Value(t.parentID),
                                                             Value(uint32_t(0)), Value(uint32_t(0)), Value(empty),
                                                             Value(shortened(t.name, maxNameBytes)), Value(empty)}));
    for (const auto& [tag, track] : trackTags)
        tables[extSongMyTagType].rows.push_back(form(exSongMyTag(), {Value(tag), Value(track), Value(uint32_t(0)), Value(empty)}));
    int64_t dropped = 0;
    return layout(tables, dropped);
}

std::vector<DevicePDB::ExtMyTag> DevicePDB::extMyTags(View file) {
    std::vector<ExtMyTag> out;
    const Schema& s = exMyTag();
    for (int64_t row : rowOffsets(file, extMyTagType)) {
        const auto id = intColumn(file, row, s, 0);
        if (!id) continue;
        ExtMyTag t;
        t.id = *id;
        t.seq = intColumn(file, row, s, 1).value_or(0);
        t.isColumn = intColumn(file, row, s, 2) == 1u;
        t.parentID = intColumn(file, row, s, 5).value_or(0);
        t.name = textColumn(file, row, s, 9).value_or(std::string());
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<DevicePDB::TagTrack> DevicePDB::extSongMyTags(View file) {
    std::vector<TagTrack> out;
    for (int64_t row : rowOffsets(file, extSongMyTagType)) {
        const auto tag = intColumn(file, row, exSongMyTag(), 0);
        const auto track = intColumn(file, row, exSongMyTag(), 1);
        if (tag && track) out.emplace_back(*tag, *track);
    }
    return out;
}

std::optional<uint32_t> DevicePDB::extMyTagMasterDBID(View file) {
    const auto rows = rowOffsets(file, extPropertyType);
    if (rows.empty()) return std::nullopt;
    return intColumn(file, rows.front(), exDBPropertyOption(), 0);
}

}  // namespace sorvane
