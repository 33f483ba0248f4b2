// Benchmark: the live panel as a page sees it, through a headless client of its push channel.
// Uses websocketpp with standalone asio (built for C++17, as the server is), the JSON
// library and POSIX process calls.
//
// Starts `panelhost serve` with every built module, opens the page's channel, follows every
// gauge, and measures, with the server's own processor time read from /proc:
//   - idle: an open page on a still panel (messages received; the server's share of a core);
//   - sweeping: every double variable the gauges read swept up and back (pictures a second
//     per gauge, bytes a second, the server's share of a core);
//   - latency: a click, and a typed altitude, each to the first picture message of that gauge
//     after it (median and 95th percentile over many trials, spread over the panel period);
//   - GET /api/gauge/altimeter_pair.png of a changed picture (median);
//   - with a panel file: a gauge moved by the editor (the request a drag's release sends) to
//     the first picture of its window after it. The panel's folder is copied to a scratch
//     folder first and never saved, so the file given is not touched.
//   bench_live PANELHOST MODULE_DIR [SECONDS_PER_PHASE [PANEL.CFG]]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define _WEBSOCKETPP_CPP11_STL_
#include <nlohmann/json.hpp>
#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

extern char** environ;

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using Client = websocketpp::client<websocketpp::config::asio_client>;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The server process: started with a free port, its address read from what it prints.
struct Server {
    pid_t pid = 0;
    int port = 0;

    bool start(const std::string& panelhost, const std::string& modules, const std::string& panel) {
        int out[2];
        if (pipe(out) != 0) return false;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addclose(&files, out[0]);
        std::vector<std::string> words = {panelhost, "serve", "--port", "0", "--modules", modules};
        if (!panel.empty()) words.insert(words.end(), {"--panel", panel});
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        close(out[1]);
        if (spawned != 0) return false;
        std::string text;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') text += c;
        close(out[0]);
        const size_t at = text.find("127.0.0.1:");
        if (at == std::string::npos) return false;
        port = std::atoi(text.c_str() + at + 10);
        return port > 0;
    }
    // The server's processor time so far, user and system.
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(all.substr(all.rfind(')') + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::stol(f);
            if (i == 15) stime = std::stol(f);
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
};

// A plain HTTP GET, its time and status.
std::pair<double, int> get(int port, const std::string& path) {
    const auto start = Clock::now();
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return {0, 0};
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[65536];
    for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    close(s);
    const int status = answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
    return {seconds(Clock::now() - start) * 1000, status};
}

// What the page's channel brought, counted as it arrives.
struct Page {
    std::mutex lock;
    std::condition_variable arrived;
    json hello;
    std::map<int, std::string> viewModule;  // view id -> module, or "window N"
    std::map<std::string, long> pictures;   // module -> picture messages
    std::map<std::string, Clock::time_point> lastPicture;
    long messages = 0, bytes = 0;
    std::map<long, json> replies;
    std::map<long, Clock::time_point> replyAt;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_live PANELHOST MODULE_DIR [SECONDS_PER_PHASE [PANEL.CFG]]\n");
        return 2;
    }
    const double phase = argc > 3 ? std::atof(argv[3]) : 10;
    namespace fs = std::filesystem;
    fs::path scratch, panelCopy;
    if (argc > 4) {
        scratch = fs::temp_directory_path() / ("bench-live-" + std::to_string(getpid()));
        std::error_code failed;
        fs::copy(fs::path(argv[4]).parent_path(), scratch, fs::copy_options::recursive, failed);
        panelCopy = scratch / fs::path(argv[4]).filename();
        if (failed) {
            std::fprintf(stderr, "bench_live: cannot copy the panel's folder: %s\n", failed.message().c_str());
            return 1;
        }
    }
    Server server;
    if (!server.start(argv[1], argv[2], panelCopy.string())) {
        std::fprintf(stderr, "bench_live: cannot start %s serve\n", argv[1]);
        return 1;
    }
    Client client;
    client.clear_access_channels(websocketpp::log::alevel::all);
    client.clear_error_channels(websocketpp::log::elevel::all);
    client.init_asio();
    // As a browser does: a request goes out at once, not after the last one's acknowledgement.
    client.set_tcp_post_init_handler([&client](websocketpp::connection_hdl h) {
        asio::error_code ignored;
        client.get_con_from_hdl(h)->get_socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    });
    Page page;
    websocketpp::connection_hdl handle;
    client.set_message_handler([&](websocketpp::connection_hdl, Client::message_ptr m) {
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(page.lock);
        ++page.messages;
        page.bytes += long(m->get_payload().size());
        const std::string& p = m->get_payload();
        if (m->get_opcode() == websocketpp::frame::opcode::binary) {
            const int view = uint8_t(p[2]) | (uint8_t(p[3]) << 8);
            const std::string& module = page.viewModule[view];
            ++page.pictures[module];
            page.lastPicture[module] = now;
        } else {
            json j = json::parse(p, nullptr, false);
            if (j["type"] == "hello") page.hello = j;
            if (j["type"] == "views")
                for (const json& v : j["views"])
                    page.viewModule[v["id"].get<int>()] = v.contains("window")
                                                              ? "window " + std::to_string(v["window"].get<int>())
                                                              : v["module"].get<std::string>();
            if (j["type"] == "reply") {
                page.replies[j["id"].get<long>()] = j;
                page.replyAt[j["id"].get<long>()] = now;
            }
        }
        page.arrived.notify_all();
    });
    websocketpp::lib::error_code ec;
    Client::connection_ptr c = client.get_connection("ws://127.0.0.1:" + std::to_string(server.port) + "/api/live", ec);
    if (ec) {
        std::fprintf(stderr, "bench_live: %s\n", ec.message().c_str());
        server.stop();
        return 1;
    }
    handle = c->get_handle();
    client.connect(c);
    std::thread io([&] { client.run(); });
    long requestId = 0;
    auto request = [&](const std::string& path, const json& body) {
        json m{{"type", "request"}, {"id", ++requestId}, {"method", "POST"}, {"path", path}, {"body", body}};
        client.send(handle, m.dump(), websocketpp::frame::opcode::text, ec);
        return requestId;
    };
    {
        std::unique_lock<std::mutex> l(page.lock);
        page.arrived.wait_for(l, std::chrono::seconds(10), [&] { return !page.hello.is_null(); });
    }
    if (page.hello.is_null()) {
        std::fprintf(stderr, "bench_live: no hello from the server\n");
        client.stop();
        io.join();
        server.stop();
        return 1;
    }
    json views = json::array();
    std::vector<std::string> modules;
    for (const json& m : page.hello["panel"]["modules"]) {
        views.push_back({{"module", m["name"]}});
        modules.push_back(m["name"]);
    }
    client.send(handle, json{{"type", "subscribe"}, {"views", views}}.dump(), websocketpp::frame::opcode::text, ec);
    std::this_thread::sleep_for(std::chrono::seconds(2));

    auto measure = [&](const char* name) {
        long messages0, bytes0;
        std::map<std::string, long> pictures0;
        {
            std::lock_guard<std::mutex> guard(page.lock);
            messages0 = page.messages;
            bytes0 = page.bytes;
            pictures0 = page.pictures;
        }
        const double cpu0 = server.cpuSeconds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(phase));
        const double wall = seconds(Clock::now() - t0), cpu = server.cpuSeconds() - cpu0;
        std::lock_guard<std::mutex> guard(page.lock);
        std::printf("%-10s server %5.1f%% of a core, %6.1f messages/s, %8.1f KB/s;", name, 100 * cpu / wall,
                    double(page.messages - messages0) / wall, double(page.bytes - bytes0) / wall / 1024);
        for (const std::string& m : modules)
            std::printf(" %s %.1f/s", m.c_str(), double(page.pictures[m] - pictures0[m]) / wall);
        std::printf("\n");
    };

    std::printf("panelhost serve on port %d, %d modules, %.0f s a phase\n", server.port, int(modules.size()), phase);
    measure("idle");

    // Every double variable the gauges read, swept over its range.
    std::vector<uint32_t> swept;
    for (const json& v : page.hello["panel"]["variables"]) {
        if (v["form"] != "double" || !v.contains("scale")) continue;
        const json& scale = v["scale"];
        auto delivered = [&](double shown) {
            size_t i = 1;
            while (i + 1 < scale.size() && shown > scale[i][0].get<double>()) ++i;
            const double s0 = scale[i - 1][0], d0 = scale[i - 1][1], s1 = scale[i][0], d1 = scale[i][1];
            return d0 + (shown - s0) * (d1 - d0) / (s1 - s0);
        };
        request("/api/sweep", {{"token", v["token"]}, {"from", delivered(v["low"])}, {"to", delivered(v["high"])},
                               {"seconds", 4}});
        swept.push_back(v["token"]);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    measure("sweeping");
    for (uint32_t token : swept) request("/api/sweep", {{"token", token}, {"stop", true}});
    std::this_thread::sleep_for(std::chrono::seconds(1));

    // Latency: an action, then the first picture of its gauge after it. Each trial waits a
    // random part of a period first, so the actions fall anywhere in the panel's cycle.
    std::mt19937 random(5);
    auto latency = [&](const std::string& module, const std::function<long(int)>& act) {
        std::vector<double> ms, replies;
        for (int trial = 0; trial < 40; ++trial) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 56));
            const auto sent = Clock::now();
            const long id = act(trial);
            std::unique_lock<std::mutex> l(page.lock);
            if (page.arrived.wait_for(l, std::chrono::seconds(2), [&] {
                    auto it = page.lastPicture.find(module);
                    return it != page.lastPicture.end() && it->second > sent;
                }))
                ms.push_back(seconds(page.lastPicture[module] - sent) * 1000);
            if (page.replyAt.count(id)) replies.push_back(seconds(page.replyAt[id] - sent) * 1000);
        }
        std::printf("%-24s median %5.1f ms, 95th percentile %5.1f ms, worst %5.1f ms (%zu of 40); the request's "
                    "answer in %.1f ms (median)\n",
                    (module + " latency").c_str(), percentile(ms, 0.5), percentile(ms, 0.95),
                    ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), ms.size(), percentile(replies, 0.5));
    };
    latency("cowl_flaps", [&](int trial) {
        return request("/api/click", {{"module", "cowl_flaps"}, {"x", trial % 2 ? 5 : 100}, {"y", 100}});
    });
    latency("altimeter_pair",
            [&](int trial) { return request("/api/variable", {{"token", 74}, {"value", 100 + 37 * trial}}); });

    std::vector<double> png;
    for (int trial = 0; trial < 20; ++trial) {
        request("/api/variable", {{"token", 74}, {"value", 5000 + 250 * trial}});
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        const auto [ms, status] = get(server.port, "/api/gauge/altimeter_pair.png");
        if (status == 200) png.push_back(ms);
    }
    std::printf("%-24s median %5.1f ms, 95th percentile %5.1f ms (%zu of 20)\n", "changed altimeter PNG",
                percentile(png, 0.5), percentile(png, 0.95), png.size());

    // A gauge of the panel's first window moved back and forth by the editor, as a drag's
    // release moves it, to the window's first picture after the request.
    const json& windows = page.hello["panel"]["windows"];
    if (!panelCopy.empty() && windows.is_array() && !windows.empty() && !windows[0]["lines"].empty()) {
        const json& line = windows[0]["lines"][0];
        views.push_back({{"window", windows[0]["number"]}});
        client.send(handle, json{{"type", "subscribe"}, {"views", views}}.dump(), websocketpp::frame::opcode::text, ec);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        latency("window " + std::to_string(windows[0]["number"].get<int>()), [&](int trial) {
            return request("/api/edit", {{"edit", "move"},
                                         {"window", windows[0]["number"]},
                                         {"gauge", line["number"]},
                                         {"x", line["x"].get<int>() + (trial % 2 ? 0 : 10)},
                                         {"y", line["y"]}});
        });
    }

    client.close(handle, websocketpp::close::status::normal, "done", ec);
    client.stop();
    io.join();
    server.stop();
    if (!scratch.empty()) fs::remove_all(scratch);
    return 0;
}
