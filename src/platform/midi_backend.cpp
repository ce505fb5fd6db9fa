#include "platform/midi_backend.h"

#include <algorithm>

namespace sorvane {

std::string MidiError::description() const {
    std::string what;
    switch (kind) {
    case Kind::serverUnreachable: what = "MIDI server unreachable"; break;
    case Kind::noSuchEndpoint: what = "no such MIDI endpoint"; break;
    case Kind::connectFailed: what = "MIDI source connection failed"; break;
    case Kind::sendFailed: what = "MIDI send failed"; break;
    case Kind::portFailed: what = "MIDI port could not be made"; break;
    }
    return detail.empty() ? what : what + ": " + detail;
}

struct MemoryMidiBackend::Client final : MidiClient {
    std::shared_ptr<Shared> shared;
    int number = 0;

    ~Client() override {
        std::lock_guard g(shared->lock);
        shared->receivers.erase(number);
    }
    Status<MidiError> connectSource(int32_t sourceID) override {
        std::lock_guard g(shared->lock);
        if (!shared->up) return fail(MidiError{MidiError::Kind::serverUnreachable, {}});
        const bool present = std::any_of(shared->endpoints.begin(), shared->endpoints.end(),
                                         [&](const MidiEndpoint& e) { return e.isSource && e.uniqueID == sourceID; });
        if (!present) return fail(MidiError{MidiError::Kind::noSuchEndpoint, std::to_string(sourceID)});
        if (shared->connectFails) return fail(MidiError{MidiError::Kind::connectFailed, std::to_string(sourceID)});
        auto& sources = shared->receivers[number].second;
        if (std::find(sources.begin(), sources.end(), sourceID) == sources.end()) sources.push_back(sourceID);
        return Ok{};
    }
    void disconnectSource(int32_t sourceID) override {
        std::lock_guard g(shared->lock);
        auto& sources = shared->receivers[number].second;
        sources.erase(std::remove(sources.begin(), sources.end(), sourceID), sources.end());
    }
    Status<MidiError> send(int32_t destinationID, const std::vector<uint8_t>& bytes) override {
        std::lock_guard g(shared->lock);
        if (!shared->up) return fail(MidiError{MidiError::Kind::serverUnreachable, {}});
        for (const auto& e : shared->endpoints)
            if (!e.isSource && e.uniqueID == destinationID) {
                shared->sent.emplace_back(e.name, bytes);
                return Ok{};
            }
        return fail(MidiError{MidiError::Kind::noSuchEndpoint, std::to_string(destinationID)});
    }
};

int32_t MemoryMidiBackend::addSource(const std::string& name, const std::string& manufacturer) {
    std::lock_guard g(shared_->lock);
    const int32_t id = shared_->nextID++;
    ++shared_->generation;
    shared_->endpoints.push_back({name, manufacturer, id, true});
    return id;
}

int32_t MemoryMidiBackend::addDestination(const std::string& name, const std::string& manufacturer) {
    std::lock_guard g(shared_->lock);
    const int32_t id = shared_->nextID++;
    ++shared_->generation;
    shared_->endpoints.push_back({name, manufacturer, id, false});
    return id;
}

void MemoryMidiBackend::removeEndpoint(int32_t id) {
    std::lock_guard g(shared_->lock);
    ++shared_->generation;
    auto& list = shared_->endpoints;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const MidiEndpoint& e) { return e.uniqueID == id; }),
               list.end());
    // A vanished source delivers nothing more; its connections go with it.
    for (auto& [n, r] : shared_->receivers) r.second.erase(std::remove(r.second.begin(), r.second.end(), id), r.second.end());
}

void MemoryMidiBackend::setServerUp(bool up) {
    std::lock_guard g(shared_->lock);
    ++shared_->generation;
    shared_->up = up;
}

void MemoryMidiBackend::setConnectFails(bool fails) {
    std::lock_guard g(shared_->lock);
    shared_->connectFails = fails;
}

void MemoryMidiBackend::inject(int32_t sourceID, const std::vector<uint8_t>& bytes) {
    std::vector<MidiReceive> targets;
    {
        std::lock_guard g(shared_->lock);
        if (!shared_->up) return;
        for (const auto& [n, r] : shared_->receivers)
            if (std::find(r.second.begin(), r.second.end(), sourceID) != r.second.end()) targets.push_back(r.first);
    }
    for (const auto& receive : targets) receive(sourceID, bytes.data(), bytes.size());
}

std::vector<std::vector<uint8_t>> MemoryMidiBackend::sent(const std::string& destinationName) const {
    std::lock_guard g(shared_->lock);
    std::vector<std::vector<uint8_t>> out;
    for (const auto& [name, bytes] : shared_->sent)
        if (name == destinationName) out.push_back(bytes);
    return out;
}

void MemoryMidiBackend::clearSent() {
    std::lock_guard g(shared_->lock);
    shared_->sent.clear();
}

int MemoryMidiBackend::clientsCreated() const {
    std::lock_guard g(shared_->lock);
    return shared_->clients;
}

uint64_t MemoryMidiBackend::endpointsGeneration() {
    std::lock_guard g(shared_->lock);
    return shared_->generation;
}

std::vector<MidiEndpoint> MemoryMidiBackend::endpoints() {
    std::lock_guard g(shared_->lock);
    if (!shared_->up) return {};
    return shared_->endpoints;
}

Result<std::unique_ptr<MidiClient>, MidiError> MemoryMidiBackend::createClient(const std::string&, MidiReceive receive) {
    std::lock_guard g(shared_->lock);
    if (!shared_->up) return fail(MidiError{MidiError::Kind::serverUnreachable, {}});
    auto c = std::make_unique<Client>();
    c->shared = shared_;
    c->number = ++shared_->clients;
    shared_->receivers[c->number] = {std::move(receive), {}};
    return std::unique_ptr<MidiClient>(std::move(c));
}

}  // namespace sorvane
