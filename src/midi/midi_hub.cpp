#include "midi/midi_hub.h"

#include <algorithm>
#include <chrono>

namespace sorvane {

namespace {

// Data bytes that follow a status byte.
size_t dataCount(uint8_t status) {
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0: return 1;
    case 0xF0:
        switch (status) {
        case 0xF1:
        case 0xF3: return 1;
        case 0xF2: return 2;
        default: return 0;
        }
    default: return 2;
    }
}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void MidiParser::feed(const uint8_t* bytes, size_t count, Output& out) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xF8) {  // real time: may sit anywhere, even inside SysEx
            out.messages.push_back({b});
            continue;
        }
        if (b == 0xF0) {
            inSysEx_ = true;
            sysEx_.assign(1, b);
            running_ = 0;
            continue;
        }
        if (inSysEx_) {
            if (b == 0xF7) {
                sysEx_.push_back(b);
                out.sysEx.push_back(std::move(sysEx_));
                sysEx_.clear();
                inSysEx_ = false;
                continue;
            }
            if (b < 0x80) {
                // A SysEx without an end byte is never let to grow without bound.
                if (sysEx_.size() < (1u << 16)) sysEx_.push_back(b);
                continue;
            }
            inSysEx_ = false;  // a status byte ends an unterminated SysEx, which is dropped
            sysEx_.clear();
        }
        if (b >= 0x80) {
            pending_.assign(1, b);
            need_ = dataCount(b);
            running_ = b < 0xF0 ? b : 0;
            if (need_ == 0) {
                out.messages.push_back(pending_);
                pending_.clear();
            }
            continue;
        }
        // A data byte.
        if (pending_.empty()) {
            if (!running_) continue;  // no status yet: dropped
            pending_.assign(1, running_);
            need_ = dataCount(running_);
        }
        pending_.push_back(b);
        if (pending_.size() == need_ + 1) {
            out.messages.push_back(pending_);
            pending_.clear();
        }
    }
}

MIDIEvent decodeMidiMessage(const std::vector<uint8_t>& message, std::string source, double hostTime) {
    MIDIEvent e;
    e.source = std::move(source);
    e.raw = message;
    e.hostTime = hostTime;
    if (message.empty()) return e;
    const uint8_t s = message[0];
    const int d1 = message.size() > 1 ? message[1] : 0;
    const int d2 = message.size() > 2 ? message[2] : 0;
    if (s >= 0xF0) {
        e.kind = MIDIEvent::Kind::system;
        e.number = d1;
        e.value = d2;
        return e;
    }
    e.channel = s & 0x0F;
    switch (s & 0xF0) {
    case 0x80: e.kind = MIDIEvent::Kind::noteOff; e.number = d1; e.value = d2; break;
    case 0x90: e.kind = MIDIEvent::Kind::noteOn; e.number = d1; e.value = d2; break;
    case 0xA0: e.kind = MIDIEvent::Kind::polyPressure; e.number = d1; e.value = d2; break;
    case 0xB0: e.kind = MIDIEvent::Kind::controlChange; e.number = d1; e.value = d2; break;
    case 0xC0: e.kind = MIDIEvent::Kind::programChange; e.value = d1; break;
    case 0xD0: e.kind = MIDIEvent::Kind::channelPressure; e.value = d1; break;
    case 0xE0: e.kind = MIDIEvent::Kind::pitchBend; e.value = d1 | (d2 << 7); break;
    }
    return e;
}

struct MIDIHub::State {
    std::mutex lock;
    std::map<int32_t, std::string> names;
    std::map<int32_t, MidiParser> parsers;
    Handler handler;
    SysExHandler onSysEx;

    void receive(int32_t source, const uint8_t* bytes, size_t count) {
        MidiParser::Output out;
        std::string name;
        {
            std::lock_guard g(lock);
            auto it = names.find(source);
            if (it == names.end()) return;  // not (or no longer) one of ours
            name = it->second;
            parsers[source].feed(bytes, count, out);
        }
        const double now = monotonicSeconds();
        for (const auto& m : out.messages)
            if (handler) handler(decodeMidiMessage(m, name, now));
        for (const auto& s : out.sysEx)
            if (onSysEx) onSysEx(name, s);
    }
};

Result<std::unique_ptr<MIDIHub>, MidiError> MIDIHub::make(MidiBackend& backend, Handler handler, SysExHandler onSysEx) {
    auto state = std::make_shared<State>();
    state->handler = std::move(handler);
    state->onSysEx = std::move(onSysEx);
    auto client = backend.createClient("Sorvane", [state](int32_t source, const uint8_t* bytes, size_t count) {
        state->receive(source, bytes, count);
    });
    if (!client) return fail(client.error());
    std::unique_ptr<MIDIHub> hub(new MIDIHub);
    hub->backend_ = &backend;
    hub->state_ = std::move(state);
    hub->client_ = std::move(client.value());
    return hub;
}

MIDIHub::~MIDIHub() {
    client_.reset();  // its receive thread ends before the state goes
}

Result<std::vector<std::string>, MidiError> MIDIHub::connectAllSources() {
    std::lock_guard g(connectionLock_);
    const auto all = backend_->endpoints();
    std::vector<MidiEndpoint> sources;
    for (const auto& e : all)
        if (e.isSource) sources.push_back(e);
    // Forget what has vanished, so a returning source connects again.
    for (auto it = connected_.begin(); it != connected_.end();) {
        const bool present = std::any_of(sources.begin(), sources.end(), [&](const MidiEndpoint& e) {
            return e.uniqueID == it->first && e.name == it->second;
        });
        if (present) {
            ++it;
            continue;
        }
        client_->disconnectSource(it->first);
        {
            std::lock_guard s(state_->lock);
            state_->names.erase(it->first);
            state_->parsers.erase(it->first);
        }
        it = connected_.erase(it);
    }
    std::vector<std::string> added;
    std::optional<MidiError> failure;
    for (const auto& e : sources) {
        if (connected_.count(e.uniqueID)) continue;
        {
            std::lock_guard s(state_->lock);
            state_->names[e.uniqueID] = e.name;
        }
        if (auto r = client_->connectSource(e.uniqueID); !r) {
            std::lock_guard s(state_->lock);
            state_->names.erase(e.uniqueID);
            failure = r.error();
            continue;
        }
        connected_[e.uniqueID] = e.name;
        added.push_back(e.name);
    }
    if (added.empty() && failure) return fail(*failure);
    return added;
}

Status<MidiError> MIDIHub::send(const std::vector<uint8_t>& bytes, const std::string& destination) {
    std::lock_guard g(destinationLock_);
    auto lookUp = [&]() -> std::optional<int32_t> {
        for (const auto& e : backend_->endpoints())
            if (!e.isSource && e.name == destination) return e.uniqueID;
        return std::nullopt;
    };
    auto it = destinations_.find(destination);
    if (it == destinations_.end()) {
        auto id = lookUp();
        if (!id) return fail(MidiError{MidiError::Kind::noSuchEndpoint, destination});
        it = destinations_.emplace(destination, *id).first;
    }
    if (auto r = client_->send(it->second, bytes); r) return r;
    // The destination may have come back under another id.
    destinations_.erase(it);
    auto id = lookUp();
    if (!id) return fail(MidiError{MidiError::Kind::noSuchEndpoint, destination});
    destinations_[destination] = *id;
    return client_->send(*id, bytes);
}

bool MIDIHub::serverReachable(MidiBackend& backend) {
    auto probe = backend.createClient("Sorvane probe", [](int32_t, const uint8_t*, size_t) {});
    return probe.ok();
}

bool MIDIHub::sourcePresent(MidiBackend& backend, const std::string& name) {
    for (const auto& e : backend.endpoints())
        if (e.isSource && e.name == name) return true;
    return false;
}

}  // namespace sorvane
