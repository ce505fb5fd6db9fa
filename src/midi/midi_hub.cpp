#include "midi/midi_hub.h"

#include <algorithm>
#include <set>

#include "platform/log.h"

namespace sorvane {

namespace {

// Data bytes that follow a channel status byte.
uint8_t dataCount(uint8_t status) {
    const uint8_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

// Data bytes that follow a system common status byte (F1 to F6); they carry no control.
uint8_t commonDataCount(uint8_t status) {
    switch (status) {
    case 0xF1:
    case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
    }
}

}  // namespace

size_t MidiParser::feed(const uint8_t* bytes, size_t count, Chunk& out) {
    size_t i = 0;
    for (; i < count && !out.full(); ++i) {
        const uint8_t b = bytes[i];
        if (b >= 0xF8) continue;  // real time: may sit anywhere, even inside SysEx; carries no control
        if (b == 0xF0) {
            // A new start discards an unfinished message of this source.
            inSysEx_ = true;
            sysExTooLong_ = false;
            sysEx_.assign(1, b);
            running_ = 0;
            have_ = 0;
            skip_ = 0;
            continue;
        }
        if (inSysEx_) {
            if (b == 0xF7) {
                inSysEx_ = false;
                if (sysExTooLong_) continue;
                sysEx_.push_back(b);
                out.sysEx.push_back(std::move(sysEx_));
                sysEx_.clear();
                continue;
            }
            if (b < 0x80) {
                if (sysExTooLong_) continue;
                if (sysEx_.size() + 1 >= maxSysEx) {
                    // Too long to be a controller's message: dropped whole, its end awaited.
                    sysExTooLong_ = overflowed_ = true;
                    sysEx_.clear();
                    sysEx_.shrink_to_fit();
                    continue;
                }
                sysEx_.push_back(b);
                continue;
            }
            inSysEx_ = false;  // a status byte ends an unterminated SysEx, which is dropped
            sysEx_.clear();
        }
        if (b >= 0x80) {
            running_ = 0;
            have_ = 0;
            skip_ = 0;
            if (b >= 0xF0) {
                // System common: its data bytes are skipped, and it breaks running status.
                skip_ = commonDataCount(b);
                continue;
            }
            running_ = b;
            pending_[0] = b;
            have_ = 1;
            need_ = dataCount(b);
            continue;
        }
        // A data byte.
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        if (have_ == 0) {
            if (!running_) continue;  // no status yet: dropped
            pending_[0] = running_;
            have_ = 1;
            need_ = dataCount(running_);
        }
        pending_[have_++] = b;
        if (have_ == need_ + 1) {
            auto& m = out.messages[out.count++];
            m = {pending_[0], pending_[1], need_ == 2 ? pending_[2] : uint8_t(0)};
            have_ = 0;
        }
    }
    return i;
}

struct MIDIHub::State {
    struct Source {
        MidiSourceName name;
        MidiParser parser;
    };
    std::mutex lock;
    std::map<int32_t, Source> sources;
    Handler handler;
    SysExHandler onSysEx;

    void receive(int32_t source, const uint8_t* bytes, size_t count) {
        size_t at = 0;
        while (true) {
            MidiParser::Chunk chunk;
            MidiSourceName name;
            bool overflow = false;
            {
                std::lock_guard g(lock);
                auto it = sources.find(source);
                if (it == sources.end()) return;  // not (or no longer) one of ours
                name = it->second.name;
                at += it->second.parser.feed(bytes + at, count - at, chunk);
                overflow = it->second.parser.takeOverflow();
            }
            if (overflow) log::notice("midi", "a SysEx message from " + name.str() + " was too long and is dropped");
            const uint64_t now = midiHostTime();
            for (size_t i = 0; i < chunk.count; ++i)
                if (handler)
                    if (auto e = MIDIEvent::make(name, chunk.messages[i].data(), 3, now)) handler(*e);
            for (const auto& s : chunk.sysEx)
                if (onSysEx) onSysEx(name.str(), s);
            if (at >= count) return;
        }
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

std::vector<std::string> MIDIHub::forgetVanished(const std::vector<MidiEndpoint>& all) {
    std::set<int32_t> present;
    for (const auto& e : all)
        if (e.isSource) present.insert(e.uniqueID);
    std::vector<std::string> gone;
    for (auto it = connected_.begin(); it != connected_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        client_->disconnectSource(it->first);
        {
            std::lock_guard s(state_->lock);
            state_->sources.erase(it->first);
        }
        gone.push_back(it->second);
        it = connected_.erase(it);
    }
    return gone;
}

std::vector<std::string> MIDIHub::forgetVanishedSources() {
    std::lock_guard g(connectLock_);
    return forgetVanished(backend_->endpoints());
}

std::vector<std::string> MIDIHub::connectedSourceNames() {
    std::lock_guard g(connectLock_);
    std::vector<std::string> names;
    for (const auto& [id, name] : connected_) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::vector<std::string>, MidiError> MIDIHub::connectAllSources() {
    std::lock_guard g(connectLock_);
    const auto all = backend_->endpoints();
    // Forget what has vanished, so a returning source connects again.
    forgetVanished(all);
    std::vector<std::string> added;
    std::optional<MidiError> failure;
    for (const auto& e : all) {
        if (!e.isSource || connected_.count(e.uniqueID)) continue;
        {
            std::lock_guard s(state_->lock);
            state_->sources[e.uniqueID].name = MidiSourceName(e.name);
        }
        if (auto r = client_->connectSource(e.uniqueID); !r) {
            std::lock_guard s(state_->lock);
            state_->sources.erase(e.uniqueID);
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
    // The look-up is reused while the backend's endpoints stay as they were.
    const uint64_t generation = backend_->endpointsGeneration();
    std::vector<int32_t> named;
    bool cached = false;
    {
        std::lock_guard g(destinationLock_);
        auto it = destinationCache_.find(destination);
        if (it != destinationCache_.end() && it->second.generation == generation) {
            named = it->second.named;
            cached = true;
        }
    }
    if (!cached) {
        for (const auto& e : backend_->endpoints())
            if (!e.isSource && e.name == destination) named.push_back(e.uniqueID);
        std::lock_guard g(destinationLock_);
        destinationCache_[destination] = {generation, named};
    }
    for (int32_t id : named)
        if (auto r = client_->send(id, bytes); !r) {
            std::lock_guard g(destinationLock_);
            destinationCache_.erase(destination);
            return r;
        }
    return Ok{};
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
