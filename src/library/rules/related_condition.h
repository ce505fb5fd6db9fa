#pragma once
// Related-track conditions, their criteria and file-format filter, their folders and matching
// pairs as the library keeps them, with their JSON forms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace sorvane {

struct TrackRecord;

// One criterion of a condition. Only the values of its kind are set; the others keep their
// defaults, so member-wise equality is the criterion's equality.
struct RelatedCriterion {
    enum class Kind {
        bpm, key, sameGenre, sameColor, sameArtist, matching, rating, myTag, dateAdded,
        sameComposer, sameRemixer, sameLabel, history, year, comment
    };
    static constexpr int kindCount = 15;

    Kind kind = Kind::sameGenre;
    double range = 0;     // bpm: percent
    bool flag = false;    // bpm doubleHalf, key related, myTag allTags, year aroundReference, comment allWords
    int64_t number = 0;   // rating atLeast, dateAdded days, history within, year years
    int64_t from = 0, to = 0;        // year
    std::vector<std::string> words;  // comment

    static RelatedCriterion bpm(double range, bool doubleHalf) { return make(Kind::bpm, range, doubleHalf); }
    static RelatedCriterion key(bool related) { return make(Kind::key, 0, related); }
    static RelatedCriterion plain(Kind k) { return make(k, 0, false); }
    static RelatedCriterion rating(int64_t atLeast) { return make(Kind::rating, 0, false, atLeast); }
    static RelatedCriterion myTag(bool allTags) { return make(Kind::myTag, 0, allTags); }
    static RelatedCriterion dateAdded(int64_t days) { return make(Kind::dateAdded, 0, false, days); }
    static RelatedCriterion history(int64_t within) { return make(Kind::history, 0, false, within); }
    static RelatedCriterion year(bool aroundReference, int64_t years, int64_t from, int64_t to);
    static RelatedCriterion comment(std::vector<std::string> words, bool allWords);

    static constexpr int64_t defaultRating = 0;
    static constexpr double defaultBPMRange = 5.0;
    static constexpr int64_t defaultDays = 30;
    static constexpr int64_t defaultHistoryWithin = 3;
    // The reference's own year, with the range last year to this year (Gregorian, local zone);
    // `now` in seconds since 2001.
    static RelatedCriterion defaultYear(double now);
    static RelatedCriterion defaultComment() { return comment({}, true); }
    static std::vector<RelatedCriterion> newConditionItems();

    static const char* name(Kind k);  // the JSON member name, "bpm", "sameGenre", ...

    bool operator==(const RelatedCriterion&) const = default;

    struct DecodeError {
        JsonError kind = JsonError::wrongType;
        std::string message;
    };
    static Result<RelatedCriterion, DecodeError> fromJson(const Json& value);
    Json toJson() const;

private:
    static RelatedCriterion make(Kind k, double range, bool flag, int64_t number = 0) {
        RelatedCriterion c;
        c.kind = k;
        c.range = range;
        c.flag = flag;
        c.number = number;
        return c;
    }
};

// Which files a condition admits: one slot per format, and the lowest bit rate of MP3 and AAC.
struct RelatedFileFormat {
    static constexpr int count = 15;
    enum Slot { wav, aiff, flac, alac, aac, mp3, mp4, m4v, avi, mov, mpg };

    std::vector<bool> formats;
    int64_t minBitrate = -1;  // kbit/s; -1: no minimum

    static RelatedFileFormat cratelineDefault() { return {std::vector<bool>(count, true), -1}; }
    bool isValid() const { return minBitrate <= 320; }
    bool accepts(const TrackRecord& record) const;

    bool operator==(const RelatedFileFormat&) const = default;
    static std::optional<RelatedFileFormat> fromJson(const Json& value);
    Json toJson() const;
};

struct RelatedCondition {
    std::string id;
    std::string name;
    std::vector<RelatedCriterion> criteria;
    bool matchAll = true;
    std::optional<std::string> folder;  // RelatedFolder id; absent at the top level
    std::optional<RelatedFileFormat> fileFormat;  // absent: RelatedFileFormat::cratelineDefault()

    bool operator==(const RelatedCondition&) const = default;
    // Covers every field.
    size_t hash() const;
    static std::optional<RelatedCondition> fromJson(const Json& value);
    Json toJson() const;
};

struct RelatedFolder {
    std::string id;
    std::string name;
    std::optional<std::string> parent;

    bool operator==(const RelatedFolder&) const = default;
    static std::optional<RelatedFolder> fromJson(const Json& value);
    Json toJson() const;
};

// Two tracks registered as matching, the smaller identifier first.
struct MatchingPair {
    std::string a;
    std::string b;

    static MatchingPair of(const std::string& x, const std::string& y);
    bool contains(const std::string& id) const { return a == id || b == id; }
    std::optional<std::string> other(const std::string& id) const;

    bool operator==(const MatchingPair&) const = default;
    // Reads {"a", "b"} in either order of size and keeps the smaller first.
    static std::optional<MatchingPair> fromJson(const Json& value);
    Json toJson() const;
};

}  // namespace sorvane
