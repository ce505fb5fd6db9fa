#include "midi/midi_event.h"

#include <time.h>

#include "platform/json.h"

namespace sorvane {

const std::string& MidiSourceName::empty() {
    static const std::string none;
    return none;
}

uint64_t midiHostTime() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

std::optional<MIDIEvent> MIDIEvent::make(MidiSourceName source, const uint8_t* bytes, size_t count,
                                         uint64_t hostTime) {
    if (count == 0 || bytes[0] < 0x80) return std::nullopt;
    MIDIEvent e;
    e.source = std::move(source);
    e.raw.assign(bytes, count);
    e.hostTime = hostTime;
    const uint8_t s = bytes[0];
    const uint8_t d1 = count > 1 ? bytes[1] : 0;
    const uint8_t d2 = count > 2 ? bytes[2] : 0;
    e.channel = uint8_t((s & 0x0F) + 1);
    e.number = d1;
    e.value = d2;
    switch (s & 0xF0) {
    case 0x80: e.kind = Kind::noteOff; break;
    case 0x90:
        e.kind = d2 == 0 ? Kind::noteOff : Kind::noteOn;
        break;
    case 0xA0:
    case 0xD0: e.kind = Kind::aftertouch; break;
    case 0xB0: e.kind = Kind::controlChange; break;
    case 0xC0:
        e.kind = Kind::programChange;
        e.value = 0;
        break;
    case 0xE0:
        e.kind = Kind::pitchBend;
        e.number = 0;
        e.value = uint16_t(d1 + 128 * d2);
        break;
    default: e.kind = Kind::other; break;
    }
    return e;
}

namespace {
constexpr const char* kKindNames[] = {"noteOn", "noteOff", "controlChange", "pitchBend",
                                      "programChange", "aftertouch", "other"};
}

const char* MIDIEvent::kindName(Kind kind) { return kKindNames[size_t(kind)]; }

std::optional<MIDIEvent::Kind> MIDIEvent::kindNamed(const std::string& name) {
    for (size_t i = 0; i < std::size(kKindNames); ++i)
        if (name == kKindNames[i]) return Kind(i);
    return std::nullopt;
}

OrderedJson MIDIEvent::toJson() const {
    OrderedJson o = OrderedJson::object();
    o["source"] = source.str();
    o["kind"] = kindName(kind);
    o["channel"] = channel;
    o["number"] = number;
    o["value"] = value;
    OrderedJson bytes = OrderedJson::array();
    for (uint8_t b : raw) bytes.push_back(b);
    o["raw"] = std::move(bytes);
    o["hostTime"] = hostTime;
    return o;
}

Result<MIDIEvent, JsonError> MIDIEvent::fromJson(const Json& o) {
    if (!o.is_object()) return fail(JsonError::wrongType);
    for (const char* key : {"source", "kind", "channel", "number", "value", "raw", "hostTime"})
        if (!o.contains(key)) return fail(JsonError::missingKey);
    auto source = jsonString(o, "source");
    auto kindText = jsonString(o, "kind");
    auto channel = jsonInt(o, "channel"), number = jsonInt(o, "number"), value = jsonInt(o, "value");
    const Json& hostTime = o["hostTime"];
    const Json& raw = o["raw"];
    if (!source || !kindText || !channel || !number || !value || !raw.is_array() || !hostTime.is_number_integer() ||
        !hostTime.is_number_unsigned())
        return fail(JsonError::wrongType);
    auto kind = kindNamed(*kindText);
    if (!kind || *channel < 0 || *channel > 255 || *number < 0 || *number > 255 || *value < 0 || *value > 65535)
        return fail(JsonError::wrongType);
    std::vector<uint8_t> bytes;
    for (const auto& b : raw) {
        if (!b.is_number_integer() || b.get<int64_t>() < 0 || b.get<int64_t>() > 255) return fail(JsonError::wrongType);
        bytes.push_back(uint8_t(b.get<int64_t>()));
    }
    MIDIEvent e;
    e.source = MidiSourceName(*source);
    e.kind = *kind;
    e.channel = uint8_t(*channel);
    e.number = uint8_t(*number);
    e.value = uint16_t(*value);
    e.raw.assign(bytes.data(), bytes.size());
    e.hostTime = hostTime.get<uint64_t>();
    return e;
}

}  // namespace sorvane
