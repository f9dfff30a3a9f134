// kavo-runner: the headless game. Serves the sample content on a loopback port (or uses a real resource
// server), then runs the world from the splash scene through the boot, the patch flow and the launcher to
// the root scene of the downloaded module, printing the log and the patch progress. The patch window's
// boxes are answered as a user would: OK. A successful run ends with the module's marker line.
//
// Exit status: 0 once the root scene runs the module; 1 when it stopped short (a limit, a refused module,
// the application quit); 2 for bad options or content.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/singleton_mgr.h"
#include "platform/assets/asset_system.h"
#include "platform/assets/crypto.h"
#include "platform/assets/http_remote_fetcher.h"
#include "platform/assets/streams.h"
#include "platform/core/format.h"
#include "platform/core/numbers.h"
#include "platform/engine/application.h"
#include "platform/engine/log.h"
#include "platform/gameframework/event_bus.h"
#include "platform/net/http_client.h"
#include "platform/runtime/host.h"
#include "platform/runtime/world.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/frame_snapshot.h"
#include "platform/ui/screen.h"
#include "startup/global_mgr.h"
#include "startup/patch/fsm_initialize_services.h"
#include "startup/patch/patch_events.h"
#include "startup/patch/patch_window.h"
#include "startup/startup_scenes.h"
#include "startup/startup_status.h"
#include "tools/alloc_count/allocation_counter.h"
#include "tools/devserver/dev_server.h"
#include "tools/kavo-runner/demo_scenario.h"
#include "tools/packaging/package_builder.h"

namespace {

namespace fs = std::filesystem;

// The staged sample content the build made, empty when it did not say. A constant rather than a fallback
// #define, which would reach the files compiled after this one in its unity batch.
#ifdef KAVO_SAMPLE_CONTENT_DIR
constexpr const char* kSampleContentDir = KAVO_SAMPLE_CONTENT_DIR;
#else
// Leaves Options::content empty, which main refuses unless --content or --server is given.
constexpr const char* kSampleContentDir = "";
#endif

namespace assets = kavo::platform::assets;
using kavo::Format;
using kavo::platform::Log;
using kavo::platform::LogEntry;
using kavo::platform::LogLevel;

// The line the sample module logs once its root scene runs.
constexpr std::string_view kMarker = "sample module: root scene running";
// Each name is both the folder looked up under the content folder and the name the package is
// built under.
constexpr const char* kPackages[] = {"MainPackage", "RawPackage"};

constexpr const char* kUsage =
    "usage: kavo-runner [--server URL | --content DIR] [--data DIR] [--realtime] [--frames N] [--seconds S]\n"
    "                   [--steady-frames N] [--download-min-rate B] [--download-grace S]\n"
    "                   [--screen WxH] [--safe-area x,y,w,h] [--orientation O] [--snapshot FILE.svg]\n"
    "  --server URL   use a resource server (http(s)://host[:port]) instead of serving the sample content\n"
    "  --content DIR  serve DIR/MainPackage and DIR/RawPackage (default: the built sample content); without\n"
    "                 DIR/RawPackage, the built sample's RawPackage (its signed module) is served\n"
    "  --data DIR     persistent data folder, kept between runs (default: a fresh temporary folder)\n"
    "  --realtime     step the world on the wall clock (default: 1/60 s of game time per frame, at once)\n"
    "  --frames N     give up after N frames\n"
    "  --seconds S    give up after S seconds of game time (default 120)\n"
    "  --steady-frames N  after the root scene, step N frames to settle, then N more counting the heap\n"
    "                 allocations they make (steady frames should make none)\n"
    "  --download-min-rate B  a download try fails below B bytes/s on average (default 4096)\n"
    "  --download-grace S     seconds every download try gets on top of that (default 15)\n"
    "  --screen WxH           screen size in pixels (default 1080x2400)\n"
    "  --safe-area x,y,w,h    the screen's safe area in pixels, origin bottom-left (default: all of it)\n"
    "  --orientation O        portrait, portrait-upside-down, landscape-left or landscape-right\n"
    "  --snapshot FILE.svg    at the end, write the canvases of the last frame as an SVG picture\n"
    "  --demo                 then play the demonstration shooter (seeded) from its home window to a battle and\n"
    "                         back; the run ends with the demonstration's marker line\n";

// An empty optional means that the option was not given: the screen then keeps the host's values,
// frames has no limit and no snapshot is written.
struct Options {
    std::optional<std::string> server;
    fs::path content = kSampleContentDir;
    std::optional<fs::path> data;
    bool realtime = false;
    std::optional<long> frames;
    double seconds = 120;
    long steadyFrames = 0;
    assets::DownloadLimits downloadLimits;
    std::optional<std::pair<int, int>> screen;
    std::optional<kavo::Rect> safeArea;
    std::optional<kavo::platform::ui::ScreenOrientation> orientation;
    std::optional<fs::path> snapshot;
    bool demo = false;
};

// A positive number by the platform's grammar.
std::optional<double> ParsePositive(const std::string& text) {
    const std::optional<double> value = kavo::ParseNumber<double>(text);
    // Written as a negated test so that NaN is refused as well. Infinity passes, so callers that
    // need a finite number check that themselves.
    if (!value || !(*value > 0)) return std::nullopt;
    return value;
}

// Parses argv; an error text when the options are wrong.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
    // Options with no value are handled first, then the name is checked before the value is looked
    // for, so an unknown last argument is reported as unknown rather than as lacking a value. A
    // repeated option keeps its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--demo") {
            options.demo = true;
            continue;
        }
        if (arg == "--realtime") {
            options.realtime = true;
            continue;
        }
        if (arg != "--server" && arg != "--content" && arg != "--data" && arg != "--frames" &&
            arg != "--seconds" && arg != "--steady-frames" && arg != "--download-min-rate" &&
            arg != "--download-grace" && arg != "--screen" && arg != "--safe-area" && arg != "--orientation" && arg != "--snapshot")
            return "unknown option " + arg;
        if (i + 1 >= argc) return arg + " needs a value";
        // Taken as it stands even when it starts with a dash; the increment makes the loop step
        // over it.
        const std::string value = argv[++i];
        if (arg == "--server") {
            if (!kavo::IsValidServerAddress(value))
                return "--server needs http(s)://host[:port], got " + value;
            options.server = value;
        } else if (arg == "--screen") {
            options.screen = kavo::platform::ui::ParseScreenSize(value);
            if (!options.screen) return "--screen needs WIDTHxHEIGHT in pixels, got " + value;
        } else if (arg == "--safe-area") {
            options.safeArea = kavo::platform::ui::ParseSafeArea(value);
            if (!options.safeArea) return "--safe-area needs x,y,width,height in pixels, got " + value;
        } else if (arg == "--orientation") {
            options.orientation = kavo::platform::ui::ParseScreenOrientation(value);
            if (!options.orientation)
                return "--orientation needs portrait, portrait-upside-down, landscape-left or landscape-right, got " +
                       value;
        } else if (arg == "--snapshot") {
            options.snapshot = value;
        } else if (arg == "--content") {
            options.content = value;
        } else if (arg == "--data") {
            options.data = value;
        } else if (arg == "--download-grace") {
            const std::optional<double> number = kavo::ParseNumber<double>(value);
            // Zero is allowed here, unlike in ParsePositive. The negated comparison refuses NaN.
            if (!number || !std::isfinite(*number) || !(*number >= 0))
                return arg + " needs a number of seconds, 0 or more, got " + value;
            options.downloadLimits.graceSeconds = *number;
        } else if (arg == "--download-min-rate") {
            auto number = ParsePositive(value);
            if (!number || !std::isfinite(*number)) return arg + " needs a positive number, got " + value;
            options.downloadLimits.minAverageBytesPerSecond = *number;
        } else {
            // Only --frames, --steady-frames and --seconds get this far.
            auto number = ParsePositive(value);
            if (!number) return arg + " needs a positive number, got " + value;
            if (arg == "--frames" || arg == "--steady-frames") {
                // Checked, so that "1e300" or "Infinity" is refused rather than cast out of range.
                const std::optional<long> whole = kavo::NearestInteger<long>(*number);
                // Converting back shows whether rounding changed the number: 2.5 does not survive
                // it and is refused, 120 does. As the number is positive and whole, a count is at
                // least 1. Below, emplace() creates the optional's value and yields a reference to
                // it, so both arms name a long to assign to.
                if (!whole || static_cast<double>(*whole) != *number) return arg + " needs a whole number";
                (arg == "--frames" ? options.frames.emplace() : options.steadyFrames) = *whole;
            } else {
                options.seconds = *number;
            }
        }
    }
    return std::nullopt;
}

// Makes a new, uniquely named folder and returns its path; removing it is up to the caller.
fs::path MakeTempFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// A version that changes whenever the package's source content does.
std::string ContentVersion(const fs::path& source) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; without the sort the same content could get
    // different versions.
    std::sort(files.begin(), files.end());
    assets::Sha256Hasher hasher;
    for (const fs::path& file : files) {
        // Relative to the source, so that the same content in another folder gets the same
        // version.
        const std::string name = fs::relative(file, source).generic_string();
        const assets::Bytes bytes = assets::ReadFileBytes(file);
        // Name and size, each ended by a zero byte, mark where every file's part begins and ends.
        // Without them a file "ab" holding "c" and a file "a" holding "bc" would feed the same
        // bytes to the hash.
        const std::string header = name + '\0' + std::to_string(bytes.size()) + '\0';
        hasher.Update(assets::AsBytes(header));
        hasher.Update(bytes);
    }
    // Twelve hex digits keep 48 bits of the hash, giving a version of 13 characters with the "v".
    return "v" + hasher.FinishHex().substr(0, 12);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Prints every log entry with the game time. The module's marker line is kept back and printed last, after
// the runner's summary, so that a successful run ends with it.
class RunnerLogSink final : public kavo::platform::LogSink {
  public:
    void Write(const LogEntry& entry) override {
        // Comes first, so that after Quiet() an entry neither prints nor reads the clock.
        if (m_quiet) return;
        char prefix[48];
        // Pads time and level to fixed widths so that the texts line up: 1.5 s prints as "[
        // 1.500]". snprintf cuts off whatever would not fit the buffer.
        std::snprintf(prefix, sizeof prefix, "[%8.3f] %-7s ", kavo::platform::CurrentClock().Time(),
                      std::string(kavo::platform::LogLevelName(entry.level)).c_str());
        std::string line = prefix + entry.text;
        // Only the first marker is held back; a later one is printed like any other line.
        if (!m_marker && entry.text.starts_with(kMarker)) {
            m_marker = std::move(line);
            return;
        }
        std::printf("%s\n", line.c_str());
    }
    bool MarkerSeen() const { return m_marker.has_value(); }
    void PrintMarker() const {
        if (m_marker) std::printf("%s\n", m_marker->c_str());
    }
    // Drops what is logged from now on (the shutdown).
    void Quiet() { m_quiet = true; }

  private:
    // Both the held line and the sign that the root scene has run: MarkerSeen() only asks whether
    // it is set.
    std::optional<std::string> m_marker;
    bool m_quiet = false;
};

// One run of the game from set-up to clean-up. Run prepares the content server and the engine,
// then steps the world until the sink has seen the marker or there is a reason to stop. The
// destructor takes everything down again, also when Run returned early or threw. The engine state
// it sets up belongs to the whole process, so there should be one Runner at a time.
class Runner {
  public:
    explicit Runner(Options options) : m_options(std::move(options)) {}

    int Run() {
        // Taken before the content is packed, so the wall time printed at the end includes
        // packing.
        const auto started = std::chrono::steady_clock::now();
        m_work = MakeTempFolder("kavo-runner-");
        // The default lies inside the work folder and is removed with it by the destructor; a
        // folder given with --data is used in place and kept.
        const fs::path data = m_options.data.value_or(m_work / "data");
        fs::create_directories(data);
        std::printf("runner: data folder %s\n", data.string().c_str());

        if (m_options.server) {
            kavo::SetServerAddressOverride(*m_options.server);
            std::printf("runner: resource server %s\n", m_options.server->c_str());
        } else if (int status = ServeContent(); status != 0) {
            return status;
        }

        // The order matters: the server address is set by now, the engine must exist before
        // World::Current() is used, and the listeners are in place before the splash scene loads,
        // so that no early patch event is missed.
        SetUpEngine(data);
        ListenToPatch();
        kavo::RegisterStartupScenes({.playMode = assets::EPlayMode::Host, .agreementEditor = true});
        auto& world = kavo::platform::World::Current();
        world.Scenes().LoadScene(kavo::kSplashScene);

        const double dt = 1.0 / 60.0;
        auto last = std::chrono::steady_clock::now();
        long frames = 0;
        std::string reason;
        while (true) {
            double step = dt;
            if (m_options.realtime) {
                // Sleeps out the rest of the frame, then steps by the time that really passed:
                // waking 20 ms after the last frame gives a step of 0.020 s. As last moves to now,
                // a late frame is not made up for by shorter ones.
                std::this_thread::sleep_until(last + std::chrono::duration<double>(dt));
                auto now = std::chrono::steady_clock::now();
                step = Seconds(now - last);
                last = now;
            }
            world.Step(step);
            ++frames;
            // Tested right after the step and before every limit, so a marker that arrives on the
            // last allowed frame still counts: with --frames 500, reaching the root scene on frame
            // 500 is a success.
            if (m_sink->MarkerSeen()) break;
            // Done before the checks below, so that Where() can name the box answered in this very
            // frame.
            AnswerBoxes();
            if (auto stop = StopReason(); !stop.empty()) {
                reason = stop;
                break;
            }
            if (m_options.frames && frames >= *m_options.frames) {
                reason = Format("the frame limit ({0}) was reached {1}", *m_options.frames, Where());
                break;
            }
            if (world.GetClock().Time() >= m_options.seconds) {
                reason =
                    Format("the time limit ({0} s of game time) was reached {1}", m_options.seconds, Where());
                break;
            }
            // Without the wall clock, frames follow each other at once, and game time could reach
            // its limit while a download is still under way. Waiting on the client gives the
            // transfers real time to proceed.
            if (m_fetcher && !m_options.realtime) m_fetcher->Client()->Wait(1);
        }

        const double wall = Seconds(std::chrono::steady_clock::now() - started);
        // Printed for failed runs too, where it shows how far the download came.
        PrintFetched();
        std::printf("runner: GlobalMgr language %d\n", static_cast<int>(kavo::GlobalMgr::Inst().curLanguage));
        if (!reason.empty()) {
            // The result is not looked at, since the run already ends with status 1.
            WriteSnapshot();
            std::printf("runner: FAILED: %s\n", reason.c_str());
            std::fflush(stdout);
            return 1;
        }
        std::printf("runner: root scene runs the module after %.3f s (%ld frames, %.3f s of game time)\n",
                    wall, frames, world.GetClock().Time());
        // With none of the options below this is the last line of the run; a demonstration, the
        // steady frame count and the snapshot each print after it.
        m_sink->PrintMarker();
        if (m_options.demo) {
            // A failed demonstration ends the run here, before the steady frames and the snapshot.
            if (int status = RunDemo(world, dt); status != 0) return status;
        }
        // Comes after the demonstration, so with --demo the frames counted are those of the home
        // window it returned to.
        if (m_options.steadyFrames > 0) CountSteadyFrames(world, dt);
        if (!WriteSnapshot()) return 1;
        std::fflush(stdout);
        return 0;
    }

    // The canvases of the last frame, when --snapshot asks; false when the file could not be written.
    bool WriteSnapshot() {
        if (!m_options.snapshot) return true;
        const auto result = kavo::platform::ui::WriteFrameSnapshot(*m_options.snapshot);
        std::printf("runner: %s %s\n", result.ok ? "snapshot written to" : "FAILED: snapshot:", result.message.c_str());
        return result.ok;
    }

    // The demonstration shooter, from DefaultPackage of the content (else of the built sample).
    int RunDemo(kavo::platform::World& world, double dt) {
        kavo::runner::DemoOptions demo;
        // Content without a DefaultPackage folder falls back to the built sample's, as
        // ServeContent does for RawPackage.
        demo.packageSource = m_options.content / "DefaultPackage";
        if (!fs::is_directory(demo.packageSource))
            demo.packageSource = fs::path(kSampleContentDir) / "DefaultPackage";
        // The package built for the demonstration lands in the work folder and is removed with it.
        demo.work = m_work;
        demo.dt = dt;
        return kavo::runner::RunDemoScenario(world, demo);
    }

    // Steps the running module's frames, then as many again under the allocation counter.
    void CountSteadyFrames(kavo::platform::World& world, double dt) {
        const long frames = m_options.steadyFrames;
        // These frames are not counted: they let buffers and caches grow to the size they keep, so
        // that the second loop shows only what each further frame costs.
        for (long i = 0; i < frames; ++i)
            world.Step(dt);
        kavo::tools::AllocationCounter counter;
        for (long i = 0; i < frames; ++i)
            world.Step(dt);
        // Read before anything is printed, so that allocations made by printing are not counted.
        const long blocks = counter.Count();
        std::printf("runner: %ld steady frames allocated %ld blocks (%zu bytes)\n", frames, blocks,
                    counter.Bytes());
    }

    // Also runs while an exception leaves main's try block, and after an early return from Run.
    // Sink, server and work folder may not have been set by then, hence the tests.
    ~Runner() {
        // The singletons are disposed as the framework's shutdown does, then the host takes the process down
        // (the world's objects first, their hooks may still log), then the server and the temporary folders.
        if (m_sink) m_sink->Quiet();
        kavo::SingletonMgr::Dispose();
        kavo::platform::Host::Shutdown();
        m_fetcher.reset();
        if (m_server) m_server->Stop();
        // The error_code form reports failure without throwing; an exception leaving a destructor
        // would end the process.
        std::error_code ec;
        if (!m_work.empty()) fs::remove_all(m_work, ec);
    }

  private:
    // Packs each package into the work folder, starts the loopback server on it and points the
    // game there. Returns 0, or 2 with the reason on stderr when a source is absent or cannot be
    // packed.
    int ServeContent() {
        const fs::path server = m_work / "server";
        const std::string folder = kavo::HostServerFolder();
        for (const char* package : kPackages) {
            fs::path source = m_options.content / package;
            const fs::path built = fs::path(kSampleContentDir) / package;
            // Only RawPackage has this fallback. With no built sample the constant is empty and
            // built is just "RawPackage", which has no parent; testing that keeps a folder of the
            // same name in the current directory from being served.
            if (!fs::is_directory(source) && std::string_view(package) == "RawPackage" &&
                !built.parent_path().empty() && fs::is_directory(built)) {
                // The source tree holds no module: that is built and signed into the staged content.
                std::printf("runner: %s has no %s; serving the built sample's %s\n",
                            m_options.content.string().c_str(), package, built.string().c_str());
                source = built;
            }
            if (!fs::is_directory(source)) {
                std::fprintf(stderr, "kavo-runner: no package source %s\n", source.string().c_str());
                return 2;
            }
            assets::PackOptions pack;
            pack.sourceFolder = source;
            // relative_path() drops a leading slash. Joining with an absolute path would replace
            // the left side: server / "/a/b" is "/a/b", while server / "a/b" stays under the
            // server folder, where DevServer looks for /a/b.
            pack.outputFolder = server / fs::path(folder).relative_path();
            pack.packageName = package;
            // Derived from the content, so a later run on the same --data folder sees a new
            // version only when the files have changed.
            pack.packageVersion = ContentVersion(source);
            // Covers the build alone; an exception from ContentVersion goes up to main, which also
            // returns 2.
            try {
                auto result = assets::BuildPackage(pack);
                std::printf("runner: packed %s %s (%zu files)\n", package, pack.packageVersion.c_str(),
                            result.manifest.files.size());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "kavo-runner: cannot pack %s: %s\n", package, e.what());
                return 2;
            }
        }
        m_server = std::make_unique<kavo::devserver::DevServer>(server);
        m_server->Start();
        // The port is chosen by Start(), so the address can only be set after it.
        kavo::SetServerAddressOverride(m_server->BaseUrl());
        std::printf("runner: serving %s at %s\n", m_options.content.string().c_str(),
                    m_server->BaseUrl().c_str());
        return 0;
    }

    // Brings up the host with the runner's log sink and data folder, then applies the screen and
    // asset options. Run calls it before any scene is loaded, so the boot sees these settings from
    // its first frame.
    void SetUpEngine(const fs::path& data) {
        m_sink = std::make_shared<RunnerLogSink>();
        kavo::platform::HostConfig config;
        config.logSink = m_sink;
        config.settingsFile = data / "settings.json";
        config.persistentDataPath = data;
        kavo::platform::Host::Initialize(std::move(config));
        auto& screen = kavo::platform::ui::Screen::Current();
        // Each setting is applied only when its option was given, the size first, as the safe area
        // is measured in that screen's pixels.
        if (m_options.screen) screen.SetSize(m_options.screen->first, m_options.screen->second);
        if (m_options.safeArea) screen.SetSafeArea(*m_options.safeArea);
        if (m_options.orientation) screen.SetOrientation(*m_options.orientation);
        Log::Info(Format("screen {0}x{1}, safe area ({2}, {3}, {4}, {5}), {6}", screen.Width(), screen.Height(),
                         screen.SafeArea().x, screen.SafeArea().y, screen.SafeArea().width,
                         screen.SafeArea().height, screen.Orientation()));
        assets::AssetSystem::SetPersistentRoot(data);
        assets::AssetSystem::SetDownloadLimits(m_options.downloadLimits);
        // ServeContent names no built-in folder, so the served packages leave nothing here and
        // have to be downloaded; the demonstration later builds its own package into the built-in
        // root.
        assets::AssetSystem::SetBuildinRoot(m_work / "app");
        // Kept as a member too, because Run waits on its client between frames.
        m_fetcher = std::make_shared<assets::HttpRemoteFetcher>();
        assets::AssetSystem::SetRemoteFetcher(m_fetcher);
    }

    void ListenToPatch() {
        using P = kavo::PatchEventDefine;
        // The group is a member because one listener captures this; it must not go on receiving
        // events after the Runner is gone.
        m_patchEvents
            .AddListener<P::PatchStatesChange>(
                [](const P::PatchStatesChange& m) { std::printf("patch: %s\n", m.Tips.c_str()); })
            .AddListener<P::FoundUpdateFiles>([](const P::FoundUpdateFiles& m) {
                std::printf("patch: found %d files (%lld bytes) to download\n", m.TotalCount,
                            static_cast<long long>(m.TotalSizeBytes));
            })
            .AddListener<P::DownloadProgressUpdate>([this](const P::DownloadProgressUpdate& m) {
                // Progress events also arrive while a file is only partly loaded. Printing when
                // the file count changes gives one line per step: counts 0, 0, 1 print two lines.
                if (m.CurrentDownloadCount == m_lastProgressCount) return;
                m_lastProgressCount = m.CurrentDownloadCount;
                std::printf("patch: downloaded %d/%d files, %lld/%lld bytes\n", m.CurrentDownloadCount,
                            m.TotalDownloadCount, static_cast<long long>(m.CurrentDownloadSizeBytes),
                            static_cast<long long>(m.TotalDownloadSizeBytes));
            })
            .AddListener<P::WebFileDownloadFailed>([](const P::WebFileDownloadFailed& m) {
                std::printf("patch: download of %s failed: %s\n", m.FileName.c_str(), m.Error.c_str());
            })
            .AddListener<P::InitializeFailed>(
                [](const auto&) { std::printf("patch: initialisation failed\n"); })
            .AddListener<P::PackageVersionUpdateFailed>(
                [](const auto&) { std::printf("patch: version request failed\n"); })
            .AddListener<P::PatchManifestUpdateFailed>(
                [](const auto&) { std::printf("patch: manifest request failed\n"); });
    }

    // Answers every box the patch window shows with OK, as a user would.
    void AnswerBoxes() {
        auto window = kavo::platform::World::Current().Scenes().FindObjectOfType<kavo::PatchWindow>();
        // Null while no patch window exists, such as before the patch flow opens it or after it
        // has closed.
        if (!window) return;
        for (const auto& box : window->VisibleMessageBoxes()) {
            // Copied before the click, which may change or hide the box.
            const std::string text = box->Content();
            std::printf("runner: answered the box \"%s\" with OK\n", text.c_str());
            m_lastBox = text;
            box->ClickOK();
        }
    }

    // Why the run cannot reach the root scene any more; empty while it still may.
    std::string StopReason() const {
        // Asked first, so that quitting is the reason given even when the start-up status names a
        // failure as well.
        if (kavo::platform::Application::IsQuitting()) return "the application quit";
        using Outcome = kavo::StartupStatus::Outcome;
        switch (kavo::CurrentStartupStatus().outcome) {
            case Outcome::Refused:
                return "the module failed its signature check";
            case Outcome::ModuleFailed:
                return "the module could not be loaded";
            // Leaves the switch for the empty text below, which keeps Run's loop going.
            case Outcome::Running:
                break;
        }
        return {};
    }

    // Where the run stood: the patch state or the launcher.
    std::string Where() const {
        // Adds the last box answered, if there was one, since its text often tells what the patch
        // flow was stuck on.
        std::string where = kavo::CurrentStartupStatus().where;
        if (!m_lastBox.empty()) where += "; last box: \"" + m_lastBox + "\"";
        return where;
    }

    // The package files the loopback server handed out, by name.
    void PrintFetched() const {
        // With --server the requests go to another process and there is no log to read, so nothing
        // is printed.
        if (!m_server) return;
        // Sorted, so that the order in which parallel downloads arrive does not change the output,
        // and a multiset, so that a file requested twice is listed twice.
        std::multiset<std::string> names;
        for (const std::string& path : m_server->RequestLog()) {
            if (path.ends_with(".bundle") || path.ends_with(".rawfile"))
                names.insert(fs::path(path).filename());
        }
        std::printf("runner: fetched %zu package files\n", names.size());
        for (const std::string& name : names)
            std::printf("runner: fetched %s\n", name.c_str());
    }

    Options m_options;
    // Empty until Run has made the folder; the destructor removes it only when it is set.
    fs::path m_work;
    // Stays null with --server.
    std::unique_ptr<kavo::devserver::DevServer> m_server;
    std::shared_ptr<assets::HttpRemoteFetcher> m_fetcher;
    std::shared_ptr<RunnerLogSink> m_sink;
    kavo::platform::gameframework::EventGroup m_patchEvents;
    // No real count is -1, so the first progress event is printed even when it reports 0 files.
    int m_lastProgressCount = -1;
    std::string m_lastBox;
};

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Looks for help among all arguments before parsing, so that it works next to wrong options
    // too.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
            std::cout << kUsage;
            return 0;
        }
    }
    if (auto error = ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "kavo-runner: %s\n%s", error->c_str(), kUsage);
        return 2;
    }
    // Happens when the build named no sample folder and --content was not given; with --server no
    // local content is needed.
    if (!options.server && options.content.empty()) {
        std::fprintf(stderr,
                     "kavo-runner: no sample content was built; give --content DIR or --server URL\n");
        return 2;
    }
    // The Runner lives inside the try block, so its destructor has finished before the message
    // below is printed, and on the normal path before main returns.
    try {
        Runner runner(std::move(options));
        return runner.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kavo-runner: %s\n", e.what());
        return 2;
    }
}
