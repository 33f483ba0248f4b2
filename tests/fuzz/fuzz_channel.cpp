// Fuzz target: the live panel's channel message handler, reached directly (no sockets) on one
// live panel kept across inputs, as a long session keeps it. Uses the live panel's interface
// (host/serve.h) and the platform stand-ins' controls.
//
// Structure-aware: each input is read as a few messages of the channel's kinds (subscribe,
// request, and others), each field given a JSON value of any type (null, true, a number, a
// text, an array, an object, nested to any depth), mostly of the type the reader takes, or
// raw text. Every message must be answered on its channel (a reply, the views, or the error
// before its channel is closed); a message that is closed on is closed as unreadable (1007),
// never as one that threw (1011), and nothing escapes the handler.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_input.h"
#include "host/live/live_panel.h"

namespace {

using nlohmann::json;
using fuzz::check;

const char* const paths[] = {"/api/state", "/api/panel",   "/api/click", "/api/variable", "/api/sweep",
                             "/api/pause", "/api/scenario", "/api/step",  "/api",          "/index.html"};
const char* const modules[] = {"cowl_flaps", "altimeter_pair", "nothing", ""};

std::string text(fuzz::Input& in, size_t most) {
    size_t n = in.byte() % (most + 1);
    std::string s;
    while (n-- && !in.empty()) s.push_back(char(in.byte()));
    return s;
}

// A JSON value of any type; `depth` bounds the arrays and objects the fuzzer builds itself
// (raw nesting comes from the text kind below).
json anyValue(fuzz::Input& in, int depth) {
    switch (in.byte() % (depth > 0 ? 8 : 6)) {
        case 0: return nullptr;
        case 1: return bool(in.byte() & 1);
        case 2: return int64_t(int32_t(in.word()));
        case 3: return in.number();
        case 4: return text(in, 12);
        case 5: return modules[in.byte() % std::size(modules)];
        case 6: {
            json a = json::array();
            for (int k = in.byte() % 4; k > 0; --k) a.push_back(anyValue(in, depth - 1));
            return a;
        }
        default: {
            json o = json::object();
            for (int k = in.byte() % 4; k > 0; --k) o[text(in, 6)] = anyValue(in, depth - 1);
            return o;
        }
    }
}

// A field mostly of the type the reader takes, otherwise of any type, sometimes left out.
void field(fuzz::Input& in, json& object, const char* name, const json& typical) {
    const uint8_t how = in.byte() % 8;
    if (how == 0) return;
    object[name] = how < 6 ? typical : anyValue(in, 3);
}

json view(fuzz::Input& in) {
    json v = json::object();
    if (in.byte() & 1)
        field(in, v, "module", modules[in.byte() % std::size(modules)]);
    else
        field(in, v, "window", int(in.byte() % 3));
    field(in, v, "hidden", bool(in.byte() & 1));
    field(in, v, "mouse", bool(in.byte() & 1));
    return v;
}

// A request's body: mostly one the routes take (a variable, a click, a pause), with values
// of any type.
json body(fuzz::Input& in) {
    json b = json::object();
    field(in, b, "token", in.byte() & 1 ? 74 : int(in.word() % 400));
    field(in, b, "value", double(int32_t(in.word())) / 8);
    field(in, b, "module", "cowl_flaps");
    field(in, b, "x", int(in.byte()));
    field(in, b, "y", int(in.byte()));
    field(in, b, "paused", false);
    return b;
}

std::string message(fuzz::Input& in) {
    const uint8_t kind = in.byte() % 8;
    if (kind == 7) return text(in, 200);  // raw text: broken JSON, deep nesting written out
    json m = json::object();
    field(in, m, "type", kind < 3 ? "subscribe" : kind < 6 ? "request" : text(in, 10));
    if (kind < 3) {
        json views = json::array();
        for (int k = in.byte() % 4; k > 0; --k) views.push_back(view(in));
        field(in, m, "views", views);
    } else {
        field(in, m, "id", int(in.byte()));
        field(in, m, "method", in.byte() & 1 ? "POST" : "GET");
        const char* path = paths[in.byte() % std::size(paths)];
        // A posted scenario runs up to ten million updates a step: the scenario reader has its
        // own target, so here one is never posted.
        field(in, m, "path", std::string(path) == "/api/scenario" ? "/api/state" : path);
        field(in, m, "body", body(in));
    }
    return m.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct Session {
    host::live::LivePanel* live;
    std::vector<std::string> answers;
    std::vector<int> closes;
};

Session& session() {
    static Session* s = [] {
        auto* made = new Session{new host::live::LivePanel(18, false), {}, {}};
        made->live->moduleDirs = {MODULE_DIR};
        made->live->sendTo = [made](uint64_t, std::vector<host::live::ChannelMessage> messages) {
            for (auto& m : messages)
                if (!m.binary) made->answers.push_back(std::move(m.payload));
        };
        made->live->closeTo = [made](uint64_t, int code, const std::string&) { made->closes.push_back(code); };
        std::string error;
        check(made->live->add(std::string(MODULE_DIR) + "/cowl_flaps.so", error), error);
        // One page, open across inputs as a page stays open; opened again when it is closed.
        made->live->channelOpened(1);
        return made;
    }();
    return *s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keepModulesMapped(MODULE_DIR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    Session& s = session();
    for (int r = 0; r < 4 && !in.empty(); ++r) {
        const std::string m = message(in);
        s.answers.clear();
        s.closes.clear();
        s.live->channelText(1, m);
        check(!s.answers.empty(), "every channel message is answered");
        for (int code : s.closes) check(code == 1007, "a message is closed on only as unreadable");
        // A channel closed on stays open here: the server would end it, and a new page's hello
        // (the whole description and state, the same for every input) would be most of the
        // run's time.
        if (in.byte() % 8 == 0) s.live->tick();
    }
    return 0;
}
