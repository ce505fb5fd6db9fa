#include "analysis/vocal.h"

#include <algorithm>
#include <cmath>

#include "analysis/json_read.h"

namespace sorvane {

namespace {

template <class J>
J regionToJson(const VocalRegion& r) {
    J j = J::object();
    j["start"] = r.start;
    j["end"] = r.end;
    return j;
}

template <class J>
J regionsToJson(const std::vector<VocalRegion>& regions) {
    J j = J::array();
    for (const auto& r : regions) j.push_back(regionToJson<J>(r));
    return j;
}

}  // namespace

Json VocalRegion::toJson() const { return regionToJson<Json>(*this); }
OrderedJson VocalRegion::toOrderedJson() const { return regionToJson<OrderedJson>(*this); }
Json VocalRegion::listToJson(const std::vector<VocalRegion>& regions) { return regionsToJson<Json>(regions); }
OrderedJson VocalRegion::listToOrderedJson(const std::vector<VocalRegion>& regions) {
    return regionsToJson<OrderedJson>(regions);
}

Result<VocalRegion, JsonError> VocalRegion::fromJson(const Json& object) {
    using namespace jsonread;
    if (!object.is_object()) return fail(JsonError::wrongType);
    VocalRegion r;
    if (auto e = requireDouble(object, "start", r.start)) return fail(*e);
    if (auto e = requireDouble(object, "end", r.end)) return fail(*e);
    return r;
}

Result<std::vector<VocalRegion>, JsonError> VocalRegion::listFromJson(const Json& array) {
    if (!array.is_array()) return fail(JsonError::wrongType);
    std::vector<VocalRegion> out;
    out.reserve(array.size());
    for (const auto& element : array) {
        auto r = fromJson(element);
        if (!r) return fail(r.error());
        out.push_back(*r);
    }
    return out;
}

VocalLevels::VocalLevels(std::vector<uint8_t> levels_, double start_)
    : levels(std::move(levels_)), start(std::isfinite(start_) ? start_ : 0.0) {
    for (auto& l : levels) l = std::min<uint8_t>(l, 4);
}

uint8_t VocalLevels::level(double t) const {
    // The end is compared as a time: dividing first can round the step at the very end down
    // into the last step.
    if (!std::isfinite(t) || t < start || !(t < start + duration())) return 0;
    const double step = std::floor((t - start) / frameSeconds);
    return levels[std::min(levels.size() - 1, size_t(std::max(step, 0.0)))];
}

std::vector<VocalLevels::Run> VocalLevels::runs(double a, double b) const {
    std::vector<Run> out;
    if (std::isnan(a) || std::isnan(b) || !(a < b) || levels.empty()) return out;
    const double end = start + duration();
    if (a >= end || b < start) return out;
    const size_t n = levels.size();
    const size_t first = a < start ? 0 : std::min(n - 1, size_t(std::floor((a - start) / frameSeconds)));
    const size_t last = b >= end ? n - 1 : std::min(n - 1, size_t(std::floor((b - start) / frameSeconds)));
    size_t runStart = first;
    for (size_t i = first; i <= last; ++i) {
        if (i == last || levels[i + 1] != levels[i]) {
            out.push_back({start + double(runStart) * frameSeconds, start + double(i + 1) * frameSeconds, levels[i]});
            runStart = i + 1;
        }
    }
    return out;
}

std::vector<VocalRegion> VocalLevels::regions(uint8_t minimum) const {
    std::vector<VocalRegion> out;
    const size_t n = levels.size();
    size_t i = 0;
    while (i < n) {
        if (levels[i] < minimum) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < n && levels[j + 1] >= minimum) ++j;
        out.push_back({start + double(i) * frameSeconds, start + double(j + 1) * frameSeconds});
        i = j + 1;
    }
    return out;
}

double VocalLevels::vocalShare() const {
    if (levels.empty()) return 0;
    size_t voiced = size_t(std::count_if(levels.begin(), levels.end(), [](uint8_t l) { return l >= 2; }));
    return double(voiced) / double(levels.size());
}

std::string VocalLevels::toText() const {
    std::string out(levels.size(), '0');
    for (size_t i = 0; i < levels.size(); ++i) out[i] = char('0' + std::min<uint8_t>(levels[i], 4));
    return out;
}

VocalLevels VocalLevels::fromText(std::string_view text) {
    std::vector<uint8_t> levels(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '4') levels[i] = uint8_t(text[i] - '0');
    return VocalLevels(std::move(levels), 0);
}

Result<VocalLevels, JsonError> VocalLevels::fromJson(const Json& value) {
    if (!value.is_string()) return fail(JsonError::wrongType);
    return fromText(value.get_ref<const std::string&>());
}

Json VocalLevels::toJson() const { return Json(toText()); }
OrderedJson VocalLevels::toOrderedJson() const { return OrderedJson(toText()); }

}  // namespace sorvane
