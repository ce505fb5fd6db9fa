#pragma once
// The MIDI hub: one client on the MIDI backend with one input and one output port. It decodes the
// byte streams of every connected source into MIDI 1.0 events (running status included) and
// gathers system-exclusive messages whole; both go to the handlers on the backend's receive thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi_backend.h"

namespace sorvane {

struct MIDIEvent {
    enum class Kind { noteOff, noteOn, polyPressure, controlChange, programChange, channelPressure, pitchBend, system };
    std::string source;  // the source's display name
    Kind kind = Kind::system;
    int channel = 0;     // 0 to 15
    int number = 0;      // note or controller number; 0 where the message has none
    int value = 0;       // velocity, controller value, program, pressure, or 14-bit bend
    std::vector<uint8_t> raw;
    double hostTime = 0;  // seconds on the monotonic clock when decoded
    uint8_t status() const { return raw.empty() ? 0 : raw[0]; }
};

// Splits a byte stream into messages; one per source.
class MidiParser {
public:
    struct Output {
        std::vector<std::vector<uint8_t>> messages;  // channel and system messages, whole
        std::vector<std::vector<uint8_t>> sysEx;     // F0 ... F7
    };
    void feed(const uint8_t* bytes, size_t count, Output& out);

private:
    uint8_t running_ = 0;
    size_t need_ = 0;
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> sysEx_;
    bool inSysEx_ = false;
};

MIDIEvent decodeMidiMessage(const std::vector<uint8_t>& message, std::string source, double hostTime);

class MIDIHub {
public:
    using Handler = std::function<void(const MIDIEvent&)>;
    using SysExHandler = std::function<void(const std::string& source, const std::vector<uint8_t>& bytes)>;

    static Result<std::unique_ptr<MIDIHub>, MidiError> make(MidiBackend& backend, Handler handler,
                                                            SysExHandler onSysEx);
    ~MIDIHub();

    // Forgets vanished sources, connects every present source not yet connected and returns the
    // names it newly connected. Fails only when it connected none and a connection failed.
    Result<std::vector<std::string>, MidiError> connectAllSources();
    // Sends to the destination of that name (looked up once, again after a failed send).
    Status<MidiError> send(const std::vector<uint8_t>& bytes, const std::string& destination);

    static std::vector<MidiEndpoint> endpoints(MidiBackend& backend) { return backend.endpoints(); }
    static bool serverReachable(MidiBackend& backend);
    static bool sourcePresent(MidiBackend& backend, const std::string& name);

private:
    struct State;
    MIDIHub() = default;
    MidiBackend* backend_ = nullptr;
    std::shared_ptr<State> state_;
    std::unique_ptr<MidiClient> client_;
    std::mutex connectionLock_, destinationLock_;
    std::map<int32_t, std::string> connected_;
    std::map<std::string, int32_t> destinations_;
};

}  // namespace sorvane
