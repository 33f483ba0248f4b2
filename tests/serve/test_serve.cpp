// The live panel's request handling, called directly (no sockets) on a panel holding the
// built native modules: rejected requests change nothing, clicks and settings reach the
// gauges, a session replays as a scenario, sweeps follow their triangle, and a rebuilt
// module file is swapped in only once it has settled and only when it loads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <nlohmann/json.hpp>

#include "host/runs/scenario.h"
#include "panel_modules.h"
#include "host/live/live_panel.h"

namespace {

using nlohmann::json;
using host::live::Clock;
using host::live::LivePanel;
using host::live::Request;
using host::live::Response;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Built modules are looked up as MODULE_DIR/name.so.
std::string modulePath(const std::string& name) { return std::string(MODULE_DIR) + "/" + name + ".so"; }
// Tests skip, rather than fail, when a module they need has not been built.
bool built(const std::string& name) { return fs::exists(modulePath(name)); }

// Builds a Request by hand and hands it to handle, so no socket and no admission check take part.
// The query is split on & and on the first =, with no decoding: "/api/state?since=3" gives path
// "/api/state" and since mapped to "3"; a pair without = maps to an empty value, and a repeated
// key keeps its last value.
Response call(LivePanel& live, const std::string& method, const std::string& target, const std::string& body = "",
              const std::string& ifNoneMatch = "") {
    Request r;
    r.method = method;
    size_t q = target.find('?');
    // With no ? in the target, substr to npos keeps the whole target as the path.
    r.path = target.substr(0, q);
    if (q != std::string::npos) {
        std::istringstream query(target.substr(q + 1));
        for (std::string pair; std::getline(query, pair, '&');) {
            size_t eq = pair.find('=');
            r.query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        }
    }
    r.body = body;
    r.ifNoneMatch = ifNoneMatch;
    return live.handle(r);
}

// Wraps scenario text as the JSON object the scenario route reads; dump escapes the newlines
// between its lines.
std::string scenarioBody(const std::string& text) { return json{{"scenario", text}}.dump(); }

// Expects a 200 yet still parses the body; parsing with exceptions off turns a body that is no
// JSON into a discarded value instead of throwing.
json callJson(LivePanel& live, const std::string& method, const std::string& target, const std::string& body = "") {
    Response r = call(live, method, target, body);
    EXPECT_EQ(r.status, 200) << method << " " << target << ": " << r.body;
    return json::parse(r.body, nullptr, false);
}

// Keeps the numbers of key events only, in log order, so two runs' key events compare as vectors.
std::vector<uint32_t> keyEvents(const json& events) {
    std::vector<uint32_t> keys;
    for (const json& e : events)
        if (e["kind"] == "key") keys.push_back(e["number"].get<uint32_t>());
    return keys;
}

// On a missing name the failure is recorded and a static null is returned, so callers can go on
// indexing without a dangling reference.
const json& moduleState(const json& state, const std::string& name) {
    for (const json& m : state["modules"])
        if (m["name"] == name) return m;
    static const json none;
    ADD_FAILURE() << "no module " << name << " in the state";
    return none;
}

// A live panel with the altimeter and the cowl flaps, a few cycles run.
class LivePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP here leaves SetUp only; the derived fixtures check IsSkipped before going on.
        for (const char* name : {"altimeter_pair", "cowl_flaps"})
            if (!built(name)) GTEST_SKIP() << name << " is not built";
        // 18 cycles a second, the rate the sweep test counts with; this fixture passes false where
        // ReloadTest, which watches its file, passes true.
        live = std::make_unique<LivePanel>(18, false);
        live->moduleDirs = {MODULE_DIR};
        for (const char* name : {"altimeter_pair", "cowl_flaps"}) {
            std::string error;
            ASSERT_TRUE(live->add(modulePath(name), error)) << error;
        }
        // A few cycles run so every module has been updated before a test asks anything.
        for (int i = 0; i < 3; ++i) live->tick();
    }

    // What a request must leave alone: variable values, the event log and the recording.
    std::string snapshot() {
        json state = callJson(*live, "GET", "/api/state");
        // Two equal snapshots mean the values, the next event number, the running sweeps and the
        // recorded session all stayed the same.
        return state["values"].dump() + state["nextEvent"].dump() + state["sweeps"].dump() + live->scenario();
    }

    // Held by pointer so a test can destroy the panel early and load the same modules elsewhere.
    std::unique_ptr<LivePanel> live;
};

// Each case is measured against a snapshot taken just before it, so one case's effect cannot hide
// another's.
TEST_F(LivePanelTest, RejectedRequestsAnswerWithAnErrorAndChangeNothing) {
    struct Case {
        const char* method;
        const char* target;
        std::string body;
        int status;
        const char* message;  // part of the error text
        const char* reason;
    };
    // The large x is 2^32 + 100, which cut to 32 bits would land at 100, on the plate. Scenarios
    // whose first line is good and whose second is bad check that a scenario is refused whole,
    // before any of its steps runs.
    const Case cases[] = {
        {"POST", "/api/click", "{bad", 400, "not valid JSON", "a body that is not JSON"},
        {"POST", "/api/click", "[100, 100]", 400, "JSON object", "JSON that is not an object"},
        {"POST", "/api/click", R"({"module": "nosuch", "x": 1, "y": 1})", 404, "no module named", "unknown module"},
        {"POST", "/api/click", R"({"x": 1, "y": 1})", 400, "names its module", "no module at all"},
        {"POST", "/api/click", R"({"module": "cowl_flaps", "x": 300, "y": 5})", 400, "outside",
         "one past the right edge of the plate"},
        {"POST", "/api/click", R"({"module": "cowl_flaps", "x": 5, "y": -1})", 400, "outside",
         "one above the top edge"},
        {"POST", "/api/click", R"({"module": "cowl_flaps", "x": 4294967396, "y": 5})", 400, "whole",
         "beyond 32 bits, which would wrap onto the plate"},
        {"POST", "/api/click", R"({"module": "cowl_flaps", "x": 100.5, "y": 100})", 400, "whole",
         "a fractional coordinate"},
        {"POST", "/api/click", R"({"module": "cowl_flaps", "x": "100", "y": 100})", 400, "whole",
         "a coordinate given as text"},
        {"POST", "/api/variable", R"({"token": 9999, "value": 1})", 404, "unknown variable token 9999",
         "a token the simulator does not have"},
        {"POST", "/api/variable", R"({"token": 74, "value": "high"})", 400, "not a value", "a value that is no number"},
        {"POST", "/api/variable", R"({"token": 74})", 400, "missing", "no value"},
        {"POST", "/api/variable", R"({"token": 74, "value": "1e999"})", 400, "not a value", "a value that overflows"},
        {"POST", "/api/variable", R"({"token": 38, "value": "nan"})", 400, "whole 32-bit", "NaN for an integer variable"},
        {"POST", "/api/variable", R"({"token": -74, "value": 1})", 400, "token", "a negative token"},
        {"POST", "/api/variable", R"({"token": 16, "value": 1.5})", 400, "32-bit integer",
         "a fraction for a variable delivered as an integer"},
        {"POST", "/api/variable", R"({"token": 16, "value": 4294967296})", 400, "32-bit integer",
         "an integer variable past 32 bits"},
        {"POST", "/api/sweep", R"({"token": 16, "from": 0, "to": 1, "seconds": 1})", 400, "only doubles",
         "integer variables do not sweep"},
        {"POST", "/api/sweep", R"({"token": 74, "from": 0, "to": 1000, "seconds": 0})", 400, "seconds",
         "a sweep without a period"},
        {"POST", "/api/sweep", R"({"token": 9999, "from": 0, "to": 1, "seconds": 1})", 404, "unknown variable",
         "a sweep of an unknown token"},
        {"POST", "/api/sweep", R"({"token": 74, "stop": 1})", 400, "true or false", "stop given as a number"},
        {"GET", "/api/gauge/nosuch.png", "", 404, "no module named", "a picture of an unknown module"},
        {"GET", "/api/sound/cowl_flaps/4242", "", 404, "no WAVE resource", "a sound the module does not have"},
        {"GET", "/api/sound/cowl_flaps/0x10000", "", 400, "resource number", "a sound id past 16 bits"},
        {"GET", "/api/sound/nosuch/5001", "", 404, "no module named", "a sound of an unknown module"},
        {"GET", "/api/state?since=-1", "", 400, "event number", "a negative event number"},
        {"GET", "/api/click", "", 405, "not accepted", "a click must be posted"},
        {"GET", "/api/nothing", "", 404, "no such resource", "an unknown endpoint"},
        {"POST", "/api/scenario", scenarioBody("set 74 5\nrender altimeter_pair x.png\n"), 400, "line 2",
         "a step the live panel does not run, after a good one that must not run either"},
        {"POST", "/api/scenario", scenarioBody("set 74 5\nclick nosuch 1 1\n"), 400, "no module named",
         "a click on an unknown module"},
        {"POST", "/api/scenario", scenarioBody("set 9999 5\n"), 400, "unknown variable token", "a set of an unknown token"},
        {"POST", "/api/scenario", scenarioBody("panel add 0 cowl_flaps 1 1\n"), 400, "no panel is open",
         "an add with no panel served"},
        {"POST", "/api/scenario", scenarioBody("panel move 0 0 1 1\n"), 400, "no panel is open",
         "edits with no panel served"},
        {"POST", "/api/edit", R"({"edit": "move", "window": 0, "gauge": 0, "x": 1, "y": 1})", 404,
         "no aircraft panel file is served", "edits with no panel served"},
        {"POST", "/api/scenario", scenarioBody("set -74 5\n"), 400, "unknown variable token", "a negative token"},
        {"POST", "/api/scenario", scenarioBody("set 1e20 5\n"), 400, "unknown variable token", "a token past 32 bits"},
        {"POST", "/api/scenario", scenarioBody("update 100001\n"), 400, "updates", "more updates than one request may run"},
        {"POST", "/api/scenario", scenarioBody("load nosuch\n"), 400, "not in this panel", "a module the panel does not hold"},
        {"POST", "/api/scenario", scenarioBody("show \"open\n"), 400, "unterminated", "a malformed line"},
        {"POST", "/api/scenario", "update 1\n", 400, "not valid JSON", "a scenario posted as plain text"},
        {"POST", "/api/scenario", scenarioBody("set 74 5\nset 38 1e300\n"), 400, "line 2: variable 38",
         "an integer variable far out of range, as /api/variable refuses it"},
        {"POST", "/api/scenario", scenarioBody("set 74 5\nclick cowl_flaps 300 5\n"), 400, "line 2: point 300, 5 lies outside",
         "a click outside the gauge, as /api/click refuses it"},
        {"POST", "/api/scenario", scenarioBody("set 74 5\nupdate 1 2\n"), 400, "line 2: usage: update", "extra words"},
        {"POST", "/api/scenario", scenarioBody("sweep 16 0 1 36\n"), 400, "only doubles sweep", "an integer sweep"},
        {"POST", "/api/pause", R"({"paused": 1})", 400, "paused", "pausing with a number"},
        {"POST", "/api/step", "{}", 409, "pause it", "a step while the panel runs"},
    };
    for (const Case& c : cases) {
        std::string before = snapshot();
        Response r = call(*live, c.method, c.target, c.body);
        EXPECT_EQ(r.status, c.status) << c.reason << ": " << r.body;
        // Every refusal must still answer a JSON object whose error text holds the expected words.
        json body = json::parse(r.body, nullptr, false);
        ASSERT_TRUE(body.is_object() && body.contains("error")) << c.reason << ": " << r.body;
        EXPECT_NE(body["error"].get<std::string>().find(c.message), std::string::npos)
            << c.reason << ": " << body["error"];
        // A refused request leaves values, event numbering, sweeps and session as they were.
        EXPECT_EQ(snapshot(), before) << c.reason << ": the request changed the panel";
    }
}

// rect 0 is the answer for a point under no mouse rectangle; the events listed are the ones the
// click caused.
TEST_F(LivePanelTest, ClicksReachTheRectanglesIncludingHiddenOnes) {
    struct Case {
        const char* module;
        int x, y;
        int rect;
        std::vector<uint32_t> keys;
        const char* reason;
    };
    // The right altimeter lies 2291 pixels right of the left one, so 2291 + 60 hits its knob where
    // 60 hits the left one's.
    const Case cases[] = {
        {"cowl_flaps", 100, 100, 1, {66064}, "the left lever's OPEN lettering runs its mouse function"},
        {"altimeter_pair", 60, 270, 1, {65883}, "the right half of the left knob: the host sends its key event"},
        {"altimeter_pair", 2291 + 60, 270, 3, {65883}, "the right altimeter lies outside the background, still clickable"},
        {"altimeter_pair", 5, 5, 0, {}, "background without a rectangle"},
    };
    for (const Case& c : cases) {
        json body = {{"module", c.module}, {"x", c.x}, {"y", c.y}};
        json answer = callJson(*live, "POST", "/api/click", body.dump());
        EXPECT_EQ(answer["rect"], c.rect) << c.reason;
        EXPECT_EQ(keyEvents(answer["events"]), c.keys) << c.reason;
        // Every event a click causes is tagged with the module clicked.
        for (const json& e : answer["events"]) EXPECT_EQ(e["module"], c.module) << c.reason;
    }
    std::string recorded = live->scenario();
    // The session records the click at the point given: 2291 + 60 = 2351.
    EXPECT_NE(recorded.find("click altimeter_pair 2351 270\n"), std::string::npos) << recorded;
}

TEST_F(LivePanelTest, TheLogCarriesDecimalHexModuleAndSourceAndTheSoundPlays) {
    json answer = callJson(*live, "POST", "/api/click", R"({"module": "cowl_flaps", "x": 100, "y": 100})");
    // since=0 asks for the log from its first event; the lever's key event comes first.
    json state = callJson(*live, "GET", "/api/state?since=0");
    ASSERT_FALSE(state["events"].empty());
    const json& key = state["events"][0];
    EXPECT_EQ(key["number"], 66064);
    EXPECT_EQ(key["hex"], "0x10210");
    EXPECT_EQ(key["module"], "cowl_flaps");
    EXPECT_EQ(key["source"], "rect 1");
    // Asking again from the next event number gives nothing old.
    json later = callJson(*live, "GET", "/api/state?since=" + state["nextEvent"].dump());
    // nextEvent is one past the newest event, so asking from it returns nothing already seen.
    EXPECT_TRUE(later["events"].empty()) << later["events"];

    // Only the first sound event is fetched; the test ends there, or skips if the click started
    // none.
    for (const json& e : state["events"]) {
        if (e["kind"] != "sound") continue;
        Response wave = call(*live, "GET", "/api/sound/cowl_flaps/" + e["number"].dump());
        EXPECT_EQ(wave.status, 200);
        EXPECT_EQ(wave.contentType, "audio/wav");
        // Twelve bytes cover both checks, "RIFF" at offset 0 and "WAVE" at offset 8, as a WAVE
        // file's header lays them out.
        ASSERT_GE(wave.body.size(), 12u);
        EXPECT_EQ(wave.body.substr(0, 4), "RIFF");
        EXPECT_EQ(wave.body.substr(8, 4), "WAVE");
        return;
    }
    GTEST_SKIP() << "the lever click started no sound here (sound observation not wired)";
}

TEST_F(LivePanelTest, AVariableReachesTheNeedlesAndTheFrameChangesOnlyThen) {
    Response first = call(*live, "GET", "/api/gauge/altimeter_pair.png");
    ASSERT_EQ(first.status, 200);
    // A PNG file's signature holds the letters PNG at offsets 1 to 3.
    ASSERT_EQ(first.body.substr(1, 3), "PNG");
    std::string tag;
    for (auto& [k, v] : first.headers)
        if (k == "ETag") tag = v;
    ASSERT_FALSE(tag.empty());
    // After a cycle that changed nothing, sending the ETag back as If-None-Match must get 304 and
    // no picture.
    live->tick();
    EXPECT_EQ(call(*live, "GET", "/api/gauge/altimeter_pair.png", "", tag).status, 304)
        << "an unchanged gauge is not sent again";

    json before = moduleState(callJson(*live, "GET", "/api/state"), "altimeter_pair")["elements"];
    callJson(*live, "POST", "/api/variable", R"({"token": 74, "value": "1000"})");
    // At most 6 degrees an update, 60 updates allow a full 360-degree turn.
    for (int i = 0; i < 60; ++i) live->tick();  // needles turn at most 6 degrees an update
    json state = callJson(*live, "GET", "/api/state");
    EXPECT_EQ(state["values"]["74"], 1000.0);
    json after = moduleState(state, "altimeter_pair")["elements"];
    int moved = 0;
    // Elements are compared by position, so both lists must come in the same order; only elements
    // with an angle count.
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].contains("angle") && after[i]["angle"] != before[i]["angle"]) ++moved;
    EXPECT_GT(moved, 0) << "no altimeter needle turned for 1000 feet";
    // The same tag now gets 200, because the picture behind it changed.
    EXPECT_EQ(call(*live, "GET", "/api/gauge/altimeter_pair.png", "", tag).status, 200) << "the picture changed";
}

TEST_F(LivePanelTest, TheVariablesListNamesTheElementsAndModulesThatReadThem) {
    json panel = callJson(*live, "GET", "/api/panel");
    std::map<uint32_t, json> byToken;
    // Indexed by token so the checks below can ask for a token directly, and count tells whether
    // it is listed at all.
    for (const json& v : panel["variables"]) byToken[v["token"].get<uint32_t>()] = v;
    ASSERT_TRUE(byToken.count(74)) << "altitude drives the altimeter needles";
    EXPECT_EQ(byToken[74]["form"], "double");
    EXPECT_EQ(byToken[74]["readers"][0]["module"], "altimeter_pair");
    EXPECT_FALSE(byToken[74]["readers"][0]["elements"].empty());
    ASSERT_TRUE(byToken.count(335)) << "the unit selector is read through the module's own record";
    // readVariable marks a reader that gets the value through the module's own record.
    EXPECT_EQ(byToken[335]["readers"][0]["readVariable"], true);
    // Only variables read by modules in this panel are listed.
    EXPECT_FALSE(byToken.count(148)) << "the engine set is not loaded, its variables are not listed";
}

// Two seconds at 18 cycles give a 36-cycle triangle, and the value after n cycles is that for n -
// 1. After 10 cycles, 9 is a quarter of 36, so the value is half way up: 28 + (31 - 28) / 2 =
// 29.5; after 19, 18 cycles is half the period and the value is at 31.
TEST_F(LivePanelTest, ASweepRunsUpAndBackAndASettingStopsIt) {
    // Two seconds at 18 cycles a second: 36 cycles a period. Each cycle sets the value for
    // the cycle count before it.
    callJson(*live, "POST", "/api/sweep", R"({"token": 76, "from": 28, "to": 31, "seconds": 2})");
    struct Case {
        int cycles;
        double value;
        const char* reason;
    };
    const Case cases[] = {
        {1, 28, "starts at from"},
        {10, 29.5, "a quarter period: half way up"},
        {19, 31, "half a period: at to"},
        {28, 29.5, "three quarters: half way down"},
        {37, 28, "a whole period: back at from"},
    };
    // run carries over between cases, so each case ticks only up to its own total.
    int run = 0;
    for (const Case& c : cases) {
        for (; run < c.cycles; ++run) live->tick();
        EXPECT_DOUBLE_EQ(callJson(*live, "GET", "/api/state")["values"]["76"].get<double>(), c.value) << c.reason;
    }
    // A direct setting of the swept variable ends its sweep; the five cycles after it show the
    // value staying put.
    callJson(*live, "POST", "/api/variable", R"({"token": 76, "value": 29.92})");
    for (int i = 0; i < 5; ++i) live->tick();
    json state = callJson(*live, "GET", "/api/state");
    EXPECT_EQ(state["values"]["76"], 29.92) << "a setting ends the sweep";
    // No sweep is left running.
    EXPECT_TRUE(state["sweeps"].empty());
}

// A session built from live requests, then replayed as a scenario on a fresh Panel, must give the
// same key events in the same order and the same final values.
TEST_F(LivePanelTest, ASavedSessionReplaysWithTheSameKeyEvents) {
    callJson(*live, "POST", "/api/variable", R"({"token": 74, "value": 1000})");
    live->tick();
    callJson(*live, "POST", "/api/click", R"({"module": "cowl_flaps", "x": 100, "y": 100})");
    for (int i = 0; i < 4; ++i) live->tick();
    callJson(*live, "POST", "/api/click", R"({"module": "altimeter_pair", "x": 35, "y": 270})");
    // The posted scenario runs its own two updates and starts a 9-second sweep of variable 74,
    // which the live cycles after it continue.
    json loaded = callJson(*live, "POST", "/api/scenario",
                           scenarioBody("update 2\nclick cowl_flaps 5 100\nset 76 29.92\nsweep 74 0 2000 9\n"));
    for (int i = 0; i < 7; ++i) live->tick();
    // result 0 is the scenario's success.
    EXPECT_EQ(loaded["result"], 0) << loaded["transcript"];
    live->tick();
    // The value after the last live cycle is what the replay must reach exactly.
    const double sweptLive = callJson(*live, "GET", "/api/state")["values"]["74"].get<double>();
    std::vector<uint32_t> liveKeys = keyEvents(callJson(*live, "GET", "/api/state?since=0")["events"]);
    ASSERT_GE(liveKeys.size(), 3u);
    Response saved = call(*live, "GET", "/api/scenario");
    // rfind at position 0 is a starts-with test, so a content type with parameters after
    // text/plain passes.
    EXPECT_EQ(saved.contentType.rfind("text/plain", 0), 0u);
    live.reset();  // one panel at a time: the replay loads the same modules

    std::vector<host::ScenarioStep> steps;
    std::string error;
    ASSERT_TRUE(host::parseScenario(saved.body, steps, error)) << error;
    host::ScenarioOptions options;
    options.moduleDirs = {MODULE_DIR};
    std::ostringstream transcript;
    host::Panel panel;
    // runScenario returns 0 when every step ran.
    ASSERT_EQ(host::runScenario(steps, options, transcript, panel), 0) << saved.body << transcript.str();
    std::vector<uint32_t> replayed;
    for (const host::Event& e : panel.events)
        if (e.kind == host::Event::KeyEvent) replayed.push_back(e.number);
    EXPECT_EQ(replayed, liveKeys) << saved.body << transcript.str();
    // Compared exactly, not within a tolerance: the replay must run the sweep update for update.
    EXPECT_EQ(panel.variables.get(74), sweptLive) << "the sweep replays update for update:\n" << saved.body;
    EXPECT_EQ(panel.variables.get(76), 29.92);
}

// ---- reloading ----

// A module file in a directory of its own, served with watching on.
class ReloadTest : public ::testing::Test {
protected:
    // Each test gets its own directory from mkdtemp, holding a copy of the built altimeter served
    // with watching on. Altitude is set and 60 cycles run, so the needles stand away from zero
    // before any reload.
    void SetUp() override {
        if (!built("altimeter_pair")) GTEST_SKIP() << "altimeter_pair is not built";
        char dirName[] = "/tmp/serve-reload-XXXXXX";
        ASSERT_NE(mkdtemp(dirName), nullptr);
        dir = dirName;
        file = dir + "/altimeter_pair.so";
        fs::copy_file(modulePath("altimeter_pair"), file);
        live = std::make_unique<LivePanel>(18, true);
        std::string error;
        ASSERT_TRUE(live->add(file, error)) << error;
        callJson(*live, "POST", "/api/variable", R"({"token": 74, "value": 1000})");
        for (int i = 0; i < 60; ++i) live->tick();
        // t is the base of every watchAt time, so settling is tested at given instants instead of
        // by sleeping.
        t = Clock::now();
    }
    void TearDown() override {
        // The panel is destroyed before its directory is removed.
        live.reset();
        if (!dir.empty()) fs::remove_all(dir);
    }

    void write(const std::string& bytes) {
        // Truncates the file and writes the bytes, as a build writing over the file would.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Reads the whole file as bytes; rebuild appends a marker to the built module's bytes, giving
    // a loadable file with new contents.
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A different build of the same module: the same code with bytes after its end.
    void rebuild(const std::string& marker) { write(contents(modulePath("altimeter_pair")) + marker); }

    json altimeter() { return moduleState(callJson(*live, "GET", "/api/state"), "altimeter_pair"); }
    // watchFiles is told the time explicitly, so the test decides when each look at the file
    // happens.
    void watchAt(std::chrono::milliseconds after) { live->watchFiles(t + after); }

    std::string dir, file;
    std::unique_ptr<LivePanel> live;
    Clock::time_point t;
};

TEST_F(ReloadTest, ARebuiltFileIsSwappedInOnceSettledKeepingTheVariables) {
    json before = altimeter()["elements"];
    // Each rebuild marker differs, so every rebuild is a change the watcher sees.
    rebuild("build two");
    watchAt(0ms);
    watchAt(150ms);
    // A change seen at 0 and still there at 150 ms is not yet taken.
    EXPECT_EQ(altimeter()["generation"], 1) << "not before the file has settled";
    rebuild("build two, still being written");
    watchAt(190ms);
    watchAt(350ms);
    // The second change is seen at 190 ms; at 350 ms, 160 ms later, it is still waiting.
    EXPECT_EQ(altimeter()["generation"], 1) << "each change starts the settling again";
    // At 390 ms, 200 ms after the second change was seen, the new build is loaded.
    watchAt(390ms);
    json state = altimeter();
    EXPECT_EQ(state["generation"], 2);
    EXPECT_EQ(state["error"], "");
    EXPECT_TRUE(state["installed"]);
    live->tick();
    // The variable set before the reload keeps its value in the new build.
    EXPECT_EQ(callJson(*live, "GET", "/api/state")["values"]["74"], 1000.0) << "variables survive the reload";
    json after = altimeter()["elements"];
    for (size_t i = 0; i < after.size(); ++i) {
        if (!after[i].contains("angle")) continue;
        // The new build's needles stand at the same angles, since it reads the same altitude.
        EXPECT_EQ(after[i]["angle"], before[i]["angle"])
            << "element #" << after[i]["number"] << ": the new build shows the same altitude";
    }
    watchAt(1000ms);
    EXPECT_EQ(altimeter()["generation"], 2) << "an unchanged file is not loaded again";
    // The session notes the reload as a comment line.
    EXPECT_NE(live->scenario().find("# altimeter_pair reloaded: build 2"), std::string::npos);
}

TEST_F(ReloadTest, AFileThatDoesNotLoadKeepsThePreviousBuildRunning) {
    struct Case {
        std::string bytes;  // empty: the file is removed
        const char* message;
        const char* reason;
    };
    const Case cases[] = {
        {"not a shared library at all", "cannot load module", "garbage"},
        {contents(modulePath("altimeter_pair")).substr(0, 4096), "cannot load module", "a file cut short mid-write"},
        {contents(WRONG_LINKAGE_PATH), "Linkage", "a library whose Linkage names no gauge"},
        {"", "missing", "the file removed"},
    };
    // Each case is watched twice, 250 ms apart, and the next case starts 1000 ms later, so each is
    // a fresh change that has had time to settle.
    auto step = 0ms;
    for (const Case& c : cases) {
        // An empty byte string stands for the file removed rather than written.
        if (c.bytes.empty())
            fs::remove(file);
        else
            write(c.bytes);
        watchAt(step);
        watchAt(step + 250ms);
        step += 1000ms;
        json state = altimeter();
        EXPECT_EQ(state["generation"], 1) << c.reason;
        std::string error = state["error"];
        EXPECT_NE(error.find(c.message), std::string::npos) << c.reason << ": " << error;
        EXPECT_NE(error.find("build 1 keeps running"), std::string::npos) << c.reason << ": " << error;
        // The error names the file given, not the private copy the panel runs.
        EXPECT_EQ(error.find("panelhost-serve-"), std::string::npos) << "names the file given, not the private copy";
        int updates = state["updates"];
        live->tick();
        // One cycle adds exactly one update, showing the previous build is still running.
        EXPECT_EQ(altimeter()["updates"], updates + 1) << c.reason << ": the old build still updates";
        EXPECT_EQ(call(*live, "GET", "/api/gauge/altimeter_pair.png").status, 200) << c.reason;
        json panel = callJson(*live, "GET", "/api/panel");
        // The panel description carries the same error.
        EXPECT_EQ(panel["modules"][0]["error"], error) << "the page is told";
    }
    rebuild("fixed");
    watchAt(step);
    watchAt(step + 250ms);
    // A loadable file after the failures is taken as generation 2 and clears the error.
    EXPECT_EQ(altimeter()["generation"], 2) << "a good build after bad ones is taken";
    EXPECT_EQ(altimeter()["error"], "");
}

// A developer copies a fresh build over the module being served, watching or not: the panel
// runs from its own copy, so the next click and update still work.
TEST(LivePanelModuleFile, OverwritingAServedModuleInPlaceDoesNotTakeThePanelDown) {
    if (!built("cowl_flaps")) GTEST_SKIP() << "cowl_flaps is not built";
    char dirName[] = "/tmp/serve-overwrite-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const std::string file = std::string(dirName) + "/cowl_flaps.so";
    // Once truncating the file, once writing 200000 other bytes over it; each pass starts from a
    // fresh copy and a fresh panel.
    for (const char* how : {"truncated", "overwritten with other bytes"}) {
        // overwrite_existing because the second pass finds the file the first left behind.
        fs::copy_file(modulePath("cowl_flaps"), file, fs::copy_options::overwrite_existing);
        LivePanel live(18, false);
        std::string error;
        ASSERT_TRUE(live.add(file, error)) << error;
        live.tick();
        if (std::string(how) == "truncated") {
            fs::resize_file(file, 0);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(200000, 'x');
        }
        // The click and the cycles after it must still run once the file has been spoiled.
        const Response click = call(live, "POST", "/api/click", R"({"module": "cowl_flaps", "x": 100, "y": 100})");
        EXPECT_EQ(click.status, 200) << how << ": " << click.body;
        for (int i = 0; i < 3; ++i) live.tick();
        EXPECT_EQ(call(live, "GET", "/api/gauge/cowl_flaps.png").status, 200) << how;
    }
    fs::remove_all(dirName);
}

// A module is named by its file less the extension, as the host names it everywhere: a file
// p9v.cowl_flaps.so serves as p9v.cowl_flaps, not as p9v.
TEST(LivePanelModuleFile, ADotInTheFileNameStaysInTheModulesName) {
    // The module's name is the file name without .so, inner dots included.
    if (!built("cowl_flaps")) GTEST_SKIP() << "cowl_flaps is not built";
    char dirName[] = "/tmp/serve-dotted-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const std::string file = std::string(dirName) + "/p9v.cowl_flaps.so";
    fs::copy_file(modulePath("cowl_flaps"), file);
    {
        LivePanel live(18, false);
        std::string error;
        ASSERT_TRUE(live.add(file, error)) << error;
        live.tick();
        EXPECT_EQ(call(live, "POST", "/api/click", R"({"module": "p9v.cowl_flaps", "x": 100, "y": 100})").status, 200);
        // The part before the first dot names no module.
        EXPECT_NE(call(live, "POST", "/api/click", R"({"module": "p9v", "x": 100, "y": 100})").status, 200);
    }
    // The panel in the block above is gone before its directory is removed.
    fs::remove_all(dirName);
}

// The command as a process: a closed terminal (SIGHUP) stops it as cleanly as Ctrl+C and
// SIGTERM, its private module copies removed.
TEST(ServeCommand, EveryStopSignalEndsItCleanlyWithoutLeavingCopies) {
    // For each stop signal the command is started as a child process, left to start serving, then
    // stopped with that signal.
    if (!built("cowl_flaps")) GTEST_SKIP() << "cowl_flaps is not built";
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        char dirName[] = "/tmp/serve-signal-XXXXXX";
        ASSERT_NE(mkdtemp(dirName), nullptr);
        const std::string dir = dirName, log = dir + "/log.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // TMPDIR points into the test's directory, so the private copies the command makes can
            // be counted there.
            setenv("TMPDIR", dir.c_str(), 1);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Standard output and error both go to the log, which the parent polls for the
            // address.
            dup2(out, 1);
            dup2(out, 2);
            execl(PANELHOST, PANELHOST, "serve", "cowl_flaps", "--watch", "--port", "0", "--modules", MODULE_DIR,
                  static_cast<char*>(nullptr));
            // Reached only if execl fails; 127 is the usual exit code for a command that could not
            // run.
            _exit(127);
        }
        auto copies = [&dir] {
            int n = 0;
            // A bool adds 1 or 0, so n counts the entries whose names start with the copies'
            // prefix.
            for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().starts_with("panelhost-serve-");
            return n;
        };
        std::string printed;
        // Up to 200 polls 50 ms apart, about 10 seconds, for the server to print its address.
        for (int i = 0; i < 200 && printed.find("http://") == std::string::npos; ++i) {
            std::this_thread::sleep_for(50ms);
            std::ifstream in(log);
            printed.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_NE(printed.find("http://"), std::string::npos) << printed;
        EXPECT_EQ(copies(), 1) << "the module runs from a private copy";
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // A clean stop is a normal exit with status 0, not a death by the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(signal) << ": " << status;
        EXPECT_EQ(copies(), 0) << strsignal(signal) << ": the copies are removed";
        fs::remove_all(dir);
    }
}

// ---- the two overheads ----

TEST(LivePanelOverheads, AMagnetoStepOnOneOverheadShowsOnTheOtherAtItsNextUpdate) {
    for (const char* name : {"fo_overhead", "captain_overhead"})
        if (!built(name)) GTEST_SKIP() << name << " is not built";
    // The two overhead modules share a magneto block: a click on one changes the block at once,
    // and the other shows it at its next update.
    LivePanel live(18, false);
    for (const char* name : {"captain_overhead", "fo_overhead"}) {
        std::string error;
        ASSERT_TRUE(live.add(modulePath(name), error)) << error;
    }
    live.tick();
    json before = callJson(live, "GET", "/api/state");
    ASSERT_TRUE(before["magneto"].is_object()) << "the overheads made the block";
    json click = callJson(live, "POST", "/api/click", R"({"module": "fo_overhead", "x": 230, "y": 44})");
    // rect 0 would mean the point hit no mouse rectangle.
    EXPECT_NE(click["rect"], 0);
    json now = callJson(live, "GET", "/api/state");
    // The block changes with the click itself, before any cycle runs.
    EXPECT_NE(now["magneto"]["engine1Magneto"], before["magneto"]["engine1Magneto"]) << now["magneto"];
    live.tick();
    json after = callJson(live, "GET", "/api/state");
    // Only after a cycle does the captain's overhead draw the new position.
    EXPECT_NE(moduleState(after, "captain_overhead")["elements"], moduleState(before, "captain_overhead")["elements"])
        << "the captain's overhead shows the step";
}

// ---- who may ask ----

TEST(Admission, OnlyThisServersAddressAndPageMayChangeThePanel) {
    // check returns 0 to admit a request and otherwise the HTTP status to refuse it with,
    // explaining why. Host must be a loopback name or an address literal, with this port; an
    // Origin, when sent, must be this server's page under the same scheme and port; a POST must
    // carry a JSON content type, parameters allowed, or it gets 415.
    const host::live::Admission admission("127.0.0.1", 8080);
    struct Case {
        const char* method;
        const char* host;
        const char* origin;
        const char* type;
        int status;
        const char* reason;
    };
    // Address literals are read strictly: numbers past 255, missing groups, leading zeros, too
    // many IPv6 groups or two :: gaps make the Host refused.
    const Case cases[] = {
        {"GET", "127.0.0.1:8080", "", "", 0, "the page's own address"},
        {"GET", "localhost:8080", "", "", 0, "localhost"},
        {"GET", "[::1]:8080", "", "", 0, "the IPv6 loopback"},
        {"GET", "192.168.1.20:8080", "", "", 0, "a literal address cannot be a rebound name"},
        {"GET", "LOCALHOST:8080", "", "", 0, "names are compared without case"},
        {"GET", "evil.example", "", "", 403, "another name: DNS rebinding"},
        {"GET", "evil.example:8080", "", "", 403, "another name with the right port"},
        {"GET", "127.0.0.1:9090", "", "", 403, "another port"},
        {"GET", "127.0.0.1", "", "", 403, "no port"},
        {"GET", "", "", "", 403, "no Host at all"},
        {"GET", "127.0.0.1:8080", "http://evil.example", "", 403, "a read from another site's page"},
        {"POST", "127.0.0.1:8080", "", "application/json", 0, "a script: no Origin, a JSON body"},
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:8080", "application/json; charset=utf-8", 0, "the page itself"},
        {"POST", "127.0.0.1:8080", "http://localhost:8080", "application/json", 0, "the page opened as localhost"},
        {"POST", "127.0.0.1:8080", "http://evil.example", "application/json", 403, "another site's page"},
        {"POST", "127.0.0.1:8080", "null", "application/json", 403, "a page with a hidden origin"},
        {"POST", "127.0.0.1:8080", "http://127.0.0.1:9090", "application/json", 403, "a page on another port"},
        {"POST", "127.0.0.1:8080", "http://[::1]:8080", "application/json", 0, "the page opened at the IPv6 loopback"},
        {"POST", "127.0.0.1:8080", "http://203.0.113.7:8080", "application/json", 403, "a page served elsewhere on the port"},
        {"POST", "127.0.0.1:8080", "http://10.0.0.5:8080", "application/json", 403, "a page on the local network"},
        {"POST", "127.0.0.1:8080", "http://[2001:db8::1]:8080", "application/json", 403, "a page at an IPv6 address"},
        {"POST", "127.0.0.1:8080", "http://0.0.0.0:8080", "application/json", 403, "the any-address is no page's"},
        {"GET", "127.0.0.1:8080", "http://192.168.1.20:8080", "", 403, "a read from another address's page"},
        {"POST", "127.0.0.1:8080", "https://127.0.0.1:8080", "application/json", 403, "another scheme is another origin"},
        {"GET", "999.999.999.999:8080", "", "", 403, "not an address: numbers past 255"},
        {"GET", "[abcd]:8080", "", "", 403, "not an IPv6 address: one group"},
        {"GET", "1.2.3:8080", "", "", 403, "three numbers"},
        {"GET", "01.2.3.4:8080", "", "", 403, "a leading zero, read as octal by some"},
        {"GET", "[2001:db8::1]:8080", "", "", 0, "an IPv6 literal"},
        {"GET", "[::ffff:127.0.0.1]:8080", "", "", 0, "an IPv4-mapped IPv6 literal"},
        {"GET", "[1:2:3:4:5:6:7:8:9]:8080", "", "", 403, "nine groups"},
        {"GET", "[1::2::3]:8080", "", "", 403, "two gaps"},
        {"POST", "127.0.0.1:8080", "", "text/plain", 415, "a body any page may send without asking"},
        {"POST", "127.0.0.1:8080", "", "application/x-www-form-urlencoded", 415, "a form"},
        {"POST", "127.0.0.1:8080", "", "", 415, "no content type"},
    };
    for (const Case& c : cases) {
        host::live::HttpRequest r;
        r.method = c.method;
        r.host = c.host;
        r.origin = c.origin;
        r.contentType = c.type;
        std::string why;
        EXPECT_EQ(admission.check(r, why), c.status) << c.reason << ": " << why;
        // Any refusal must say why.
        if (c.status) {
            EXPECT_FALSE(why.empty()) << c.reason;
        }
    }
    host::live::HttpRequest channel;
    channel.host = "127.0.0.1:8080";
    std::string why;
    // A channel opened with no Origin, as by a client without a page, is admitted.
    EXPECT_TRUE(admission.admitsChannel(channel, why)) << "a client without a page";
    channel.origin = "http://evil.example";
    EXPECT_FALSE(admission.admitsChannel(channel, why)) << "another site's page opening the channel";
    channel.origin = "http://203.0.113.7:8080";
    EXPECT_FALSE(admission.admitsChannel(channel, why)) << "a page at another address on the port opening the channel";
}

// Served beyond loopback, every API request needs the token printed at start; the page opened
// with it keeps it as a cookie. Its own origin is the address it was opened at.
TEST(Admission, BeyondLoopbackTheTokenIsNeeded) {
    // A token is needed only when the server is bound beyond the loopback names.
    EXPECT_FALSE(host::live::Admission::needsToken("127.0.0.1"));
    EXPECT_FALSE(host::live::Admission::needsToken("::1"));
    EXPECT_FALSE(host::live::Admission::needsToken("localhost"));
    EXPECT_TRUE(host::live::Admission::needsToken("0.0.0.0"));
    EXPECT_TRUE(host::live::Admission::needsToken("10.1.2.3"));
    // Bound to every interface with a token; the requests below arrive at a private address on
    // port 9000.
    const host::live::Admission bound("0.0.0.0", 9000, "s3cret");
    struct Case {
        const char* path;
        const char* query;
        const char* cookie;
        const char* origin;
        int status;
        const char* reason;
    };
    // The token comes from the query or from the panelhost_token cookie, among others, and must
    // match whole. Page files at / need none; an Origin must still be the address the page was
    // opened at.
    const Case cases[] = {
        {"/", "", "", "", 0, "the page's files carry nothing of the panel"},
        {"/api/state", "", "", "", 403, "no token"},
        {"/api/state", "token=wrong", "", "", 403, "a wrong token"},
        {"/api/state", "token=s3cret", "", "", 0, "the token in the query (curl)"},
        {"/api/state", "", "panelhost_token=s3cret", "", 0, "the token kept by the page"},
        {"/api/state", "", "a=1; panelhost_token=s3cret", "", 0, "among other cookies"},
        {"/api/state", "", "panelhost_token=s3cre", "", 403, "a token cut short"},
        {"/api/state", "", "panelhost_token=s3cret", "http://10.1.2.3:9000", 0, "the page opened at this address"},
        {"/api/state", "", "panelhost_token=s3cret", "http://10.9.9.9:9000", 403, "another address's page"},
    };
    for (const Case& c : cases) {
        host::live::HttpRequest r;
        r.method = "GET";
        r.host = "10.1.2.3:9000";
        r.path = c.path;
        r.query = c.query;
        r.cookie = c.cookie;
        r.origin = c.origin;
        std::string why;
        EXPECT_EQ(bound.check(r, why), c.status) << c.reason << ": " << why;
    }
    host::live::HttpRequest page;
    page.path = "/";
    page.query = "token=s3cret";
    // A page opened with the right token in its query is given a cookie holding it; a wrong token
    // gets no cookie.
    EXPECT_NE(bound.tokenCookieFor(page).find("panelhost_token=s3cret;"), std::string::npos);
    page.query = "token=wrong";
    EXPECT_EQ(bound.tokenCookieFor(page), "") << "a wrong token is not kept";
    host::live::HttpRequest channel;
    channel.host = "10.1.2.3:9000";
    channel.path = "/api/live";
    std::string why;
    // Beyond loopback the channel needs the token as well.
    EXPECT_FALSE(bound.admitsChannel(channel, why)) << "the channel without the token";
    channel.cookie = "panelhost_token=s3cret";
    EXPECT_TRUE(bound.admitsChannel(channel, why)) << why;
}

// http runs the admission check before any route, so a refused request never reaches the panel.
TEST_F(LivePanelTest, ARefusedRequestReachesNoRoute) {
    host::live::HttpRequest r;
    r.method = "POST";
    r.path = "/api/variable";
    r.host = "127.0.0.1:8080";
    r.contentType = "text/plain";
    r.body = R"({"token": 74, "value": 1234})";
    const std::string before = snapshot();
    // A text/plain body is refused with 415 though its JSON is valid.
    EXPECT_EQ(live->http(r).status, 415);
    r.contentType = "application/json";
    r.host = "evil.example";
    EXPECT_EQ(live->http(r).status, 403);
    EXPECT_EQ(snapshot(), before);
    r.host = "127.0.0.1:8080";
    // The same request with a JSON type and this server's host reaches the variable route.
    EXPECT_EQ(live->http(r).status, 200);
    EXPECT_EQ(callJson(*live, "GET", "/api/state")["values"]["74"], 1234.0);
}

// ---- what is kept ----

TEST_F(LivePanelTest, TheSavedSessionAndTheEventLogKeepTheirLatestEntries) {
    // Posted scenarios of many lines: every set is recorded.
    std::string many;
    // 9000 lines posted three times make 27000 sets, more than the session keeps, so the oldest
    // lines are dropped.
    for (int i = 0; i < 9000; ++i) many += "set 74 " + std::to_string(i) + "\n";
    for (int k = 0; k < 3; ++k) EXPECT_EQ(callJson(*live, "POST", "/api/scenario", scenarioBody(many))["result"], 0);
    const std::string saved = live->scenario();
    // The cut session says that it was cut.
    EXPECT_NE(saved.find("were cut"), std::string::npos) << "the file says it was cut";
    // At most 20100 lines are kept in the saved session.
    EXPECT_LE(std::count(saved.begin(), saved.end(), '\n'), 20100) << "no more lines than the session keeps";
    EXPECT_NE(saved.find("set 74 8999\n"), std::string::npos) << "the latest lines are there";

    // Clicks make events; the log keeps its latest, numbered on from the first.
    for (int i = 0; i < 1500; ++i) callJson(*live, "POST", "/api/click", R"({"module": "cowl_flaps", "x": 100, "y": 100})");
    live->tick();
    const json state = callJson(*live, "GET", "/api/state?since=0");
    // Each click adds at least its key event, so 1500 clicks outnumber what one answer carries.
    EXPECT_GE(state["nextEvent"].get<size_t>(), 1500u) << "event numbers count every event";
    EXPECT_LE(state["events"].size(), 500u) << "one answer carries a bounded number";
    // The answer ends at the newest event: its seq is one below nextEvent.
    EXPECT_EQ(state["events"].back()["seq"].get<size_t>() + 1, state["nextEvent"].get<size_t>());
}

// ---- the push channel ----

// A page on the channel, as the server would carry it: what the panel sent, by message.
class ChannelTest : public LivePanelTest {
protected:
    // The base SetUp may have skipped; GTEST_SKIP only left it, so this returns before touching
    // live.
    void SetUp() override {
        LivePanelTest::SetUp();
        if (IsSkipped()) return;
        // Every message sent to any channel is kept with its channel, in order; text messages are
        // JSON, binary ones are pictures.
        live->sendTo = [this](uint64_t channel, std::vector<host::live::ChannelMessage> messages) {
            for (auto& m : messages) sent.push_back({channel, std::move(m)});
        };
        // Opening channel 1 sends it the hello message.
        live->channelOpened(1);
    }
    std::vector<json> texts() {
        std::vector<json> out;
        for (auto& [channel, m] : sent)
            if (!m.binary) out.push_back(json::parse(m.payload));
        return out;
    }
    std::vector<std::string> pictures() {
        std::vector<std::string> out;
        for (auto& [channel, m] : sent)
            if (m.binary) out.push_back(m.payload);
        return out;
    }
    std::vector<std::pair<uint64_t, host::live::ChannelMessage>> sent;
};

// Reads four bytes at `at` as a little-endian unsigned value: bytes 01 00 00 00 give 1, 00 01 00
// 00 give 256.
uint32_t u32(const std::string& m, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(m[at + size_t(i)]);
    return v;
}

// A picture message as read here: byte 0 'P', bit 0 of byte 1 set for a whole picture, bytes 2-3
// the view id, origin x, origin y, width and height as 32-bit values from byte 4, the area count
// at byte 24, 12 bytes per area from byte 26, then one raw deflate stream with the areas' pixels.
TEST_F(ChannelTest, APageIsToldEverythingOnceThenOnlyWhatChanged) {
    ASSERT_EQ(texts().size(), 1u);
    const json hello = texts()[0];
    EXPECT_EQ(hello["type"], "hello");
    EXPECT_EQ(hello["panel"]["modules"].size(), 2u);
    EXPECT_TRUE(hello["state"]["values"].contains("74"));
    sent.clear();

    live->channelText(1, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}, {"module": "cowl_flaps", "mouse": true}]})");
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0]["type"], "views");
    EXPECT_EQ(texts()[0]["views"].size(), 2u);
    // Each newly followed view is first sent whole.
    ASSERT_EQ(pictures().size(), 2u) << "each view starts whole";
    for (const std::string& p : pictures()) {
        EXPECT_EQ(p[0], 'P');
        EXPECT_EQ(p[1] & 1, 1) << "a whole picture";
    }
    sent.clear();

    for (int i = 0; i < 3; ++i) live->tick();
    // A cycle that changed nothing sends no text and no picture.
    EXPECT_TRUE(sent.empty()) << "a still panel sends nothing: " << (texts().empty() ? "pictures" : texts()[0].dump());

    callJson(*live, "POST", "/api/variable", R"({"token": 74, "value": 20})");
    live->tick();
    std::vector<json> told = texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]["type"], "state");
    EXPECT_EQ(told[0]["values"]["74"], 20.0);
    // A state message carries only the values that changed.
    EXPECT_FALSE(told[0]["values"].contains("76")) << "values that did not change are not sent again";
    ASSERT_EQ(pictures().size(), 1u) << "only the altimeter moved";
    const std::string p = pictures()[0];
    EXPECT_EQ(p[1] & 1, 0) << "areas, not the whole picture";
    const uint16_t areas = uint16_t(uint8_t(p[24]) | (uint8_t(p[25]) << 8));
    EXPECT_GE(areas, 1);
    const uint32_t width = u32(p, 12), height = u32(p, 16);
    // Area width and height are 16-bit values at offsets 8 and 10 of each 12-byte entry.
    size_t at = 26, covered = 0;
    for (int i = 0; i < areas; ++i, at += 12)
        covered += size_t(uint16_t(uint8_t(p[at + 8]) | (uint8_t(p[at + 9]) << 8))) *
                   size_t(uint16_t(uint8_t(p[at + 10]) | (uint8_t(p[at + 11]) << 8)));
    ASSERT_LT(at, p.size()) << "the areas' pixels follow their list";
    // One byte of room beyond the expected pixels, so a stream holding more than the listed areas
    // shows as inflated past covered * 4.
    std::vector<uint8_t> pixels(covered * 4 + 1);
    size_t inflated = 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    EXPECT_EQ(libdeflate_deflate_decompress(inflater, p.data() + at, p.size() - at, pixels.data(), pixels.size(), &inflated),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(inflater);
    EXPECT_EQ(inflated, covered * 4) << "the pixels are the listed areas' and fill the message";
    EXPECT_LT(covered, size_t(width) * height / 4) << "the needles' areas, not the dials";
}

// A request message runs the route named; its reply carries the request's id, the status and the
// body as JSON.
TEST_F(ChannelTest, ThePagesActionsTakeTheRoutes) {
    sent.clear();
    live->channelText(1, R"({"type": "request", "id": 7, "method": "POST", "path": "/api/click", "body": {"module": "cowl_flaps", "x": 100, "y": 100}})");
    ASSERT_EQ(texts().size(), 1u);
    const json reply = texts()[0];
    EXPECT_EQ(reply["type"], "reply");
    EXPECT_EQ(reply["id"], 7);
    EXPECT_EQ(reply["status"], 200);
    EXPECT_EQ(reply["body"]["rect"], 1);
    sent.clear();
    // A refused request over the channel gets its status in the reply, as the direct route would
    // give.
    live->channelText(1, R"({"type": "request", "id": 8, "method": "POST", "path": "/api/variable", "body": {"token": 9999, "value": 1}})");
    EXPECT_EQ(texts()[0]["status"], 404);
}

// Every message is read into typed values first: one that cannot be read closes its own
// channel, with the close code that says why, and nothing of it runs; the other pages go on.
TEST_F(ChannelTest, AMessageThatCannotBeReadClosesOnlyItsChannel) {
    // closeTo records which channel was closed and with what code.
    std::vector<std::pair<uint64_t, int>> closed;
    live->closeTo = [&closed](uint64_t channel, int code, const std::string&) { closed.push_back({channel, code}); };
    // 100000 opening then closing brackets: nesting far deeper than any message needs.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const struct {
        std::string message;
        const char* reason;
    } cases[] = {
        {"not json", "not JSON"},
        {R"({"type": "request", "path": "/api/state", "body": )" + deep + "}", "a body nested 100,000 deep"},
        {R"({"type": "request", "path": "/api/state", "id": )" + deep + "}", "an id nested 100,000 deep"},
        {R"({"type": "subscribe", "views": )" + deep + "}", "views nested 100,000 deep"},
        {R"({"type": "subscribe", "views": [{"module": "cowl_flaps", "hidden": "yes"}]})", "hidden as a text"},
        {R"({"type": "subscribe", "views": [{"module": "cowl_flaps", "mouse": 1}]})", "mouse as a number"},
        {R"({"type": "subscribe", "views": [{"module": "cowl_flaps", "hidden": null}]})", "hidden as null"},
        {R"({"type": "subscribe", "views": [{"module": 5}]})", "a module that is no text"},
        {R"({"type": "subscribe", "views": [{"module": "cowl_flaps", "window": 0}]})", "a module and a window"},
        {R"({"type": "subscribe", "views": ["cowl_flaps"]})", "a view that is no object"},
        {R"({"type": "subscribe", "views": {"module": "cowl_flaps"}})", "views that are no list"},
        {R"({"type": "subscribe"})", "no views"},
        {R"({"type": "request", "id": {"a": 1}, "path": "/api/state"})", "an id that is an object"},
        {R"({"type": "request", "method": 1, "path": "/api/state"})", "a method that is no text"},
        {R"({"type": "request", "path": ["/api/state"]})", "a path that is no text"},
        {R"({"type": "unknown"})", "an unknown kind"},
        {R"({"type": 3})", "a kind that is no text"},
        {R"([1, 2])", "no object"},
    };
    for (const auto& c : cases) {
        sent.clear();
        closed.clear();
        live->channelText(1, c.message);
        ASSERT_EQ(closed.size(), 1u) << c.reason;
        // 1007 is the WebSocket close code for a message whose data cannot be used.
        EXPECT_EQ(closed[0], std::make_pair(uint64_t(1), 1007)) << c.reason;
        ASSERT_EQ(texts().size(), 1u) << c.reason;
        // An error text is sent before the close, and it is the only text.
        EXPECT_EQ(texts()[0]["type"], "error") << c.reason << ": the page is told why first";
    }
    // A second page opened meanwhile is served as ever.
    sent.clear();
    // Channel 2 is served though channel 1 was closed again and again.
    live->channelOpened(2);
    live->channelText(2, R"({"type": "request", "id": 1, "method": "POST", "path": "/api/variable", "body": {"token": 74, "value": 321}})");
    EXPECT_EQ(texts().back()["status"], 200);
    EXPECT_EQ(callJson(*live, "GET", "/api/state")["values"]["74"], 321.0);
}

// A page over the limit is told so and closed, and nothing it sends runs.
TEST_F(ChannelTest, APageOverTheLimitIsClosedAndItsActionsDoNotRun) {
    std::vector<std::pair<uint64_t, int>> closed;
    live->closeTo = [&closed](uint64_t channel, int code, const std::string&) { closed.push_back({channel, code}); };
    // Channel 1 was opened in SetUp, so channels 1 to maxChannels fill the limit exactly.
    for (uint64_t c = 2; c <= host::live::Limits::maxChannels; ++c) live->channelOpened(c);
    EXPECT_TRUE(closed.empty()) << "the limit's pages are all let in";
    const uint64_t extra = host::live::Limits::maxChannels + 1;
    sent.clear();
    live->channelOpened(extra);
    ASSERT_EQ(closed.size(), 1u);
    // 1013 is the WebSocket close code for a passing condition, so the page may come back later.
    EXPECT_EQ(closed[0], std::make_pair(extra, 1013)) << "try again later";
    EXPECT_NE(texts().at(0)["error"].get<std::string>().find("pages follow this panel"), std::string::npos);
    const std::string before = snapshot();
    sent.clear();
    live->channelText(extra, R"({"type": "request", "id": 1, "method": "POST", "path": "/api/variable", "body": {"token": 74, "value": 4321}})");
    live->channelText(extra, R"({"type": "subscribe", "views": [{"module": "cowl_flaps"}]})");
    // Messages from a refused channel get no answer.
    EXPECT_TRUE(sent.empty()) << "the closing page is answered nothing";
    EXPECT_EQ(snapshot(), before) << "its action did not run";
}

// A page that keeps subscribing and never reads: whole pictures are queued for it only while
// its backlog is within the bound; past it they wait until it catches up.
TEST_F(ChannelTest, APageThatNeverReadsIsQueuedNoMoreThanItsBacklog) {
    // backlogOf reports what is queued for a channel; the sendTo below only ever adds to it, so
    // the page never reads. The bound checked later allows the limit plus the largest single send
    // plus 64 KiB for state texts.
    size_t backlog = 0, largest = 0;  // bytes queued; the most sent at once
    live->backlogOf = [&backlog](uint64_t) { return backlog; };
    live->sendTo = [&](uint64_t, std::vector<host::live::ChannelMessage> messages) {
        size_t bytes = 0;
        for (const auto& m : messages) bytes += m.payload.size();
        backlog += bytes;
        largest = std::max(largest, bytes);
    };
    const std::string a = R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}, {"module": "cowl_flaps"}]})";
    const std::string b = R"({"type": "subscribe", "views": [{"module": "altimeter_pair", "hidden": true}, {"module": "cowl_flaps", "mouse": true}]})";
    // Alternating two different view lists makes each subscribe ask for whole pictures again; a
    // cycle every 20 messages also sends state.
    for (int i = 0; i < 400; ++i) {
        live->channelText(1, i % 2 ? b : a);
        if (i % 20 == 0) live->tick();
    }
    // Past the bound only the state's texts go on, a few hundred bytes an update.
    EXPECT_LE(backlog, host::live::Limits::channelBacklogBytes + largest + 64 * 1024)
        << "queued past the bound by at most one message's pictures";
    // The test must have pushed the backlog past the bound for the check above to mean anything.
    EXPECT_GT(backlog, host::live::Limits::channelBacklogBytes) << "the test reached the bound";
    // Caught up: the pictures it missed come with the next update.
    backlog = 0;
    // A backlog of zero stands for a page that has read everything.
    sent.clear();
    live->sendTo = [this](uint64_t channel, std::vector<host::live::ChannelMessage> messages) {
        for (auto& m : messages) sent.push_back({channel, std::move(m)});
    };
    live->tick();
    // The views whose pictures were held back are sent whole at the next update.
    EXPECT_EQ(pictures().size(), 2u) << "both views whole once it reads again";
}

TEST_F(ChannelTest, ASingleStepOfAStillPanelIsToldWithItsCounts) {
    // Paused, cycles change nothing; the first cycle after the pause tells it.
    callJson(*live, "POST", "/api/pause", R"({"paused": true})");
    live->tick();  // tells the pause
    sent.clear();
    live->tick();
    ASSERT_TRUE(sent.empty()) << "a still panel sends nothing";
    const long ticks = callJson(*live, "GET", "/api/state")["ticks"].get<long>();
    // A step asks the paused panel for one cycle, which the next tick runs.
    callJson(*live, "POST", "/api/step", "{}");
    live->tick();  // the step the schedule would run
    ASSERT_EQ(texts().size(), 1u) << "the step is told though nothing changed";
    EXPECT_EQ(texts()[0]["type"], "state");
    // The tick count rises by one for the step.
    EXPECT_EQ(texts()[0]["ticks"].get<long>(), ticks + 1);
    EXPECT_FALSE(texts()[0].contains("values")) << "only the counts";
    sent.clear();
    live->tick();
    EXPECT_TRUE(sent.empty()) << "the next still update is not told";
}

// A picture message's areas, and their pixels inflated from the one stream after the list.
struct Area {
    int32_t x, y;
    size_t width, height;
};
// The list starts at byte 26, 12 bytes per area: x, y, width, height.
std::vector<Area> areasOf(const std::string& p) {
    std::vector<Area> areas(uint16_t(uint8_t(p[24]) | (uint8_t(p[25]) << 8)));
    size_t at = 26;
    for (Area& a : areas) {
        a.x = int32_t(u32(p, at));
        a.y = int32_t(u32(p, at + 4));
        a.width = uint16_t(uint8_t(p[at + 8]) | (uint8_t(p[at + 9]) << 8));
        a.height = uint16_t(uint8_t(p[at + 10]) | (uint8_t(p[at + 11]) << 8));
        at += 12;
    }
    return areas;
}
// The stream starts after the list: with 2 areas at 26 + 24 = 50. With no areas nothing is
// inflated and an empty buffer comes back.
std::vector<uint8_t> inflatedPixels(libdeflate_decompressor* inflater, const std::string& p, const std::vector<Area>& areas) {
    size_t bytes = 0;
    // Four bytes per pixel, the areas' pixels laid one after another in list order.
    for (const Area& a : areas) bytes += a.width * a.height * 4;
    std::vector<uint8_t> pixels(bytes);
    if (areas.empty()) return pixels;
    const size_t at = 26 + 12 * areas.size();
    size_t got = 0;
    EXPECT_EQ(libdeflate_deflate_decompress(inflater, p.data() + at, p.size() - at, pixels.data(), pixels.size(), &got),
              LIBDEFLATE_SUCCESS);
    EXPECT_EQ(got, bytes) << "the stream holds every area's pixels";
    return pixels;
}

// A gauge's picture as a page builds it from the picture messages it was sent for one view:
// each whole picture starts it again, each area is inflated and laid in at its place.
std::vector<uint8_t> pictureSent(const std::vector<std::pair<uint64_t, host::live::ChannelMessage>>& sent,
                                 uint64_t channel, int view) {
    // Builds one view's picture as a page would from the messages sent on one channel: a whole
    // picture resets origin, width and buffer, and areas are placed relative to the origin.
    std::vector<uint8_t> rgba;
    int32_t originX = 0, originY = 0;
    uint32_t width = 0;
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (const auto& [to, m] : sent) {
        const std::string& p = m.payload;
        // Only the view id's 16 bits decide which view a message belongs to.
        if (to != channel || !m.binary || uint16_t(uint8_t(p[2]) | (uint8_t(p[3]) << 8)) != view) continue;
        if (p[1] & 1) {
            originX = int32_t(u32(p, 4));
            originY = int32_t(u32(p, 8));
            width = u32(p, 12);
            rgba.assign(size_t(width) * u32(p, 16) * 4, 0);
        }
        const std::vector<Area> areas = areasOf(p);
        size_t from = 0;
        const std::vector<uint8_t> pixels = inflatedPixels(inflater, p, areas);
        for (const Area& a : areas) {
            // Area coordinates are the gauge's, so the origin is subtracted: an area at x 105 with
            // origin 100 starts at column 5.
            const int32_t x = a.x - originX, y = a.y - originY;
            // from steps one area row at a time through the inflated pixels, which hold the areas
            // in list order.
            for (size_t row = 0; row < a.height; ++row, from += a.width * 4)
                std::copy_n(pixels.data() + from, a.width * 4, rgba.data() + ((size_t(y) + row) * width + size_t(x)) * 4);
        }
    }
    libdeflate_free_decompressor(inflater);
    return rgba;
}

// Subscribing again with one extra view sends only the new view whole.
TEST_F(ChannelTest, APageThatFollowsAViewAlreadyIsNotSentItWholeAgain) {
    live->channelText(1, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}]})");
    sent.clear();
    live->channelText(1, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}, {"module": "cowl_flaps"}]})");
    ASSERT_EQ(texts().size(), 1u);
    ASSERT_EQ(texts()[0]["views"].size(), 2u);
    ASSERT_EQ(pictures().size(), 1u) << "only the view newly followed comes whole";
    // The picture's view id byte matches the id the views message gave the new view.
    EXPECT_EQ(int(uint8_t(pictures()[0][2])), texts()[0]["views"][1]["id"].get<int>());
}

// Three pages that start following one view at different times must end with the same picture.
TEST_F(ChannelTest, EveryPageBuildsTheSamePictureWhenAnotherStartsFollowingItsView) {
    live->channelText(1, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}]})");
    const int view = texts().back()["views"][0]["id"].get<int>();
    live->tick();
    // Updates run by a scenario change the picture between two publications (the setting's
    // text, which no later update changes again); a second page starts following the view then.
    callJson(*live, "POST", "/api/scenario", R"({"scenario": "set 76 30.1\nupdate 2\n"})");
    // The scenario just changed the picture between two publications; page 2 subscribes at that
    // point.
    live->channelOpened(2);
    live->channelText(2, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}]})");
    live->tick();
    live->channelOpened(3);
    live->channelText(3, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}]})");
    // Page 3 starts whole at the end, so its picture is the current one.
    const std::vector<uint8_t> now = pictureSent(sent, 3, view);
    ASSERT_FALSE(now.empty());
    EXPECT_TRUE(pictureSent(sent, 1, view) == now) << "the page that followed first";
    EXPECT_TRUE(pictureSent(sent, 2, view) == now) << "the page that came while the picture changed";
}

// ---- the server on a socket ----

// A request written to the server by hand, and its whole answer.
std::string exchange(int port, const std::string& request, int readTimeoutMs = 3000) {
    // Connects to the server on loopback, writes one request and reads until the server closes or
    // the read times out; returns empty when the connection is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return "";
    }
    // The timeout in milliseconds split into seconds and microseconds: 3000 gives 3 s, 1500 gives
    // 1 s and 500000 µs.
    timeval tv{readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000};
    // The receive timeout bounds the read loop; MSG_NOSIGNAL on the send keeps a connection the
    // server closed from raising SIGPIPE in the test.
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    close(s);
    return answer;
}

class ServerTest : public LivePanelTest {
protected:
    // Port 0 lets the system pick a free port; a 300 ms request timeout and a 4096-byte body cap
    // keep the limit tests quick. Admission is set after listen, once the port is known, and the
    // server runs on its own thread.
    void SetUp() override {
        LivePanelTest::SetUp();
        if (IsSkipped()) return;
        host::live::ServerSettings settings;
        settings.port = 0;
        settings.requestTimeoutMs = 300;
        settings.maxBodyBytes = 4096;
        std::string error;
        server = host::live::Server::listen(settings, *live, error);
        ASSERT_NE(server, nullptr) << error;
        live->admission = host::live::Admission("127.0.0.1", server->port());
        thread = std::thread([this] { server->run(); });
    }
    void TearDown() override {
        // stop comes before join, so run returns and the thread can end.
        if (server) server->stop();
        if (thread.joinable()) thread.join();
    }
    // Writes a raw POST whose Host names this server, with a Content-Length, so only body and
    // content type vary.
    std::string post(const std::string& body, const std::string& type = "application/json") {
        return exchange(server->port(), "POST /api/variable HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
                                            "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    std::unique_ptr<host::live::Server> server;
    std::thread thread;
};

TEST_F(ServerTest, ItCapsWhatItReadsAndAdmitsOnlyItsOwn) {
    EXPECT_NE(post(R"({"token": 74, "value": 5})").find("200 OK"), std::string::npos);
    // 5000 bytes is past the 4096-byte cap set in SetUp.
    EXPECT_NE(post(std::string(5000, ' ')).find("413"), std::string::npos) << "a body past the cap";
    EXPECT_NE(post(R"({"token": 74, "value": 5})", "text/plain").find("415"), std::string::npos);
    const std::string rebound = exchange(server->port(), "GET /api/state HTTP/1.1\r\nHost: evil.example\r\n\r\n");
    // A request naming another host is refused with 403 and carries no state.
    EXPECT_NE(rebound.find("403"), std::string::npos) << rebound;
    EXPECT_EQ(rebound.find("\"values\""), std::string::npos) << "nothing of the state goes out";
    const std::string channel = exchange(server->port(),
        "GET /api/live HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server->port()) +
        "\r\nOrigin: http://evil.example\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n");
    // A WebSocket upgrade from another site's page is refused like any other request from it.
    EXPECT_NE(channel.find("403"), std::string::npos) << "another site's page may not open the channel: " << channel;
}

// The server closes every HTTP connection after its answer; a client that is not told so may
// send its next request down the closing connection and see it fail.
TEST_F(ServerTest, EveryAnswerSaysTheConnectionCloses) {
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    const std::string upgrade = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const struct {
        const char* what;
        std::string request;
        const char* status;
    } cases[] = {
        {"an answer", "GET /api/state HTTP/1.1\r\n" + host + "\r\n", "200 OK"},
        {"an unknown path", "GET /api/nothing HTTP/1.1\r\n" + host + "\r\n", "404"},
        {"another host", "GET /api/state HTTP/1.1\r\nHost: evil.example\r\n\r\n", "403"},
        {"a channel elsewhere", "GET /api/other HTTP/1.1\r\n" + host + upgrade + "\r\n", "404"},
        {"another site's channel", "GET /api/live HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n" + upgrade + "\r\n",
         "403"},
    };
    for (const auto& c : cases) {
        const std::string answer = exchange(server->port(), c.request);
        EXPECT_NE(answer.find(c.status), std::string::npos) << c.what << ": " << answer;
        // Every answer, refused or not, carries the Connection: close header.
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.what << ": " << answer;
    }
}

TEST_F(ServerTest, ASlowRequestIsClosedAndOthersAreServedMeanwhile) {
    // Half a Host header and no end: the server must close it after its 300 ms timeout, while the
    // client would wait up to 3 s.
    const auto start = Clock::now();
    // Half a request header, never finished: the server gives up on it.
    const std::string slow = exchange(server->port(), "GET /api/state HTTP/1.1\r\nHost: 127.", 3000);
    EXPECT_LT(Clock::now() - start, 2s) << "closed after the request time-out, not left open";
    EXPECT_EQ(slow.find("\"values\""), std::string::npos);
    std::vector<int> idle;
    // Eight connections that send nothing are opened and kept open while another request is made.
    for (int i = 0; i < 8; ++i) {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(server->port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        idle.push_back(s);
    }
    const auto during = Clock::now();
    const std::string answer = exchange(server->port(), "GET /api/panel HTTP/1.1\r\nHost: 127.0.0.1:" +
                                                            std::to_string(server->port()) + "\r\n\r\n");
    EXPECT_NE(answer.find("200 OK"), std::string::npos);
    // The other request is answered within a second despite them.
    EXPECT_LT(Clock::now() - during, 1s) << "eight idle connections hold up no one";
    for (int s : idle) close(s);
}

TEST_F(ServerTest, APortInUseIsAnError) {
    host::live::ServerSettings settings;
    settings.port = server->port();
    std::string error;
    // A second listen on a port in use returns null and an error saying it cannot listen.
    EXPECT_EQ(host::live::Server::listen(settings, *live, error), nullptr) << "two servers never share a port";
    EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
}

// ---- an aircraft's panel ----

// A picture a page would draw, rebuilt from the picture messages of one view.
struct Canvas {
    // Origin and size come from the last whole picture applied; areas are laid into rgba relative
    // to that origin.
    int32_t originX = 0, originY = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;

    // Lays the message's areas in; `looseAreas`, where given, counts the areas with an edge row
    // or column in which no pixel changed (an area cut to what changed has none).
    void apply(const std::string& m, int* looseAreas = nullptr) {
        // A whole picture resets origin, size and a zeroed buffer before its areas are laid in.
        if (m[1] & 1) {
            originX = int32_t(u32(m, 4));
            originY = int32_t(u32(m, 8));
            width = u32(m, 12);
            height = u32(m, 16);
            rgba.assign(size_t(width) * height * 4, 0);
        }
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        const std::vector<Area> areas = areasOf(m);
        const std::vector<uint8_t> pixels = inflatedPixels(d, m, areas);
        size_t from = 0;
        for (const Area& area : areas) {
            const int32_t x = area.x - originX, y = area.y - originY;
            const int w = int(area.width), h = int(area.height);
            const uint8_t* rows = pixels.data() + from;
            from += area.width * area.height * 4;
            // Checked only for area messages and before the area is copied in, so the new pixels
            // are compared with what the canvas held until now.
            if (looseAreas && !(m[1] & 1)) {
                auto changed = [&](int c, int r) {
                    return std::memcmp(rows + (size_t(r) * size_t(w) + size_t(c)) * 4,
                                       rgba.data() + ((size_t(y) + size_t(r)) * width + size_t(x) + size_t(c)) * 4, 4) != 0;
                };
                auto rowChanged = [&](int r) {
                    for (int c = 0; c < w; ++c)
                        if (changed(c, r)) return true;
                    return false;
                };
                auto columnChanged = [&](int c) {
                    for (int r = 0; r < h; ++r)
                        if (changed(c, r)) return true;
                    return false;
                };
                // An area is loose if its top row, bottom row, left column or right column holds
                // no changed pixel.
                if (!rowChanged(0) || !rowChanged(h - 1) || !columnChanged(0) || !columnChanged(w - 1)) ++*looseAreas;
            }
            for (int r = 0; r < h; ++r)
                std::copy_n(rows + size_t(r) * size_t(w) * 4, size_t(w) * 4,
                            rgba.data() + ((size_t(y) + size_t(r)) * width + size_t(x)) * 4);
        }
        libdeflate_free_decompressor(d);
    }
};

// The RGBA rows of a PNG the live panel wrote (filter none, one zlib stream).
std::vector<uint8_t> pngPixels(const std::string& png, uint32_t& width, uint32_t& height) {
    // Reads width and height big-endian from the header chunk at bytes 16 and 20, joins the data
    // of every IDAT chunk, inflates the zlib stream and drops each row's leading filter byte.
    auto be = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
    };
    width = be(16);
    height = be(20);
    std::string z;
    // Chunks start after the 8-byte signature; each takes 12 bytes besides its data: length, type
    // and CRC.
    for (size_t at = 8; at + 8 <= png.size();) {
        const uint32_t length = be(at);
        if (png.compare(at + 4, 4, "IDAT") == 0) z += png.substr(at + 8, length);
        at += 12 + length;
    }
    // Each row has one filter byte before width * 4 pixel bytes: width 3 gives 13-byte rows.
    std::vector<uint8_t> raw((size_t(width) * 4 + 1) * height), rgba;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    size_t got = 0;
    libdeflate_zlib_decompress(d, z.data(), z.size(), raw.data(), raw.size(), &got);
    libdeflate_free_decompressor(d);
    // Copies bytes 1 to width * 4 of each row, skipping its filter byte.
    for (uint32_t y = 0; y < height; ++y)
        rgba.insert(rgba.end(), raw.begin() + long(y * (width * 4 + 1) + 1), raw.begin() + long((y + 1) * (width * 4 + 1)));
    return rgba;
}

// A page's canvas, fed only area messages while needles turn and a text changes, must end equal to
// the gauge's PNG, and every area must be cut tight to what changed.
TEST_F(ChannelTest, TurningNeedlesSendOnlyThePixelsThatChanged) {
    live->channelText(1, R"({"type": "subscribe", "views": [{"module": "altimeter_pair"}]})");
    Canvas canvas;
    for (const std::string& p : pictures()) canvas.apply(p);
    ASSERT_FALSE(canvas.rgba.empty());
    sent.clear();
    // All three needles of both altimeters turn at every update, the setting's text changes.
    callJson(*live, "POST", "/api/sweep", R"({"token": 74, "from": 0, "to": 30000, "seconds": 2})");
    // The sweep posted just before, 0 to 30000 in two seconds, keeps variable 74 changing every
    // cycle, and this setting changes the text once.
    callJson(*live, "POST", "/api/variable", R"({"token": 76, "value": 30.05})");
    int loose = 0;
    size_t messages = 0;
    for (int i = 0; i < 40; ++i) {
        live->tick();
        for (const std::string& p : pictures()) {
            EXPECT_EQ(p[1] & 1, 0) << "areas only, after the first picture";
            canvas.apply(p, &loose);
            ++messages;
        }
        sent.clear();
    }
    // Exactly one picture message per cycle.
    EXPECT_EQ(messages, 40u) << "every update turned the needles";
    EXPECT_EQ(loose, 0) << "every area is cut to the rows and columns that changed";
    const Response png = call(*live, "GET", "/api/gauge/altimeter_pair.png");
    ASSERT_EQ(png.status, 200) << png.body;
    uint32_t width = 0, height = 0;
    EXPECT_TRUE(pngPixels(png.body, width, height) == canvas.rgba)
        << "the picture a page rebuilt from the changed pixels is the gauge drawn whole";
}

// A served panel file edited through the page's route: the windows pushed to every page follow
// each edit, a save changes only the edited line and keeps a .bak, and a save over a file
// changed on disk is a 409 until the page reads it again or writes over it.
TEST(LivePanelWithPanel, EditsReachThePagesAndASaveKeepsTheRestOfTheFile) {
    // A served panel file edited through the edit route; saves are checked against what is on
    // disk.
    if (!built("cowl_flaps")) GTEST_SKIP() << "cowl_flaps is not built";
    const fs::path dir = fs::temp_directory_path() / ("p9v-live-edit-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // CRLF line ends and a comment line, so a save that rewrote more than the edited line would
    // show.
    const std::string original = "[Window Titles]\r\nWindow00=Main\r\n; flaps low\r\n[Window00]\r\nsize_mm=400,200\r\n"
                                 "visible=1\r\ngauge00=cowl_flaps!QTX-K7M-Cowlflaps-v4s, 10, 20, 150\r\n";
    auto write = [&](const std::string& bytes) { std::ofstream(dir / "panel.cfg", std::ios::binary) << bytes; };
    auto read = [&](const char* name) {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    write(original);
    LivePanel live(18, false);
    live.moduleDirs = {MODULE_DIR};
    std::string error;
    // addPanel returns 0 once the panel file is read and its gauges opened.
    ASSERT_EQ(live.addPanel((dir / "panel.cfg").string(), "", error), 0) << error;
    std::vector<json> told;
    size_t pictures = 0;
    live.sendTo = [&](uint64_t, std::vector<host::live::ChannelMessage> messages) {
        for (auto& m : messages)
            if (m.binary) ++pictures;
            else told.push_back(json::parse(m.payload));
    };
    live.channelOpened(1);
    live.channelText(1, R"({"type": "subscribe", "views": [{"window": 0}]})");
    // Before any edit: editable, unchanged, nothing to undo or redo.
    EXPECT_EQ(told[0]["panel"]["edits"],
              json::parse(R"({"editable": true, "edited": false, "changedLines": 0, "diff": "", "undo": 0, "redo": 0})"));
    live.tick();
    told.clear();
    pictures = 0;

    // A move reports the file edited in one line; nothing is written yet.
    const json edits = callJson(live, "POST", "/api/edit", R"({"edit": "move", "window": 0, "gauge": 0, "x": 200, "y": 100})");
    EXPECT_EQ(edits["edited"], true);
    EXPECT_EQ(edits["changedLines"], 1);
    live.tick();
    ASSERT_FALSE(told.empty());
    const json& panel = told.back()["panel"];
    EXPECT_EQ(told.back()["type"], "panel") << "every page is told the edited windows";
    EXPECT_EQ(panel["windows"][0]["lines"][0]["x"], 200);
    EXPECT_EQ(panel["windows"][0]["gauges"][0]["area"]["x"], 200);
    EXPECT_EQ(panel["edits"]["edited"], true);
    EXPECT_GT(pictures, 0u) << "the window is redrawn with the gauge at its new place";
    // After the move a click reaches the gauge at its new place.
    EXPECT_EQ(callJson(live, "POST", "/api/click", R"({"window": 0, "x": 330, "y": 150})")["gauge"]["module"],
              "cowl_flaps") << "clicks reach the gauge where it now is";
    EXPECT_NE(live.scenario().find("panel move 0 0 200 100"), std::string::npos) << "recorded in the session";

    struct Case {
        const char* body;
        int status;
        const char* why;
    };
    const Case refused[] = {
        {R"({"edit": "move", "window": 0, "gauge": 3, "x": 1, "y": 1})", 400, "no such gauge line"},
        {R"({"edit": "move", "window": 0, "gauge": 0, "x": 1.5, "y": 1})", 400, "design units are whole"},
        {R"({"edit": "move", "window": 0, "gauge": 0, "x": 1})", 400, "y missing"},
        {R"({"edit": "size", "window": 0, "gauge": 0, "width": 0})", 400, "no width"},
        {R"({"edit": "add", "window": 0})", 400, "a gauge is added with its module"},
        {R"({"edit": "add", "window": 0, "module": "two words", "x": 1, "y": 1})", 400, "a module is one word"},
        {R"({"edit": "add", "window": 0, "module": "m", "x": 1})", 400, "y missing"},
        {R"({"edit": "add", "window": 7, "module": "m", "x": 1, "y": 1})", 400, "no such window"},
        {R"({"edit": "save", "force": "yes"})", 400, "force is true or false"},
        {R"({"edit": 3})", 400, "the edit is named"},
        {R"([1])", 400, "not an object"},
    };
    // Each malformed or impossible edit is refused with 400.
    for (const Case& c : refused) EXPECT_EQ(call(live, "POST", "/api/edit", c.body).status, c.status) << c.why;
    // Edits stay in memory until a save.
    EXPECT_EQ(read("panel.cfg"), original) << "nothing is written before a save";

    const std::string elsewhere = original + "; touched by another program\r\n";
    write(elsewhere);
    // The file changed on disk since it was read, so a save is refused with 409 and the file is
    // left alone.
    const Response conflict = call(live, "POST", "/api/edit", R"({"edit": "save"})");
    EXPECT_EQ(conflict.status, 409);
    EXPECT_NE(conflict.body.find("changed on disk since it was read"), std::string::npos) << conflict.body;
    EXPECT_EQ(read("panel.cfg"), elsewhere);

    // revert reads the file again and drops the edits, after which a save is accepted.
    EXPECT_EQ(callJson(live, "POST", "/api/edit", R"({"edit": "revert"})")["edited"], false) << "read again";
    callJson(live, "POST", "/api/edit", R"({"edit": "move", "window": 0, "gauge": 0, "x": 30, "y": 40})");
    // After the save no edits are pending.
    EXPECT_EQ(callJson(live, "POST", "/api/edit", R"({"edit": "save"})")["edited"], false);
    std::string wanted = elsewhere;
    // Only the numbers of the gauge line change: the 11 characters "10, 20, 150" become "30, 40,
    // 150", and the rest is kept byte for byte.
    wanted.replace(wanted.find("10, 20, 150"), 11, "30, 40, 150");
    EXPECT_EQ(read("panel.cfg"), wanted) << "only the gauge's line changed";
    // The .bak holds the file as it stood on disk before the save.
    EXPECT_EQ(read("panel.cfg.bak"), elsewhere);

    callJson(live, "POST", "/api/edit", R"({"edit": "move", "window": 0, "gauge": 0, "x": 5, "y": 6})");
    write(original);
    EXPECT_EQ(call(live, "POST", "/api/edit", R"({"edit": "save"})").status, 409);
    // force writes over the file though it changed on disk.
    callJson(live, "POST", "/api/edit", R"({"edit": "save", "force": true})");
    // Saves are left out of the session.
    EXPECT_EQ(live.scenario().find("panel save"), std::string::npos)
        << "a save is not in the session: replaying it never writes over the panel file";
    EXPECT_NE(read("panel.cfg").find("5, 6, 150"), std::string::npos) << "forced over the file on disk";
    fs::remove_all(dir);
}

// The list of gauges to add reads every module file where the panel's modules are looked up
// without starting one; a gauge added from it runs in its window at once; undo and redo walk
// every edit back to the bytes as read.
TEST(LivePanelWithPanel, AGaugeAddedFromTheListRunsAndUndoTakesEveryEditBack) {
    // The catalogue lists gauges from module files without starting them; an added gauge runs at
    // once, and undo and redo walk the edits.
    if (!built("cowl_flaps")) GTEST_SKIP() << "cowl_flaps is not built";
    const fs::path dir = fs::temp_directory_path() / ("p9v-live-add-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string original = "[Window Titles]\nWindow00=Main\n[Window00]\nsize_mm=400,200\n"
                                 "gauge00=stock!Clock, 300, 10, 80\n";
    std::ofstream(dir / "panel.cfg", std::ios::binary) << original;
    LivePanel live(18, false);
    live.moduleDirs = {MODULE_DIR};
    std::string error;
    ASSERT_EQ(live.addPanel((dir / "panel.cfg").string(), "", error), 0) << error;

    // Gauges are read from the module files in moduleDirs.
    const json list = callJson(live, "GET", "/api/catalogue", "")["gauges"];
    const auto plate = std::find_if(list.begin(), list.end(), [](const json& g) { return g["module"] == "cowl_flaps"; });
    ASSERT_NE(plate, list.end()) << list.dump();
    EXPECT_EQ((*plate)["gauge"], "QTX-K7M-Cowlflaps-v4s");
    // Its default width is 40 design units.
    EXPECT_EQ((*plate)["width"], 40) << "its default size, in design units";
    EXPECT_EQ((*plate)["running"], false);
    const Response picture = call(live, "GET", (*plate)["picture"].get<std::string>(), "");
    EXPECT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    // No module is running: reading the list started none.
    EXPECT_EQ(callJson(live, "GET", "/api/panel", "")["modules"].size(), 0u) << "reading the list starts nothing";

    const json added =
        callJson(live, "POST", "/api/edit", R"({"edit": "add", "window": 0, "module": "cowl_flaps", "x": 10, "y": 20})");
    // The added gauge becomes gauge 1 of window 0, after the existing line.
    EXPECT_EQ(added["added"], json::parse(R"({"window": 0, "gauge": 1})"));
    const json window = callJson(live, "GET", "/api/panel", "")["windows"][0];
    ASSERT_EQ(window["gauges"].size(), 2u);
    EXPECT_EQ(window["gauges"][1]["module"], "cowl_flaps");
    EXPECT_FALSE(window["gauges"][1].contains("placeholder")) << "the added gauge runs";
    EXPECT_EQ(callJson(live, "POST", "/api/click", R"({"window": 0, "x": 30, "y": 25})")["gauge"]["module"],
              "cowl_flaps");
    EXPECT_NE(live.scenario().find("panel add 0 cowl_flaps 10 20"), std::string::npos) << live.scenario();
    // The session records the add and no separate load, since replaying the add opens the module.
    EXPECT_EQ(live.scenario().find("load cowl_flaps"), std::string::npos) << "the replay's add opens it";

    callJson(live, "POST", "/api/edit", R"({"edit": "size", "window": 0, "gauge": 1, "width": 80, "height": 30})");
    callJson(live, "POST", "/api/edit", R"({"edit": "remove", "window": 0, "gauge": 0})");
    // Three edits made; one undo leaves 2 to undo and 1 to redo.
    json edits = callJson(live, "POST", "/api/edit", R"({"edit": "undo"})");
    EXPECT_EQ(edits["undo"], 2);
    EXPECT_EQ(edits["redo"], 1);
    callJson(live, "POST", "/api/edit", R"({"edit": "undo"})");
    edits = callJson(live, "POST", "/api/edit", R"({"edit": "undo"})");
    // Two more undos take back every edit, leaving the bytes as read.
    EXPECT_EQ(edits["edited"], false) << "every edit taken back: the bytes as read";
    EXPECT_EQ(call(live, "POST", "/api/edit", R"({"edit": "undo"})").status, 400) << "nothing left to undo";
    edits = callJson(live, "POST", "/api/edit", R"({"edit": "redo"})");
    // Redo brings the add back, and the diff shows the added line.
    EXPECT_NE(edits["diff"].get<std::string>().find("+gauge01=cowl_flaps, 10, 20"), std::string::npos) << edits["diff"];
    fs::remove_all(dir);
}

// Window 0 of the panel in PANEL_DIR, 1600 x 640: over 30 cycles variables change and a click and
// edits are made, and the canvas rebuilt from area messages must equal the window drawn whole.
TEST(LivePanelWithPanel, AWindowRebuiltFromTheChannelIsTheWindowDrawnWhole) {
    for (const char* name : host::panelModules)
        if (!built(name)) GTEST_SKIP() << name << " is not built";
    LivePanel live(18, false);
    live.moduleDirs = {MODULE_DIR};
    std::string error;
    ASSERT_EQ(live.addPanel(std::string(PANEL_DIR) + "/panel.cfg", "", error), 0) << error;
    std::vector<std::string> pictures;
    live.sendTo = [&](uint64_t, std::vector<host::live::ChannelMessage> messages) {
        for (auto& m : messages)
            if (m.binary) pictures.push_back(m.payload);
    };
    live.channelOpened(1);
    live.channelText(1, R"({"type": "subscribe", "views": [{"window": 0}]})");
    ASSERT_EQ(pictures.size(), 1u) << "the window starts whole";
    Canvas canvas;
    canvas.apply(pictures[0]);
    EXPECT_EQ(canvas.width, 1600u);
    EXPECT_EQ(canvas.height, 640u);
    pictures.clear();

    // Needles, texts and levers move; the cowl flap plate is clicked through the window.
    const std::pair<uint32_t, double> settings[] = {{74, 1200}, {76, 30.12}, {136, 9000}, {148, 20000}, {74, 4500}};
    long redrawn = 0;
    for (int i = 0; i < 30; ++i) {
        if (i % 6 == 0) {
            // Every sixth cycle takes the next setting: i / 6 runs 0 to 4 over 30 cycles, so each
            // is set once; at i 24 the pair is 74, 4500.
            const auto [token, value] = settings[size_t(i / 6) % std::size(settings)];
            callJson(live, "POST", "/api/variable", json{{"token", token}, {"value", value}}.dump());
        }
        // The click uses the window's coordinates at cycle 10.
        if (i == 10) callJson(live, "POST", "/api/click", R"({"window": 0, "x": 760, "y": 560})");
        // Edits (not saved) redraw only where the gauges stood and stand.
        if (i == 14) callJson(live, "POST", "/api/edit", R"({"edit": "move", "window": 0, "gauge": 2, "x": 600, "y": 480})");
        if (i == 18) callJson(live, "POST", "/api/edit", R"({"edit": "size", "window": 0, "gauge": 0, "width": 150})");
        if (i == 22) callJson(live, "POST", "/api/edit", R"({"edit": "remove", "window": 0, "gauge": 1})");
        if (i == 26) callJson(live, "POST", "/api/edit", R"({"edit": "undo"})");
        live.tick();
        for (const std::string& p : pictures) {
            EXPECT_EQ(p[1] & 1, 0) << "areas only, after the first picture";
            redrawn += p.size();
            canvas.apply(p);
        }
        pictures.clear();
    }
    EXPECT_GT(redrawn, 0) << "the window changed";
    const Response png = call(live, "GET", "/api/window/0.png");
    ASSERT_EQ(png.status, 200) << png.body;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> whole = pngPixels(png.body, width, height);
    ASSERT_EQ(width, canvas.width);
    ASSERT_EQ(height, canvas.height);
    EXPECT_TRUE(whole == canvas.rgba) << "the window a page rebuilt from the changed areas is the window drawn whole";
    EXPECT_EQ(callJson(live, "GET", "/api/panel", "")["windows"][0]["lines"][0]["width"], 150) << "the edits were made";

    const json click = callJson(live, "POST", "/api/click", R"({"window": 0, "x": 760, "y": 560})");
    EXPECT_EQ(click["gauge"]["module"], "cowl_flaps") << "a window point reaches the gauge under it";
    // x 1600 is one past the last column of a 1600-wide window.
    EXPECT_EQ(call(live, "POST", "/api/click", R"({"window": 0, "x": 1600, "y": 5})").status, 400) << "outside";
    EXPECT_EQ(call(live, "POST", "/api/click", R"({"window": 7, "x": 1, "y": 1})").status, 404) << "no such window";
    EXPECT_NE(live.scenario().find("click window 0 760 560"), std::string::npos);
    // The panel's modules are opened by its panel step, so no load line appears.
    EXPECT_EQ(live.scenario().find("\nload "), std::string::npos) << "the panel's modules come from its panel step";
}

}  // namespace
