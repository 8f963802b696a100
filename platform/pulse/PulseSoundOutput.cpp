#include "platform/pulse/PulseSoundOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

namespace platform::pulse {

namespace {

// Holds the loop's lock: callbacks run in the loop thread under it, so
// everything below that touches the context or the stream holds it too.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock&) = delete;
    LoopLock& operator=(const LoopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

std::string ContextError(pa_context* context) {
    return pa_strerror(pa_context_errno(context));
}

// How far ahead the server may play. Left to itself it buffers seconds: a
// short word would then end (and let the next one start) that much later.
constexpr pa_usec_t kLatency = 100 * 1000;

pa_sample_spec SpecOf(const SoundClip& clip) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = clip.rate;
    spec.channels = static_cast<std::uint8_t>(std::min(clip.channels, 255u));
    return spec;
}

}  // namespace

struct PulseSoundOutput::Impl {
    explicit Impl(Options opts);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Play(SoundClip clip);
    bool IsPlaying() const;
    void SetFailureHandler(SoundFailureHandler handler);

    // All of these run with the loop locked.
    void Connect();
    void OpenStream();
    void StopSound();
    void StopStream();
    void DropContext();
    void Fail(const SoundError& failure);
    void Feed(pa_stream* s, std::size_t bytes);
    std::string NoAnswer() const;

    static void OnContextState(pa_context* c, void* self);
    static void OnStreamState(pa_stream* s, void* self);
    static void OnAbandoned(pa_stream* s, void*);
    static void OnWritable(pa_stream* s, std::size_t bytes, void* self);
    static void OnDrained(pa_stream* s, int success, void* self);
    static void OnStartDeadline(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self);

    Options options;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    // The sound asked for last, from its Play until the server has played it:
    SoundClip clip;
    bool waitsForServer = false;  // the clip waits for the connection to be ready
    pa_stream* stream = nullptr;  // then its stream
    bool streamReady = false;
    pa_time_event* startDeadline = nullptr;  // until the stream is ready
    pa_operation* drain = nullptr;
    std::size_t written = 0;  // bytes of clip handed to the server
    SoundFailureHandler onFailure;
};

PulseSoundOutput::Impl::Impl(Options opts) : options(std::move(opts)) {
    loop = pa_threaded_mainloop_new();
    if (!loop) throw std::runtime_error("cannot make the sound loop");
    pa_threaded_mainloop_set_name(loop, "sound");
    if (pa_threaded_mainloop_start(loop) < 0) {
        pa_threaded_mainloop_free(loop);
        throw std::runtime_error("cannot start the sound loop");
    }
}

PulseSoundOutput::Impl::~Impl() {
    {
        LoopLock lock(loop);
        onFailure = nullptr;
        StopSound();
        DropContext();
    }
    pa_threaded_mainloop_stop(loop);  // joins the loop thread
    pa_threaded_mainloop_free(loop);
}

void PulseSoundOutput::Impl::Play(SoundClip next) {
    LoopLock lock(loop);
    // The sound asked for replaces the one playing even when it cannot start.
    StopSound();
    if (next.samples.empty() || next.channels == 0) throw SoundError("the sound is empty");
    if (next.samples.size() % next.channels != 0) throw SoundError("the sound ends inside a frame");
    const pa_sample_spec spec = SpecOf(next);
    if (next.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
        throw SoundError("cannot play a sound of " + std::to_string(next.channels) + " channels at " +
                         std::to_string(next.rate) + " Hz");
    }
    Connect();
    clip = std::move(next);
    written = 0;
    // Nothing below waits: the server's answers come to the loop thread,
    // which starts the stream, feeds it, and tells onFailure what goes wrong.
    const pa_usec_t timeout = static_cast<pa_usec_t>(std::max<std::int64_t>(options.startTimeout.count(), 1)) * 1000;
    startDeadline = pa_context_rttime_new(context, pa_rtclock_now() + timeout, &OnStartDeadline, this);
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
        try {
            OpenStream();
        } catch (...) {
            StopSound();
            throw;
        }
    } else {
        waitsForServer = true;
    }
}

bool PulseSoundOutput::Impl::IsPlaying() const {
    LoopLock lock(loop);
    if (waitsForServer) return true;
    if (!stream) return false;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_CREATING || state == PA_STREAM_READY;
}

void PulseSoundOutput::Impl::SetFailureHandler(SoundFailureHandler handler) {
    LoopLock lock(loop);
    onFailure = std::move(handler);
}

// A connection that is ready or on its way is kept; one that failed or
// never answered is made afresh. Only a failure known at once throws.
void PulseSoundOutput::Impl::Connect() {
    if (context && PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return;
    DropContext();
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), options.applicationName.c_str());
    if (!context) throw SoundError("cannot make a sound server connection");
    pa_context_set_state_callback(context, &OnContextState, this);
    // No autospawn: starting a server would fork from this thread and wait
    // for the new server without any bound.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const std::string error = ContextError(context);
        DropContext();
        throw SoundServerUnreachable("no sound server (" + error + ")");
    }
}

void PulseSoundOutput::Impl::OpenStream() {
    const pa_sample_spec spec = SpecOf(clip);
    stream = pa_stream_new(context, "pronunciation", &spec, nullptr);
    if (!stream) throw SoundError("cannot make a sound stream (" + ContextError(context) + ")");
    streamReady = false;
    pa_stream_set_state_callback(stream, &OnStreamState, this);
    pa_stream_set_write_callback(stream, &OnWritable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kLatency, &spec));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
        throw SoundError("the sound server refused the sound (" + ContextError(context) + ")");
    }
}

void PulseSoundOutput::Impl::StopSound() {
    if (startDeadline) {
        pa_threaded_mainloop_get_api(loop)->time_free(startDeadline);
        startDeadline = nullptr;
    }
    waitsForServer = false;
    StopStream();
}

void PulseSoundOutput::Impl::StopStream() {
    if (drain) {
        pa_operation_cancel(drain);
        pa_operation_unref(drain);
        drain = nullptr;
    }
    if (stream) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
            // The server has not made the stream yet, so it cannot be ended
            // yet: it is, as soon as it is made (see OnAbandoned).
            pa_stream_set_state_callback(stream, &OnAbandoned, nullptr);
        } else {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            // Disconnecting drops what the server still holds of the clip.
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        stream = nullptr;
    }
    streamReady = false;
    clip = {};
    written = 0;
}

void PulseSoundOutput::Impl::DropContext() {
    if (!context) return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

void PulseSoundOutput::Impl::Fail(const SoundError& failure) {
    if (onFailure) onFailure(failure);
}

void PulseSoundOutput::Impl::Feed(pa_stream* s, std::size_t bytes) {
    if (s != stream) return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(clip.samples.data());
    const std::size_t total = clip.samples.size() * sizeof(std::int16_t);
    const std::size_t count = std::min(bytes, total - written);
    if (count > 0) {
        // A null free function makes the server connection copy the bytes,
        // so the clip may go away at any time.
        if (pa_stream_write(s, data + written, count, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        written += count;
    }
    // Draining also starts a clip shorter than the server's start-up buffer.
    if (written == total && !drain) drain = pa_stream_drain(s, &OnDrained, this);
}

std::string PulseSoundOutput::Impl::NoAnswer() const {
    return "the sound server did not answer within " + std::to_string(options.startTimeout.count()) + " ms";
}

void PulseSoundOutput::Impl::OnContextState(pa_context* c, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (c != impl->context) return;
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_READY && impl->waitsForServer) {
        impl->waitsForServer = false;
        try {
            impl->OpenStream();
        } catch (const SoundError& error) {
            impl->StopSound();
            impl->Fail(error);
        }
    } else if (!PA_CONTEXT_IS_GOOD(state) && (impl->waitsForServer || impl->stream)) {
        // The connection is left for the next Play to make afresh: it is
        // still inside its own callback here.
        const bool started = impl->stream != nullptr;
        const std::string error = ContextError(c);
        impl->StopSound();
        impl->Fail(SoundServerUnreachable(started ? "the sound server went away (" + error + ")"
                                                  : "no sound server (" + error + ")"));
    }
}

void PulseSoundOutput::Impl::OnStreamState(pa_stream* s, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (s != impl->stream) return;
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) {
        impl->streamReady = true;
        if (impl->startDeadline) {
            pa_threaded_mainloop_get_api(impl->loop)->time_free(impl->startDeadline);
            impl->startDeadline = nullptr;
        }
    } else if (!PA_STREAM_IS_GOOD(state)) {
        const bool started = impl->streamReady;
        const std::string error = ContextError(impl->context);
        impl->StopSound();
        impl->Fail(SoundError(started ? "the sound server ended the sound (" + error + ")"
                                      : "the sound server refused the sound (" + error + ")"));
    }
}

// A stream stopped while the server was still making it: nothing is ever
// written to it, and it is ended once made. Its reference goes when it has
// ended, also when the connection ends first.
void PulseSoundOutput::Impl::OnAbandoned(pa_stream* s, void*) {
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) {
        pa_stream_disconnect(s);
    } else if (!PA_STREAM_IS_GOOD(state)) {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
    }
}

void PulseSoundOutput::Impl::OnWritable(pa_stream* s, std::size_t bytes, void* self) {
    static_cast<Impl*>(self)->Feed(s, bytes);
}

void PulseSoundOutput::Impl::OnDrained(pa_stream* s, int, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (s != impl->stream) return;
    // The operation is still running inside its own callback: release it
    // rather than cancel it.
    pa_operation_unref(impl->drain);
    impl->drain = nullptr;
    impl->StopSound();
}

void PulseSoundOutput::Impl::OnStartDeadline(pa_mainloop_api*, pa_time_event* e, const struct timeval*, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (e != impl->startDeadline) return;
    impl->StopSound();    // frees this timer too
    impl->DropContext();  // a server this slow gets a fresh connection next time
    impl->Fail(SoundServerUnreachable(impl->NoAnswer()));
}

PulseSoundOutput::PulseSoundOutput() : PulseSoundOutput(Options{}) {}

PulseSoundOutput::PulseSoundOutput(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

PulseSoundOutput::~PulseSoundOutput() = default;

void PulseSoundOutput::Play(SoundClip clip) {
    impl_->Play(std::move(clip));
}

void PulseSoundOutput::SetFailureHandler(SoundFailureHandler handler) {
    impl_->SetFailureHandler(std::move(handler));
}

bool PulseSoundOutput::IsPlaying() const {
    return impl_->IsPlaying();
}

}  // namespace platform::pulse
