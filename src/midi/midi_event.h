#pragma once
// One decoded MIDI 1.0 channel message. Events are made on the MIDI receive thread for every
// controller message, so an event holds its bytes inline and shares its source's name: making or
// copying one never allocates.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/json_fwd.h"
#include "platform/result.h"

namespace sorvane {

// A source's display name, shared by every event from that source.
class MidiSourceName {
public:
    MidiSourceName() = default;
    MidiSourceName(std::string name) : name_(std::make_shared<const std::string>(std::move(name))) {}
    MidiSourceName(const char* name) : MidiSourceName(std::string(name)) {}
    const std::string& str() const { return name_ ? *name_ : empty(); }
    operator const std::string&() const { return str(); }
    bool operator==(const MidiSourceName& o) const { return str() == o.str(); }
    bool operator==(const std::string& o) const { return str() == o; }
    bool operator==(const char* o) const { return str() == o; }

private:
    static const std::string& empty();
    std::shared_ptr<const std::string> name_;
};
inline std::ostream& operator<<(std::ostream& out, const MidiSourceName& n) { return out << n.str(); }

// Up to 16 bytes held inline.
class MidiBytes {
public:
    static constexpr size_t capacity = 16;
    MidiBytes() = default;
    MidiBytes(const uint8_t* bytes, size_t count) { assign(bytes, count); }
    MidiBytes(std::initializer_list<uint8_t> bytes) { assign(bytes.begin(), bytes.size()); }
    void assign(const uint8_t* bytes, size_t count) {
        size_ = uint8_t(count < capacity ? count : capacity);
        for (size_t i = 0; i < size_; ++i) bytes_[i] = bytes[i];
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t* data() const { return bytes_.data(); }
    const uint8_t* begin() const { return bytes_.data(); }
    const uint8_t* end() const { return bytes_.data() + size_; }
    uint8_t operator[](size_t i) const { return bytes_[i]; }
    std::vector<uint8_t> vector() const { return {begin(), end()}; }
    bool operator==(const MidiBytes& o) const {
        return size_ == o.size_ && std::equal(begin(), end(), o.begin());
    }
    bool operator==(const std::vector<uint8_t>& o) const {
        return size_ == o.size() && std::equal(begin(), end(), o.begin());
    }

private:
    std::array<uint8_t, capacity> bytes_{};
    uint8_t size_ = 0;
};

struct MIDIEvent {
    enum class Kind : uint8_t { noteOn, noteOff, controlChange, pitchBend, programChange, aftertouch, other };
    MidiSourceName source;
    Kind kind = Kind::other;
    uint8_t channel = 1;   // 1 to 16
    uint8_t number = 0;    // first data byte; 0 for pitch bend
    uint16_t value = 0;    // second data byte, or the 14-bit bend
    MidiBytes raw;         // the message as received, status first
    uint64_t hostTime = 0; // monotonic nanoseconds of its arrival

    // None when the bytes are empty or do not begin with a status byte.
    static std::optional<MIDIEvent> make(MidiSourceName source, const uint8_t* bytes, size_t count,
                                         uint64_t hostTime);
    static std::optional<MIDIEvent> make(MidiSourceName source, const std::vector<uint8_t>& bytes,
                                         uint64_t hostTime = 0) {
        return make(std::move(source), bytes.data(), bytes.size(), hostTime);
    }
    uint8_t status() const { return raw.empty() ? 0 : raw[0]; }
    bool operator==(const MIDIEvent& o) const = default;

    static const char* kindName(Kind kind);
    static std::optional<Kind> kindNamed(const std::string& name);
    OrderedJson toJson() const;
    // Every key is required; an unknown kind or a byte outside 0 to 255 fails.
    static Result<MIDIEvent, JsonError> fromJson(const Json& object);
};

// Monotonic nanoseconds, as events carry them.
uint64_t midiHostTime();

}  // namespace sorvane
