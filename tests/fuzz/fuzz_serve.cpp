// Fuzz target: the live panel's site on arbitrary requests and channel messages.
// Uses the live panel's interface (host/serve.h) and the platform stand-ins' controls.
//
// One live panel with the five native modules, kept for the whole run as a long session keeps
// it, answers a sequence built from each input: HTTP
// requests (method, a path mostly from the page's own, query, Host, Origin and content type
// mostly right, a body mostly JSON) and the messages a page sends on its channel (subscribe
// and request, mostly well formed), with panel updates between. Every request must be
// answered, never thrown out of the site: one the panel cannot honour gets a 4xx answer with
// an error text; every channel message gets its answer on the channel. Scenarios are run only
// when short (the runner accepts up to ten million updates a step).
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "host/core/numbers.h"
#include "host/runs/scenario.h"
#include "host/live/live_panel.h"

namespace {

using nlohmann::json;

using fuzz::check;

const char* const paths[] = {"/",           "/api",          "/api/panel",     "/api/state",
                             "/api/click",  "/api/variable", "/api/sweep",     "/api/scenario",
                             "/api/pause",  "/api/step",     "/api/gauge/cowl_flaps.png",
                             "/api/gauge/fo_overhead.png",   "/api/sound/cowl_flaps/5001", "/index.html"};
const char* const hosts[] = {"127.0.0.1:8080", "localhost:8080", "[::1]:8080", "evil.example", ""};
const char* const origins[] = {"", "http://127.0.0.1:8080", "http://evil.example", "null"};
const char* const types[] = {"application/json", "text/plain", ""};

std::string text(fuzz::Input& in, size_t most) {
    size_t n = in.byte() % (most + 1);
    std::string s;
    while (n-- && !in.empty()) s.push_back(char(in.byte()));
    return s;
}

// A scenario short enough to run: its steps bounded, its updates few, no path loaded.
bool shortScenario(const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    if (!j.is_object() || !j.contains("scenario") || !j["scenario"].is_string()) return true;  // refused first
    std::vector<host::ScenarioStep> steps;
    std::string error;
    if (!host::parseScenario(j["scenario"].get<std::string>(), steps, error)) return true;
    double updates = 0;
    for (const host::ScenarioStep& s : steps) {
        if (s.words[0] == "load" && s.words.size() > 1 && s.words[1].find_first_of("/\\.") != std::string::npos)
            return false;
        int64_t n = 1;
        if ((s.words[0] == "update") && s.words.size() > 1 && host::parseWhole(s.words[1], 0, INT64_MAX, n))
            updates += double(n);
        if (s.words[0] == "sweep" && s.words.size() > 1) updates += 1;
    }
    return steps.size() <= 100 && updates <= 200;
}

// A page's message: mostly well formed, with the fuzzer's words inside.
std::string channelMessage(fuzz::Input& in) {
    switch (in.byte() % 4) {
        case 0: {
            json views = json::array();
            for (int k = in.byte() % 4; k > 0; --k)
                views.push_back({{"module", host::panelModules[in.byte() % std::size(host::panelModules)]},
                                 {"hidden", bool(in.byte() & 1)},
                                 {"mouse", bool(in.byte() & 1)}});
            return json{{"type", "subscribe"}, {"views", views}}.dump();
        }
        case 1: {
            json body = json::parse(text(in, 80), nullptr, false);
            if (body.is_discarded()) body = json::object();
            return json{{"type", "request"},
                        {"id", in.word()},
                        {"method", in.byte() & 1 ? "POST" : "GET"},
                        {"path", paths[in.byte() % std::size(paths)]},
                        {"body", body}}
                .dump();
        }
        default:
            return text(in, 120);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keepModulesMapped(MODULE_DIR);
    return 0;
}

std::vector<std::string> answers;

host::live::LivePanel& panel() {
    static host::live::LivePanel* live = [] {
        auto* made = new host::live::LivePanel(18, false);
        made->moduleDirs = {MODULE_DIR};
        made->sendTo = [](uint64_t, std::vector<host::live::ChannelMessage> messages) {
            for (auto& m : messages)
                if (!m.binary) answers.push_back(std::move(m.payload));
        };
        for (const char* m : host::panelModules) {
            std::string error;
            check(made->add(std::string(MODULE_DIR) + "/" + m + ".so", error), error);
        }
        return made;
    }();
    return *live;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    {
        host::live::LivePanel& live = panel();
        live.channelOpened(1);
        for (int r = 0; r < 16 && !in.empty(); ++r) {
            const uint8_t how = in.byte();
            if (how & 8) {
                const std::string message = channelMessage(in);
                const json j = json::parse(message, nullptr, false);
                if (j.is_object() && j.value("path", "") == "/api/scenario" && j.contains("body") &&
                    !shortScenario(j["body"].dump()))
                    continue;
                answers.clear();
                live.channelText(1, message);
                check(!answers.empty(), "every channel message is answered");
            } else {
                host::live::HttpRequest request;
                request.method = how & 1 ? "POST" : "GET";
                request.path = how & 2 ? text(in, 40) : paths[in.byte() % std::size(paths)];
                request.query = text(in, 20);
                request.host = hosts[in.byte() % std::size(hosts)];
                request.origin = origins[in.byte() % std::size(origins)];
                request.contentType = types[in.byte() % std::size(types)];
                request.body = text(in, 200);
                if (request.path == "/api/scenario" && !shortScenario(request.body)) continue;
                const host::live::HttpReply reply = live.http(request);
                check(reply.status >= 200 && reply.status < 500,
                      "status " + std::to_string(reply.status) + " for " + request.method + " " + request.path);
                if (reply.status >= 400 && reply.contentType == "application/json")
                    check(reply.body.find("\"error\"") != std::string::npos, "a refusal says why");
            }
            if (how & 4) live.tick();
        }
        live.channelClosed(1);
        answers.clear();
    }
    return 0;
}
