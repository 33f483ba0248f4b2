// `panelhost serve`: its options, and the three threads that run it: the web server's, the
// panel's update cycle, and one that waits for a request to stop (SIGINT, SIGTERM or SIGHUP;
// on Windows Ctrl+C, Ctrl+Break or the console window closed) and stops both. On Windows it
// opens the page in the default browser once it serves.
// Uses: core/, live/, the module list, and the system's signals or console events.
#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#else
#include <signal.h>
#endif

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <random>
#include <thread>

#include "host/core/module_file.h"
#include "host/core/numbers.h"
#include "panel_modules.h"
#include "host/cli/serve.h"
#include "host/live/live_panel.h"

namespace host::serve {

using namespace host::live;

const cli::Option options[] = {
    {"--port", nullptr, "N", "the port to serve on (default 8080; 0 picks a free one); a port in use is an error"},
    {"--rate", nullptr, "HZ", "panel updates a second, from 1 to 100 (default 18)"},
    {"--bind", nullptr, "ADDRESS",
     "the address to serve on (default 127.0.0.1, this machine only; any other needs the token printed at start)"},
    {"--watch", nullptr, nullptr, "reload a module when its file is rebuilt"},
    {"--build-status", nullptr, "FILE", "with --watch: show on the page the builds this file tells of (tools/watch.sh writes it)"},
    {"--panel", nullptr, "PANEL", "serve an aircraft's panel (its panel.cfg, or its aircraft or panel folder): its "
     "windows with their gauges in place, beside each gauge"},
    {"--variant", nullptr, "X", "with --panel and an aircraft folder: the panel of its panel.X folder"},
    {"--strict", nullptr, nullptr, "with --panel: treat every warning about the panel file as an error (exit 2)"},
    {"--no-browser", nullptr, nullptr, "on Windows: do not open the page in the default browser at the start"},
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {

// A session token: 128 bits from the system's random source, in hex.
std::string newToken() {
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", unsigned(random()));
        token += part;
    }
    return token;
}

// The requests to stop the command, taken by one thread of their own.
#if defined(_WIN32)
// Ctrl+C, Ctrl+Break and the console window closing come to a handler on a thread Windows
// starts; it passes the request on. For a closing window Windows ends the process when the
// handler returns, so the handler waits (within the few seconds Windows grants) for the
// command to have stopped, its module copies removed.
class StopRequests {
public:
    StopRequests() {
        instance = this;
        SetConsoleCtrlHandler(handler, TRUE);
    }
    ~StopRequests() {
        SetConsoleCtrlHandler(handler, FALSE);
        instance = nullptr;
    }
    // Waits for a request, or for cancel().
    void wait() {
        std::unique_lock<std::mutex> l(lock_);
        changed_.wait(l, [this] { return requested_; });
    }
    void cancel() { request(); }
    // The command has stopped: a closing console window may go.
    void stopped() {
        std::lock_guard<std::mutex> guard(lock_);
        done_ = true;
        changed_.notify_all();
    }

private:
    void request() {
        std::lock_guard<std::mutex> guard(lock_);
        requested_ = true;
        changed_.notify_all();
    }
    static BOOL WINAPI handler(DWORD event) {
        StopRequests* self = instance;
        if (!self) return FALSE;
        self->request();
        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
            std::unique_lock<std::mutex> l(self->lock_);
            self->changed_.wait_for(l, std::chrono::seconds(4), [self] { return self->done_; });
        }
        return TRUE;
    }
    static inline StopRequests* instance = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    bool requested_ = false, done_ = false;
};
#else
// SIGINT, SIGTERM and SIGHUP (the terminal closed: stop as cleanly, the module copies
// removed) are blocked in every thread, the ones started later included, and taken by sigwait.
class StopRequests {
public:
    StopRequests() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        sigaddset(&signals_, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    }
    void wait() {
        int signal = 0;
        sigwait(&signals_, &signal);
    }
    // Wakes the thread in wait() (or about to be: the signal stays pending) with a signal.
    void cancel(std::thread& waiter) { pthread_kill(waiter.native_handle(), SIGTERM); }
    void stopped() {}

private:
    sigset_t signals_;
};
#endif

// Opens the page in the user's default browser (Windows only: elsewhere the address printed
// is opened by hand).
void openBrowser(const std::string& url) {
#if defined(_WIN32)
    ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
    (void)url;
#endif
}

int serveUntilStopped(const Settings& o, StopRequests& stopRequests);

}  // namespace

int run(const Settings& o) {
    // Taken first, before any thread starts: the live panel, its copies removed, is gone by
    // the time stopped() lets a closing console window end the process.
    StopRequests stopRequests;
    const int status = serveUntilStopped(o, stopRequests);
    stopRequests.stopped();
    return status;
}

namespace {

int serveUntilStopped(const Settings& o, StopRequests& stopRequests) {
    LivePanel live(o.rate, o.watch);
    live.buildStatusFile = o.buildStatus;
    live.moduleDirs = o.moduleDirs;
    live.log = &std::cout;
    std::vector<std::string> names = o.modules;
    const bool all = names.empty() && o.panel.empty();
    if (all) names.assign(std::begin(panelModules), std::end(panelModules));
    int loaded = 0;
    if (!o.panel.empty()) {
        std::string error;
        if (const int status = live.addPanel(o.panel, o.variant, error)) {
            std::cerr << "panelhost serve: " << error << "\n";
            return status;
        }
        const std::vector<std::string> warnings = live.panelWarnings();
        for (const std::string& w : warnings) std::cerr << w << "\n";
        if (o.strict && !warnings.empty()) {
            std::cerr << "panelhost serve: " << warnings.size() << (warnings.size() == 1 ? " warning" : " warnings")
                      << " about the panel file with --strict: not served\n";
            return 2;
        }
        loaded = 1;
    }
    for (const std::string& name : names) {
        std::string path = resolveModule(name, o.moduleDirs);
        std::string error;
        if (path.empty()) {
            std::cerr << "panelhost serve: module not found: " << name << (all ? " (left out)" : "") << "\n";
            if (all) continue;
            return 1;
        }
        if (!live.add(path, error)) {
            // A module the panel file opened already is served once.
            if (!o.panel.empty() && error.find("loaded already") != std::string::npos) continue;
            std::cerr << "panelhost serve: " << error << "\n";
            return 1;
        }
        ++loaded;
    }
    if (!loaded) {
        std::cerr << "panelhost serve: no module to serve\n";
        return 1;
    }


    ServerSettings settings;
    settings.bind = o.bind;
    settings.port = o.port;
    std::string error;
    std::unique_ptr<Server> server = Server::listen(settings, live, error);
    if (!server) {
        std::cerr << "panelhost serve: " << error << "\n";
        return 1;
    }
    // Beyond loopback anyone on the network could reach the panel: it answers only those
    // given the token printed here.
    const std::string token = Admission::needsToken(o.bind) ? newToken() : std::string();
    live.admission = Admission(o.bind, server->port(), token);
    live.sendTo = [&server](uint64_t channel, std::vector<ChannelMessage> messages) {
        server->send(channel, std::move(messages));
    };
    live.backlogOf = [&server](uint64_t channel) { return server->backlog(channel); };
    live.closeTo = [&server](uint64_t channel, int code, const std::string& reason) {
        server->close(channel, code, reason);
    };
    const std::string shown = o.bind.find(':') != std::string::npos ? "[" + o.bind + "]" : o.bind;
    const size_t modules = live.moduleCount();
    std::cout << "panelhost serve: " << modules << " module" << (modules == 1 ? "" : "s")
              << (o.panel.empty() ? "" : " of " + o.panel) << " at http://" << shown << ":" << server->port() << "/"
              << (token.empty() ? "" : "?token=" + token) << " ("
              << formatDouble(live.rate()) << " updates a second"
              << (o.watch ? ", watching the module files" : "") << ")" << std::endl;
    if (!token.empty())
        std::cout << "panelhost serve: served beyond this machine on " << shown
                  << ": anyone who can reach it and has the address with its token can drive the panel" << std::endl;

    const std::string address = "http://" + shown + ":" + std::to_string(server->port()) + "/" +
                                (token.empty() ? "" : "?token=" + token);
    if (o.openBrowser) openBrowser(address);

    std::atomic<bool> stopping{false};
    std::thread panelThread([&] { live.run(stopping); });
    std::thread stopThread([&] {
        stopRequests.wait();
        stopping = true;
        live.wake();
        server->stop();
    });

    server->run();
    stopping = true;
    live.wake();
    panelThread.join();
    // The server stopped by itself: wake the stopping thread.
#if defined(_WIN32)
    stopRequests.cancel();
#else
    stopRequests.cancel(stopThread);
#endif
    stopThread.join();
    live.sendTo = nullptr;
    live.backlogOf = nullptr;
    live.closeTo = nullptr;
    std::cout << "panelhost serve: stopped" << std::endl;
    return 0;
}

}  // namespace

int command(const cli::Invocation& in) {
    Settings s;
    s.modules = in.positional;
    s.moduleDirs = in.moduleDirs;
    s.bind = in.text("--bind", s.bind);
    s.port = int(in.whole("--port", s.port, 0, 65535));
    if (in.has("--rate")) {
        // Bounded both ways: a rate near 0 would leave the panel asleep for minutes, one far
        // above the simulator's would only spin.
        double rate = 0;
        if (!parseReal(in.text("--rate"), rate) || rate < Limits::lowestRate || rate > Limits::highestRate)
            throw cli::UsageError{"--rate wants updates a second from 1 to 100, got '" + in.text("--rate") + "'"};
        s.rate = rate;
    }
    s.watch = in.has("--watch");
    s.buildStatus = in.text("--build-status");
    if (!s.buildStatus.empty() && !s.watch) throw cli::UsageError{"--build-status goes with --watch"};
    s.panel = in.text("--panel");
    s.variant = in.text("--variant");
    s.strict = in.has("--strict");
#if defined(_WIN32)
    s.openBrowser = !in.has("--no-browser");
#endif
    for (const char* option : {"--variant", "--strict"})
        if (in.has(option) && s.panel.empty()) throw cli::UsageError{std::string(option) + " goes with --panel"};
    return run(s);
}

}  // namespace host::serve
