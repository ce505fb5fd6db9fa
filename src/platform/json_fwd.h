#pragma once
// The JSON layer without the JSON library's definitions: for headers that only name `Json`.
// Code that builds or reads JSON values includes "platform/json_fwd.h".
// JSON coding conventions shared by every store and wire format.
//
// - `Json` keeps keys sorted (std::map); `OrderedJson` keeps insertion order (declaration order).
// - Optional fields are left out, never written as null: use putOptional.
// - Writing fails (JsonError::nonFinite) when any number is NaN or infinite, unless the caller
//   asks for non-finite numbers to become null (the cloud's canonical form).
// - Doubles are written in their shortest round-trip form; a whole double keeps no ".0"
//   (1.0 is written "1"), as the stores' readers and peers expect.
// - Dates are seconds since 2001-01-01 UTC as a double ("reference date"); helpers convert from
//   and to Unix time, ISO 8601 with "Z", and milliseconds since 1970.
// - Data is Base64 (standard alphabet, padded).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace sorvane {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

enum class JsonError {
    syntax,      // the text is not JSON
    nonFinite,   // a number to write is NaN or infinite
    wrongType,   // a required key has the wrong type
    missingKey,  // a required key is absent
};
const char* toString(JsonError e);

struct JsonWriteOptions {
    bool pretty = false;          // two-space indentation, " : " separators; empty containers as {} and []
    bool escapeSlashes = false;   // write "/" as "\/"
    bool nonFiniteAsNull = false; // the cloud's canonical form only
};

// Serialise. Fails on a non-finite number unless nonFiniteAsNull.
Result<std::string, JsonError> writeJson(const Json& value, const JsonWriteOptions& options = {});
Result<std::string, JsonError> writeJson(const OrderedJson& value, const JsonWriteOptions& options = {});

// Parse; syntax errors give JsonError::syntax.
Result<Json, JsonError> parseJson(std::string_view text);
Result<OrderedJson, JsonError> parseOrderedJson(std::string_view text);

// Shortest decimal that reads back to the same double: plain digits for 1e-4 <= |x| <= 2^54
// ("0.1", "120", "0.0001"), an exponent outside that range ("1e-05", "1e+300"); "nan", "inf", "-inf"
// for non-finite values. JSON numbers are written in this form.
std::string formatShortest(double value);
// Shortest round-trip decimal that always has a fractional digit and never an exponent
// ("1700000000.0", "0.25"): the form hash keys use.
std::string formatFixedRoundTrip(double value);
// Locale-independent number parsing; nullopt unless the whole text is a number.
std::optional<double> parseDouble(std::string_view text);
std::optional<int64_t> parseInt(std::string_view text);

// Base64 (standard, padded). decode gives nullopt on invalid input.
std::string base64Encode(const std::vector<uint8_t>& data);
std::string base64Encode(std::string_view data);
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);

// Dates.
constexpr double kReferenceDateUnixSeconds = 978307200.0;  // 2001-01-01T00:00:00Z
inline double referenceSecondsFromUnix(double unixSeconds) { return unixSeconds - kReferenceDateUnixSeconds; }
inline double unixSecondsFromReference(double refSeconds) { return refSeconds + kReferenceDateUnixSeconds; }
double nowReferenceSeconds();
double nowUnixSeconds();
int64_t nowUnixMilliseconds();
// "2026-12-16T19:11:48Z" (whole seconds, UTC).
std::string iso8601FromUnix(double unixSeconds);
std::optional<double> unixFromIso8601(std::string_view text);

// Typed reads of an object member: nullopt when missing or of another type.
// Integers accept a JSON integer, or a whole double in range; doubles accept any number.
std::optional<bool> jsonBool(const Json& object, std::string_view key);
std::optional<int64_t> jsonInt(const Json& object, std::string_view key);
std::optional<double> jsonDouble(const Json& object, std::string_view key);
std::optional<std::string> jsonString(const Json& object, std::string_view key);
std::optional<bool> jsonBool(const OrderedJson& object, std::string_view key);
std::optional<int64_t> jsonInt(const OrderedJson& object, std::string_view key);
std::optional<double> jsonDouble(const OrderedJson& object, std::string_view key);
std::optional<std::string> jsonString(const OrderedJson& object, std::string_view key);

// Set object[key] = value only when value holds something.
template <class J, class T>
void putOptional(J& object, const char* key, const std::optional<T>& value) {
    if (value) object[key] = *value;
}

}  // namespace sorvane
