#pragma once
// The MIDI hub: one client on the MIDI backend with one input and one output port. It decodes the
// byte streams of every connected source into MIDI 1.0 channel events (running status included)
// and gathers system-exclusive messages whole; both go to the handlers on the backend's receive
// thread, outside the hub's locks. The path of a channel message allocates nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "midi/midi_event.h"
#include "platform/midi_backend.h"

namespace sorvane {

// Splits one source's byte stream into channel messages and SysEx messages.
class MidiParser {
public:
    // A SysEx message longer than this is dropped whole (and logged), never let to grow.
    static constexpr size_t maxSysEx = 64 * 1024;
    struct Chunk {
        static constexpr size_t room = 32;
        std::array<std::array<uint8_t, 3>, room> messages{};  // always three bytes, zero-padded
        size_t count = 0;
        std::vector<std::vector<uint8_t>> sysEx;  // F0 ... F7
        bool full() const { return count == room; }
    };
    // Reads bytes until they end or the chunk is full; returns how many it read.
    size_t feed(const uint8_t* bytes, size_t count, Chunk& out);
    // Whether a SysEx message was dropped for its length since the last call.
    bool takeOverflow() { return std::exchange(overflowed_, false); }

private:
    uint8_t running_ = 0;
    uint8_t need_ = 0;
    std::array<uint8_t, 3> pending_{};
    uint8_t have_ = 0;
    uint8_t skip_ = 0;  // data bytes of a system common message still to pass over
    std::vector<uint8_t> sysEx_;
    bool inSysEx_ = false, sysExTooLong_ = false, overflowed_ = false;
};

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
    // Disconnects the connected sources that are gone and returns their names.
    std::vector<std::string> forgetVanishedSources();
    // The connected sources' names, sorted.
    std::vector<std::string> connectedSourceNames();
    // Sends to every destination of that name; a name nobody bears sends nothing and is no error.
    // Fails on the first failed send; the destinations after it are not served.
    Status<MidiError> send(const std::vector<uint8_t>& bytes, const std::string& destination);

    static std::vector<MidiEndpoint> endpoints(MidiBackend& backend) { return backend.endpoints(); }
    static bool serverReachable(MidiBackend& backend);
    static bool sourcePresent(MidiBackend& backend, const std::string& name);

private:
    struct State;
    MIDIHub() = default;
    std::vector<std::string> forgetVanished(const std::vector<MidiEndpoint>& all);

    MidiBackend* backend_ = nullptr;
    std::shared_ptr<State> state_;
    std::unique_ptr<MidiClient> client_;
    std::recursive_mutex connectLock_;
    std::mutex destinationLock_;
    std::map<int32_t, std::string> connected_;
    struct Cached {
        uint64_t generation = 0;
        std::vector<int32_t> named;
    };
    std::map<std::string, Cached> destinationCache_;
};

}  // namespace sorvane
