#pragma once
// A PulseAudio server of the test's own: started with a null sink in a
// private folder (its own runtime and home folders, a socket no other
// program uses), stopped at the end. A recorder listens to what reaches the
// sink through its monitor.

#include <fcntl.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/SoundOutput.h"
#include "tests/common/TempDir.h"
#include "tests/data/audio/audio_fixture.h"

namespace testsupport {

// The server creates the sink under this name and the recorder opens the name with ".monitor"
// added, so both must use the same constant.
inline constexpr const char* kNullSink = "lexnull";

class PulseServer {
public:
    PulseServer() : folder_("lexmora-pulse") {
        for (const char* sub : {"run", "home", "config"}) std::filesystem::create_directories(folder_.Path() / sub);
        // Runtime folders are meant to be open to their owner alone, whereas create_directories
        // follows the umask.
        std::filesystem::permissions(folder_.Path() / "run", std::filesystem::perms::owner_all);
        address_ = "unix:" + folder_.File("native");
        Start();
    }
    ~PulseServer() { Stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    const std::string& Address() const { return address_; }

    // Ends the server at once, the way a crash would.
    void Kill() {
        // Without this check, kill with -1 would signal every process the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        // After waitpid the number may be given to another process. Resetting it also makes the
        // later Stop in the destructor do nothing.
        pid_ = -1;
    }

    // The playback streams the server has now.
    int SinkInputs() const { return CountLines(Pactl({"list", "short", "sink-inputs"})); }
    // The long listing includes stream properties, so callers can search it for application and
    // stream names.
    std::string SinkInputDetails() const { return Pactl({"list", "sink-inputs"}); }

    // Takes the sink away, as unplugging the only speakers does: the streams
    // playing end, and new ones have nowhere to go. AddSink puts it back.
    void RemoveSink() const { Pactl({"unload-module", "module-null-sink"}); }
    void AddSink() const {
        Pactl({"load-module", "module-null-sink", std::string("sink_name=") + kNullSink, "rate=44100"});
    }

private:
    void Start() {
        const std::string runtime = folder_.File("run");
        std::vector<std::string> env = {"HOME=" + folder_.File("home"), "XDG_RUNTIME_DIR=" + runtime,
                                        "PULSE_RUNTIME_PATH=" + runtime, "XDG_CONFIG_HOME=" + folder_.File("config"),
                                        "PATH=/usr/bin:/bin"};
        std::vector<std::string> args = {
            "pulseaudio",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "-n",
            "--use-pid-file=no",
            "--realtime=no",
            "--high-priority=no",
            "--log-level=error",
            "--log-target=stderr",
            std::string("--load=module-null-sink sink_name=") + kNullSink + " rate=44100",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + folder_.File("native")};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, folder_.File("server.log").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int spawned = ::posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) throw std::runtime_error("cannot start pulseaudio (a test dependency)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (RunProgram({"pactl", "-s", address_, "info"}).exitCode != 0) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                throw std::runtime_error("pulseaudio ended at start: " + ReadFile(folder_.File("server.log")));
            }
            if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("pulseaudio did not start");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // The server gets 100 polls of 50 ms, about five seconds, to end by itself before it is
        // killed.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Kill();
    }

    std::string Pactl(std::vector<std::string> args) const {
        // Naming the address sends each query to this server and not to the user's default one.
        args.insert(args.begin(), {"pactl", "-s", address_});
        return RunProgram(args).output;
    }

    static int CountLines(const std::string& text) {
        int lines = 0;
        for (char c : text) lines += c == '\n';
        return lines;
    }

    TempDir folder_;
    std::string address_;
    pid_t pid_ = -1;
};

// A sound server that takes connections into its queue and never answers
// them: a client gets as far as connecting and then hears nothing.
class SilentServer {
public:
    SilentServer() : folder_("lexmora-silent"), path_(folder_.File("native")) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("cannot make the silent server's socket");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            ::close(listener_);
            throw std::runtime_error("cannot listen as the silent server");
        }
    }
    ~SilentServer() { ::close(listener_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Address() const { return "unix:" + path_; }

private:
    TempDir folder_;
    std::string path_;
    int listener_ = -1;
};

// Records what the null sink plays, 8 kHz mono, from construction to Stop().
class SinkRecorder {
public:
    static constexpr unsigned kRate = 8000;

    explicit SinkRecorder(const std::string& server) {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // 8000 samples of 2 bytes, divided by 100, give 160 bytes, the same amount as one chunk of
        // 80 samples in Record.
        attr.fragsize = kRate * 2 / 100;  // 10 ms: the recording keeps up with the sink
        const std::string monitor = std::string(kNullSink) + ".monitor";
        int error = 0;
        stream_ = pa_simple_new(server.c_str(), "lexmora-test", PA_STREAM_RECORD, monitor.c_str(), "monitor", &spec,
                                nullptr, &attr, &error);
        if (!stream_) throw std::runtime_error(std::string("cannot record the sink: ") + pa_strerror(error));
        thread_ = std::thread([this] { Record(); });
        // A null sink that had nobody to serve sleeps up to two seconds
        // before its monitor delivers: wait until the recording runs.
        std::unique_lock lock(mutex_);
        // The predicate also covers samples that arrived before the wait began, so an early
        // notification is not lost.
        if (!live_.wait_for(lock, std::chrono::seconds(10), [this] { return !samples_.empty(); })) {
            // Stop joins the reader and then takes the same mutex, so holding the lock here would
            // deadlock.
            lock.unlock();
            // A constructor that throws gets no destructor call, and destroying a thread that is
            // still joinable would terminate the program.
            Stop();
            throw std::runtime_error("the sink's monitor delivers nothing");
        }
        // What arrived while waiting is dropped, so the recording begins when the constructor
        // returns.
        samples_.clear();
    }
    ~SinkRecorder() { Stop(); }
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // What has reached the sink so far; the recording goes on.
    platform::SoundClip Recorded() const {
        std::lock_guard lock(mutex_);
        return {kRate, 1, samples_};
    }

    // Ends the reader, then frees the stream it was using; the other order would pull the stream
    // away during a read. A second call, such as the destructor's, skips both and returns the same
    // samples.
    platform::SoundClip Stop() {
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            pa_simple_free(stream_);
        }
        std::lock_guard lock(mutex_);
        return {kRate, 1, samples_};
    }

private:
    void Record() {
        std::vector<std::int16_t> chunk(kRate / 100);
        while (!stop_) {
            int error = 0;
            // The read blocks until a chunk is full, so it happens before the lock is taken. Stop
            // is noticed only between reads.
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * 2, &error) < 0) return;
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
            live_.notify_all();
        }
    }

    pa_simple* stream_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable live_;
    std::vector<std::int16_t> samples_;
};

// A sine tone of a quarter of full scale.
inline platform::SoundClip Tone(double frequency, double seconds, unsigned rate = 22050, unsigned channels = 1) {
    platform::SoundClip clip{rate, channels, {}};
    // Part frames are cut off: 0.005 s at 22050 Hz is 110.25, which gives 110 frames. Each frame
    // repeats its value once per channel.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * 3.141592653589793 * frequency * i / rate));
        for (unsigned c = 0; c < channels; ++c) clip.samples.push_back(value);
    }
    return clip;
}

// The recording in 40 ms windows, one letter each: 'A' for the 440 Hz tone,
// 'B' for the 880 Hz one, 'M' for both, '.' for silence, '?' for other sound.
inline std::string Timeline(const platform::SoundClip& recording) {
    // 8000 / 25 gives 320 samples per window. A shorter rest at the end gets no letter, and a
    // recording under 40 ms gives an empty string.
    constexpr std::size_t kWindow = SinkRecorder::kRate / 25;
    std::string line;
    for (std::size_t at = 0; at + kWindow <= recording.Frames(); at += kWindow) {
        const bool a = ToneLevel(recording, 440, 0, at, kWindow) > 2000;
        const bool b = ToneLevel(recording, 880, 0, at, kWindow) > 2000;
        double energy = 0;
        for (std::size_t i = at; i < at + kWindow; ++i) energy += double(recording.samples[i]) * recording.samples[i];
        // This is the root mean square of the window. A full tone with a peak of 8000 comes to
        // about 5657, far above the limit of 100.
        const bool silent = std::sqrt(energy / kWindow) < 100;
        // Tones are tested before silence, so '?' is left for audible windows where neither tone
        // is strong enough, such as one that a tone only just enters.
        line += a && b ? 'M' : a ? 'A' : b ? 'B' : silent ? '.' : '?';
    }
    return line;
}

// How many 40 ms windows of the recording hold sound rather than silence.
inline std::size_t SoundWindows(const platform::SoundClip& recording) {
    const std::string line = Timeline(recording);
    return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) { return c != '.'; }));
}

// Waits until done() or the time is up; true when done.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testsupport
