#include "platform/pulse/PulseSoundOutput.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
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

std::string ContextError(pa_context* context) { return pa_strerror(pa_context_errno(context)); }

// How far ahead the server may play. Left to itself it buffers seconds: a
// short word would then end (and let the next one start) that much later.
constexpr pa_usec_t kLatency = 100 * 1000;

}  // namespace

struct PulseSoundOutput::Impl {
    explicit Impl(Options opts);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void Play(SoundClip clip);
    bool IsPlaying() const;

    // All of these run with the loop locked.
    void Connect(pa_usec_t deadline);
    void Start(SoundClip clip, pa_usec_t deadline);
    void StopStream();
    void DropContext();
    void Feed(pa_stream* s, std::size_t bytes);
    template <class Done>
    bool WaitUntil(Done done, pa_usec_t deadline);
    std::string NoAnswer() const;

    static void OnContextState(pa_context*, void* self);
    static void OnStreamState(pa_stream*, void* self);
    static void OnWritable(pa_stream* s, std::size_t bytes, void* self);
    static void OnDrained(pa_stream* s, int success, void* self);
    static void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    Options options;
    std::mutex playMutex;  // one Play at a time: waits below release the loop lock
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;  // the clip playing, until the server has played it
    pa_operation* drain = nullptr;
    SoundClip clip;
    std::size_t written = 0;  // bytes of clip handed to the server
    bool deadlinePassed = false;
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
        StopStream();
        DropContext();
    }
    pa_threaded_mainloop_stop(loop);  // joins the loop thread
    pa_threaded_mainloop_free(loop);
}

void PulseSoundOutput::Impl::Play(SoundClip next) {
    std::lock_guard serial(playMutex);
    const pa_usec_t deadline =
        pa_rtclock_now() + static_cast<pa_usec_t>(std::max<std::int64_t>(options.startTimeout.count(), 1)) * 1000;
    LoopLock lock(loop);
    // The sound asked for replaces the one playing even when it cannot start.
    StopStream();
    if (next.samples.empty() || next.channels == 0) throw SoundError("the sound is empty");
    if (next.samples.size() % next.channels != 0) throw SoundError("the sound ends inside a frame");
    Connect(deadline);
    Start(std::move(next), deadline);
}

bool PulseSoundOutput::Impl::IsPlaying() const {
    LoopLock lock(loop);
    if (!stream) return false;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_CREATING || state == PA_STREAM_READY;
}

void PulseSoundOutput::Impl::Connect(pa_usec_t deadline) {
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY) return;
    DropContext();  // gone or never answered: start afresh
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
    const bool settled = WaitUntil([this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
                                                   pa_context_get_state(context) == PA_CONTEXT_READY; },
                                   deadline);
    if (!settled) {
        DropContext();
        throw SoundServerUnreachable(NoAnswer());
    }
    if (pa_context_get_state(context) != PA_CONTEXT_READY) {
        const std::string error = ContextError(context);
        DropContext();
        throw SoundServerUnreachable("no sound server (" + error + ")");
    }
}

void PulseSoundOutput::Impl::Start(SoundClip next, pa_usec_t deadline) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = next.rate;
    spec.channels = static_cast<std::uint8_t>(std::min(next.channels, 255u));
    if (next.channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
        throw SoundError("cannot play a sound of " + std::to_string(next.channels) + " channels at " +
                         std::to_string(next.rate) + " Hz");
    }
    stream = pa_stream_new(context, "pronunciation", &spec, nullptr);
    if (!stream) throw SoundError("cannot make a sound stream (" + ContextError(context) + ")");
    clip = std::move(next);
    written = 0;
    pa_stream_set_state_callback(stream, &OnStreamState, this);
    pa_stream_set_write_callback(stream, &OnWritable, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<std::uint32_t>(-1);
    buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kLatency, &spec));
    buffer.prebuf = static_cast<std::uint32_t>(-1);
    buffer.minreq = static_cast<std::uint32_t>(-1);
    buffer.fragsize = static_cast<std::uint32_t>(-1);
    if (pa_stream_connect_playback(stream, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
        const std::string error = ContextError(context);
        StopStream();
        throw SoundError("the sound server refused the sound (" + error + ")");
    }
    const bool settled = WaitUntil(
        [this] {
            const pa_stream_state_t state = pa_stream_get_state(stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        deadline);
    if (!settled) {
        StopStream();
        DropContext();  // a server this slow gets a fresh connection next time
        throw SoundServerUnreachable(NoAnswer());
    }
    if (pa_stream_get_state(stream) != PA_STREAM_READY) {
        const std::string error = ContextError(context);
        StopStream();
        throw SoundError("the sound server refused the sound (" + error + ")");
    }
}

void PulseSoundOutput::Impl::StopStream() {
    if (drain) {
        pa_operation_cancel(drain);
        pa_operation_unref(drain);
        drain = nullptr;
    }
    if (stream) {
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        // Disconnecting drops what the server still holds of the clip.
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }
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

template <class Done>
bool PulseSoundOutput::Impl::WaitUntil(Done done, pa_usec_t deadline) {
    deadlinePassed = false;
    pa_time_event* timer = pa_context_rttime_new(context, deadline, &OnDeadline, this);
    if (!timer) return done();
    while (!done() && !deadlinePassed) pa_threaded_mainloop_wait(loop);
    pa_threaded_mainloop_get_api(loop)->time_free(timer);
    return done();
}

std::string PulseSoundOutput::Impl::NoAnswer() const {
    return "the sound server did not answer within " + std::to_string(options.startTimeout.count()) + " ms";
}

void PulseSoundOutput::Impl::OnContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
}

void PulseSoundOutput::Impl::OnStreamState(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Impl*>(self)->loop, 0);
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
    impl->StopStream();
    pa_threaded_mainloop_signal(impl->loop, 0);
}

void PulseSoundOutput::Impl::OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* impl = static_cast<Impl*>(self);
    impl->deadlinePassed = true;
    pa_threaded_mainloop_signal(impl->loop, 0);
}

PulseSoundOutput::PulseSoundOutput() : PulseSoundOutput(Options{}) {}

PulseSoundOutput::PulseSoundOutput(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

PulseSoundOutput::~PulseSoundOutput() = default;

void PulseSoundOutput::Play(SoundClip clip) { impl_->Play(std::move(clip)); }

bool PulseSoundOutput::IsPlaying() const { return impl_->IsPlaying(); }

}  // namespace platform::pulse
