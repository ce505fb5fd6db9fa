#pragma once
// MIDI devices behind one interface: the ALSA sequencer, and an in-memory backend that tests and
// offscreen runs drive by hand. A client has one input port (every connected source feeds it) and
// one output port (messages are sent straight to a destination).
//
// Incoming bytes reach the client's receive function on the backend's receive thread (the
// in-memory backend: the thread that injects them), one whole message or SysEx piece at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/result.h"

namespace sorvane {

struct MidiEndpoint {
    std::string name;          // the display name
    std::string manufacturer;
    int32_t uniqueID = 0;      // stable while the endpoint exists
    bool isSource = false;     // sends to us; otherwise a destination we send to
    bool operator==(const MidiEndpoint&) const = default;
};

struct MidiError {
    enum class Kind { serverUnreachable, noSuchEndpoint, connectFailed, sendFailed, portFailed };
    Kind kind = Kind::serverUnreachable;
    std::string detail;
    std::string description() const;
};

using MidiReceive = std::function<void(int32_t sourceID, const uint8_t* bytes, size_t count)>;

class MidiClient {
public:
    virtual ~MidiClient() = default;
    virtual Status<MidiError> connectSource(int32_t sourceID) = 0;
    virtual void disconnectSource(int32_t sourceID) = 0;
    virtual Status<MidiError> send(int32_t destinationID, const std::vector<uint8_t>& bytes) = 0;
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // Every endpoint now, sources and destinations; empty when the server cannot be reached.
    virtual std::vector<MidiEndpoint> endpoints() = 0;
    // A client with its two ports; fails when the server cannot be reached.
    virtual Result<std::unique_ptr<MidiClient>, MidiError> createClient(const std::string& name,
                                                                        MidiReceive receive) = 0;
    // Changes whenever an endpoint may have come or gone, so name look-ups can be kept meanwhile.
    virtual uint64_t endpointsGeneration() = 0;
};

// The ALSA sequencer. Without /dev/snd/seq no client can be made and no endpoint is listed. Its
// clients follow the sequencer's announcements of ports coming and going.
std::unique_ptr<MidiBackend> makeAlsaMidiBackend();

// Endpoints and traffic in memory. Thread-safe; `inject` delivers on the calling thread.
class MemoryMidiBackend final : public MidiBackend {
public:
    int32_t addSource(const std::string& name, const std::string& manufacturer = {});
    int32_t addDestination(const std::string& name, const std::string& manufacturer = {});
    void removeEndpoint(int32_t id);
    // While down, no endpoint is listed and no client can be made (the server is gone).
    void setServerUp(bool up);
    // Connecting sources fails while set.
    void setConnectFails(bool fails);
    // Delivers bytes from a source to every client connected to it.
    void inject(int32_t sourceID, const std::vector<uint8_t>& bytes);
    // What was sent to a destination, in order.
    std::vector<std::vector<uint8_t>> sent(const std::string& destinationName) const;
    void clearSent();
    int clientsCreated() const;

    std::vector<MidiEndpoint> endpoints() override;
    Result<std::unique_ptr<MidiClient>, MidiError> createClient(const std::string& name, MidiReceive receive) override;
    uint64_t endpointsGeneration() override;

private:
    struct Client;
    struct Shared {
        mutable std::mutex lock;
        std::vector<MidiEndpoint> endpoints;
        bool up = true, connectFails = false;
        int32_t nextID = 1;
        int clients = 0;
        uint64_t generation = 1;
        std::map<int, std::pair<MidiReceive, std::vector<int32_t>>> receivers;  // by client number
        std::vector<std::pair<std::string, std::vector<uint8_t>>> sent;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace sorvane
