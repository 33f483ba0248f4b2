// `panelhost serve`: its options, the HTTP server in front of the live panel and the thread
// that drives the panel's update cycle. Native build only; uses the live panel (serve.h), the
// command-line rows and the HTTP library.
#include <signal.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

#include <httplib.h>

#include "module_file.h"
#include "panel_modules.h"
#include "serve.h"

namespace host::serve {

namespace {

Request requestOf(const httplib::Request& in) {
    Request r;
    r.method = in.method;
    r.path = in.path;
    for (const auto& [key, value] : in.params) r.query.emplace(key, value);
    r.body = in.body;
    r.ifNoneMatch = in.get_header_value("If-None-Match");
    return r;
}

void answer(const Response& from, httplib::Response& to) {
    to.status = from.status;
    for (const auto& [key, value] : from.headers) to.set_header(key, value);
    if (from.status != 304) to.set_content(from.body, from.contentType);
}

}  // namespace

const cli::Option options[] = {
    {"--port", nullptr, "N", "the port to serve on (default 8080; 0 picks a free one)"},
    {"--rate", nullptr, "HZ", "panel updates a second (default 18)"},
    {"--bind", nullptr, "ADDRESS", "the address to serve on (default 127.0.0.1, this machine only)"},
    {"--watch", nullptr, nullptr, "reload a module when its file is rebuilt"},
    {nullptr, nullptr, nullptr, nullptr},
};

int run(const Settings& o) {
    LivePanel live(o.rate, o.watch);
    live.moduleDirs = o.moduleDirs;
    std::vector<std::string> names = o.modules;
    bool all = names.empty();
    if (all) names.assign(std::begin(panelModules), std::end(panelModules));
    int loaded = 0;
    for (const std::string& name : names) {
        std::string path = resolveModule(name, o.moduleDirs);
        std::string error;
        if (path.empty()) {
            std::cerr << "panelhost serve: module not found: " << name << (all ? " (left out)" : "") << "\n";
            if (all) continue;
            return 1;
        }
        if (!live.add(path, error)) {
            std::cerr << "panelhost serve: " << error << "\n";
            return 1;
        }
        ++loaded;
    }
    if (!loaded) {
        std::cerr << "panelhost serve: no module to serve\n";
        return 1;
    }

    // SIGINT and SIGTERM are taken by one thread of their own, which stops the server; every
    // other thread starts with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    auto handler = [&live](const httplib::Request& in, httplib::Response& out) {
        answer(live.handle(requestOf(in)), out);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    int port = o.port;
    if (port == 0) {
        port = server.bind_to_any_port(o.bind);
    } else if (!server.bind_to_port(o.bind, port)) {
        port = -1;
    }
    if (port <= 0) {
        std::cerr << "panelhost serve: cannot listen on " << o.bind << ":" << o.port << "\n";
        return 1;
    }
    std::cout << "panelhost serve: " << loaded << " module" << (loaded == 1 ? "" : "s") << " at http://" << o.bind
              << ":" << port << "/" << (o.watch ? " (watching the module files)" : "") << std::endl;

    std::atomic<bool> stopping{false};
    std::thread panelThread([&] {
        // A steady rate: each cycle is due one period after the last one was due, so a slow
        // cycle is made up for; after a long stall the schedule starts again from now.
        const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.rate));
        auto due = Clock::now();
        while (!stopping.load()) {
            live.tick();
            live.watchFiles(Clock::now());
            due += period;
            auto now = Clock::now();
            if (now - due > std::chrono::seconds(1)) due = now;
            std::this_thread::sleep_until(due);
        }
    });
    std::thread signalThread([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        stopping = true;
        server.stop();
    });

    server.listen_after_bind();
    stopping = true;
    panelThread.join();
    if (signalThread.joinable()) {
        // The server stopped by itself: wake the signal thread.
        pthread_kill(signalThread.native_handle(), SIGTERM);
        signalThread.join();
    }
    std::cout << "panelhost serve: stopped" << std::endl;
    return 0;
}

int command(const cli::Invocation& in) {
    Settings s;
    s.modules = in.positional;
    s.moduleDirs = in.moduleDirs;
    s.bind = in.text("--bind", s.bind);
    s.port = int(in.whole("--port", s.port, 0, 65535));
    s.rate = in.real("--rate", s.rate, 0, 1000);
    s.watch = in.has("--watch");
    return run(s);
}

}  // namespace host::serve
