#pragma once
// Property lists in their XML form (dict, array, string, integer, real, true/false, date, data),
// read with our XML layer: a plain value tree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct PropertyList {
    enum class Kind { string, integer, real, boolean, date, data, array, dictionary };
    Kind kind = Kind::string;
    std::string text;      // string; data as written (base64)
    int64_t integer = 0;
    double real = 0;       // real; date: seconds since 2001-01-01 UTC
    bool boolean = false;
    std::vector<PropertyList> items;  // array items; dictionary values, parallel to `keys`
    std::vector<std::string> keys;

    // The value under a key of a dictionary, of the given kind; null otherwise.
    const PropertyList* find(std::string_view key, Kind kind) const;
    const std::string* string(std::string_view key) const;
    const int64_t* integerValue(std::string_view key) const;
    bool has(std::string_view key) const;

    struct Error {
        std::string message;
    };
    static Result<PropertyList, Error> parse(std::string_view bytes);
};

}  // namespace sorvane
