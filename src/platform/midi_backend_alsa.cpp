// The ALSA sequencer behind MidiBackend. Each client holds two sequencer handles, one read by its
// receive thread and one written by senders, so input and output never share a handle.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "platform/midi_backend.h"

namespace sorvane {

namespace {

// alsa-lib prints every failed open to stderr; a machine without a sequencer would print at each probe.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

int32_t endpointID(int client, int port) { return int32_t((client << 8) | (port & 0xff)); }

MidiError alsaError(MidiError::Kind kind, const char* step, int status) {
    return MidiError{kind, std::string(step) + ": " + snd_strerror(status)};
}

struct SeqHandle {
    snd_seq_t* seq = nullptr;
    ~SeqHandle() {
        if (seq) snd_seq_close(seq);
    }
};

class AlsaMidiClient final : public MidiClient {
public:
    ~AlsaMidiClient() override {
        stopping_ = true;
        if (wake_ >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
        }
        if (reader_.joinable()) reader_.join();
        if (wake_ >= 0) ::close(wake_);
        if (decoder_) snd_midi_event_free(decoder_);
    }

    static Result<std::unique_ptr<MidiClient>, MidiError> make(const std::string& name, MidiReceive receive,
                                                               std::shared_ptr<std::atomic<uint64_t>> generation) {
        auto c = std::unique_ptr<AlsaMidiClient>(new AlsaMidiClient);
        c->generation_ = std::move(generation);
        if (int e = snd_seq_open(&c->in_.seq, "default", SND_SEQ_OPEN_INPUT, 0); e < 0)
            return fail(alsaError(MidiError::Kind::serverUnreachable, "open input", e));
        if (int e = snd_seq_open(&c->out_.seq, "default", SND_SEQ_OPEN_OUTPUT, 0); e < 0)
            return fail(alsaError(MidiError::Kind::serverUnreachable, "open output", e));
        snd_seq_set_client_name(c->in_.seq, (name + " in").c_str());
        snd_seq_set_client_name(c->out_.seq, name.c_str());
        c->inPort_ = snd_seq_create_simple_port(c->in_.seq, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (c->inPort_ < 0) return fail(alsaError(MidiError::Kind::portFailed, "input port", c->inPort_));
        c->outPort_ = snd_seq_create_simple_port(c->out_.seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                 SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (c->outPort_ < 0) return fail(alsaError(MidiError::Kind::portFailed, "output port", c->outPort_));
        if (int e = snd_midi_event_new(256, &c->decoder_); e < 0)
            return fail(alsaError(MidiError::Kind::portFailed, "decoder", e));
        snd_midi_event_no_status(c->decoder_, 1);
        // Ports coming and going are announced on the system's announce port; a failure only
        // means name look-ups are kept until a send fails.
        snd_seq_connect_from(c->in_.seq, c->inPort_, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        c->wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (c->wake_ < 0) return fail(MidiError{MidiError::Kind::portFailed, "eventfd"});
        c->receive_ = std::move(receive);
        c->reader_ = std::thread([raw = c.get()] { raw->readLoop(); });
        return std::unique_ptr<MidiClient>(std::move(c));
    }

    Status<MidiError> connectSource(int32_t sourceID) override {
        const int e = snd_seq_connect_from(in_.seq, inPort_, sourceID >> 8, sourceID & 0xff);
        if (e < 0) return fail(alsaError(MidiError::Kind::connectFailed, "connect", e));
        return Ok{};
    }

    void disconnectSource(int32_t sourceID) override {
        snd_seq_disconnect_from(in_.seq, inPort_, sourceID >> 8, sourceID & 0xff);
    }

    Status<MidiError> send(int32_t destinationID, const std::vector<uint8_t>& bytes) override {
        std::lock_guard g(sendLock_);
        snd_midi_event_t* encoder = nullptr;
        if (int e = snd_midi_event_new(std::max<size_t>(bytes.size(), 16), &encoder); e < 0)
            return fail(alsaError(MidiError::Kind::sendFailed, "encoder", e));
        size_t at = 0;
        int status = 0;
        while (at < bytes.size()) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            const long used = snd_midi_event_encode(encoder, bytes.data() + at, long(bytes.size() - at), &ev);
            if (used <= 0) {
                // Bytes the encoder cannot take are a failed send, never a silent success.
                status = used < 0 ? int(used) : -EINVAL;
                break;
            }
            at += size_t(used);
            if (ev.type == SND_SEQ_EVENT_NONE) continue;
            snd_seq_ev_set_source(&ev, outPort_);
            snd_seq_ev_set_dest(&ev, destinationID >> 8, destinationID & 0xff);
            snd_seq_ev_set_direct(&ev);
            status = snd_seq_event_output_direct(out_.seq, &ev);
            if (status < 0) break;
        }
        snd_midi_event_free(encoder);
        if (status < 0) return fail(alsaError(MidiError::Kind::sendFailed, "output", status));
        return Ok{};
    }

private:
    AlsaMidiClient() = default;

    void readLoop() {
        const int count = snd_seq_poll_descriptors_count(in_.seq, POLLIN);
        std::vector<pollfd> fds(size_t(std::max(count, 0)) + 1);
        snd_seq_poll_descriptors(in_.seq, fds.data(), unsigned(count), POLLIN);
        fds.back() = {wake_, POLLIN, 0};
        uint8_t buffer[256];
        while (!stopping_) {
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;
            if (stopping_) break;
            snd_seq_event_t* ev = nullptr;
            while (snd_seq_event_input_pending(in_.seq, 1) > 0 && snd_seq_event_input(in_.seq, &ev) >= 0 && ev) {
                const int32_t source = endpointID(ev->source.client, ev->source.port);
                if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) {
                    switch (ev->type) {
                    case SND_SEQ_EVENT_CLIENT_START:
                    case SND_SEQ_EVENT_CLIENT_EXIT:
                    case SND_SEQ_EVENT_CLIENT_CHANGE:
                    case SND_SEQ_EVENT_PORT_START:
                    case SND_SEQ_EVENT_PORT_EXIT:
                    case SND_SEQ_EVENT_PORT_CHANGE: ++*generation_; break;
                    default: break;
                    }
                    continue;
                }
                if (ev->type == SND_SEQ_EVENT_SYSEX) {
                    receive_(source, static_cast<const uint8_t*>(ev->data.ext.ptr), ev->data.ext.len);
                    continue;
                }
                const long n = snd_midi_event_decode(decoder_, buffer, sizeof buffer, ev);
                if (n > 0) receive_(source, buffer, size_t(n));
            }
        }
    }

    SeqHandle in_, out_;
    int inPort_ = -1, outPort_ = -1;
    snd_midi_event_t* decoder_ = nullptr;
    int wake_ = -1;
    std::atomic<bool> stopping_{false};
    std::mutex sendLock_;
    MidiReceive receive_;
    std::shared_ptr<std::atomic<uint64_t>> generation_;
    std::thread reader_;
};

class AlsaMidiBackend final : public MidiBackend {
public:
    AlsaMidiBackend() { snd_lib_error_set_handler(silentAlsaError); }

    std::vector<MidiEndpoint> endpoints() override {
        SeqHandle h;
        if (snd_seq_open(&h.seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) return {};
        const int self = snd_seq_client_id(h.seq);
        std::vector<MidiEndpoint> out;
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(h.seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(h.seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                const std::string name = snd_seq_port_info_get_name(port);
                const std::string maker = snd_seq_client_info_get_name(client);
                const int32_t uid = endpointID(id, snd_seq_port_info_get_port(port));
                if ((caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ))
                    out.push_back({name, maker, uid, true});
                if ((caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE))
                    out.push_back({name, maker, uid, false});
            }
        }
        return out;
    }

    Result<std::unique_ptr<MidiClient>, MidiError> createClient(const std::string& name, MidiReceive receive) override {
        return AlsaMidiClient::make(name, std::move(receive), generation_);
    }

    uint64_t endpointsGeneration() override { return *generation_; }

private:
    std::shared_ptr<std::atomic<uint64_t>> generation_ = std::make_shared<std::atomic<uint64_t>>(1);
};

}  // namespace

std::unique_ptr<MidiBackend> makeAlsaMidiBackend() { return std::make_unique<AlsaMidiBackend>(); }

}  // namespace sorvane
