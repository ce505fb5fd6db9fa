#pragma once
// A pull reader and a direct writer of JSON text for the library file, which can hold hundreds
// of thousands of records: values are decoded straight into the records without an intermediate
// document tree. Sub-values that other subsystems own are handed over as nlohmann documents.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unicode.h"

#include "platform/json_fwd.h"

namespace sorvane {

// The text is not JSON (or nests deeper than the reader allows): the whole document is unusable.
struct JsonSyntaxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The text is JSON but a value does not have the form the record needs.
struct JsonShapeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class JsonCursor {
public:
    enum class Kind { object, array, string, number, boolean, null };
    static constexpr int kMaxDepth = 1024;

    explicit JsonCursor(std::string_view text) : text_(text) {}

    // Kind of the next value; throws JsonSyntaxError at the end of the text or on a stray byte.
    Kind peek();
    // A place to come back to after a value failed to decode, to skip or keep it whole.
    struct Mark {
        size_t position = 0;
        size_t depth = 0;
    };
    Mark mark() {
        skipWs();
        return {pos_, first_.size()};
    }
    void rewind(const Mark& m) {
        pos_ = m.position;
        first_.resize(m.depth);
    }
    // Throws unless only white space is left.
    void expectEnd();

    // Typed reads. Each throws JsonShapeError (naming `what`) when the next value is of another
    // kind, JsonSyntaxError when the text is broken.
    void readString(std::string& out, std::string_view what);
    std::string readString(std::string_view what) {
        std::string s;
        readString(s, what);
        return s;
    }
    bool readBool(std::string_view what);
    // An integer: a JSON integer, or a number with a whole value in the 64-bit range.
    int64_t readInt(std::string_view what);
    double readDouble(std::string_view what);
    // Consumes a null when one is next.
    bool readNullIfPresent();

    // Objects: beginObject, then nextKey until it returns false.
    void beginObject(std::string_view what);
    bool nextKey(std::string& key);
    // Arrays: beginArray, then nextElement until it returns false.
    void beginArray(std::string_view what);
    bool nextElement();

    void skipValue();
    // The next value as a document (keys sorted).
    Json readDocument();

private:
    void skipWs();
    [[noreturn]] void syntax(const char* reason) const;
    void parseString(std::string& out);
    void skipString();
    void skipNumber();
    void skipValueAt(int depth);
    struct Number {
        bool integral = false;
        int64_t i = 0;
        double d = 0;
    };
    Number parseNumber(std::string_view what);

    std::string_view text_;
    size_t pos_ = 0;
    // Per open container: true until its first member or element was read.
    std::vector<bool> first_;
};

// Compact writer: the caller emits keys in the order it wants (sorted for the library file).
class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : out_(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view k);  // also writes the separating comma
    // Values (inside arrays the comma is written for you).
    void string(std::string_view s);
    void integer(int64_t v);
    void number(double v);  // throws JsonShapeError when not finite
    void boolean(bool v);
    void null();
    void document(const Json& value);

private:
    void comma();
    void rawString(std::string_view s);
    std::string& out_;
    // Per open container: true until something was written in it.
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace sorvane
