#pragma once
// Strict member reads for the analysis module's JSON forms. Each returns an error when the
// document cannot be read and otherwise stores the value. A required key must be present with the
// right type; an optional key may be missing or null (both give none) but not of another type.
// Integers accept JSON integers and whole numbers in range, as the stores' peers write either.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace sorvane::jsonread {

inline bool asInt(const Json& v, int64_t& out) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) return false;
        out = v.get<int64_t>();
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < -9.2e18 || d > 9.2e18) return false;
        out = int64_t(d);
        return true;
    }
    return false;
}

inline const Json* member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

inline std::optional<JsonError> requireDouble(const Json& o, const char* key, double& out) {
    const Json* v = member(o, key);
    if (!v) return JsonError::missingKey;
    if (!v->is_number()) return JsonError::wrongType;
    out = v->get<double>();
    return std::nullopt;
}

inline std::optional<JsonError> requireInt(const Json& o, const char* key, int64_t& out) {
    const Json* v = member(o, key);
    if (!v) return JsonError::missingKey;
    if (!asInt(*v, out)) return JsonError::wrongType;
    return std::nullopt;
}

inline std::optional<JsonError> requireBool(const Json& o, const char* key, bool& out) {
    const Json* v = member(o, key);
    if (!v) return JsonError::missingKey;
    if (!v->is_boolean()) return JsonError::wrongType;
    out = v->get<bool>();
    return std::nullopt;
}

inline std::optional<JsonError> requireString(const Json& o, const char* key, std::string& out) {
    const Json* v = member(o, key);
    if (!v) return JsonError::missingKey;
    if (!v->is_string()) return JsonError::wrongType;
    out = v->get<std::string>();
    return std::nullopt;
}

inline std::optional<JsonError> optionalDouble(const Json& o, const char* key, std::optional<double>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_number()) return JsonError::wrongType;
    out = v->get<double>();
    return std::nullopt;
}

inline std::optional<JsonError> optionalInt(const Json& o, const char* key, std::optional<int64_t>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    int64_t x = 0;
    if (!asInt(*v, x)) return JsonError::wrongType;
    out = x;
    return std::nullopt;
}

inline std::optional<JsonError> optionalBool(const Json& o, const char* key, std::optional<bool>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) return JsonError::wrongType;
    out = v->get<bool>();
    return std::nullopt;
}

inline std::optional<JsonError> optionalString(const Json& o, const char* key, std::optional<std::string>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_string()) return JsonError::wrongType;
    out = v->get<std::string>();
    return std::nullopt;
}

inline std::optional<JsonError> readDoubleArray(const Json& v, std::vector<double>& out) {
    if (!v.is_array()) return JsonError::wrongType;
    out.clear();
    out.reserve(v.size());
    for (const auto& e : v) {
        if (!e.is_number()) return JsonError::wrongType;
        out.push_back(e.get<double>());
    }
    return std::nullopt;
}

inline std::optional<JsonError> requireDoubleArray(const Json& o, const char* key, std::vector<double>& out) {
    const Json* v = member(o, key);
    if (!v) return JsonError::missingKey;
    return readDoubleArray(*v, out);
}

inline std::optional<JsonError> optionalDoubleArray(const Json& o, const char* key,
                                                    std::optional<std::vector<double>>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    std::vector<double> values;
    if (auto e = readDoubleArray(*v, values)) return e;
    out = std::move(values);
    return std::nullopt;
}

inline std::optional<JsonError> optionalIntArray(const Json& o, const char* key,
                                                 std::optional<std::vector<int64_t>>& out) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    if (!v->is_array()) return JsonError::wrongType;
    std::vector<int64_t> values;
    values.reserve(v->size());
    for (const auto& e : *v) {
        int64_t x = 0;
        if (!asInt(e, x)) return JsonError::wrongType;
        values.push_back(x);
    }
    out = std::move(values);
    return std::nullopt;
}

// Reads an optional member through a value type's own decoder (a function from Json to Result).
template <class T, class Decode>
std::optional<JsonError> optionalMember(const Json& o, const char* key, std::optional<T>& out, Decode decode) {
    out.reset();
    const Json* v = member(o, key);
    if (!v) return std::nullopt;
    auto r = decode(*v);
    if (!r) return r.error();
    out = std::move(*r);
    return std::nullopt;
}

}  // namespace sorvane::jsonread
