// The live panel behind `panelhost serve`: one panel of the host's core with its modules,
// driven at a steady rate on a thread of its own; after each update it pushes to every open
// page only what changed (the state, and per gauge the areas whose pixels changed); it answers
// the page's requests through a table of routes, admits only its own address and origin,
// records the session (bounded) as a scenario, and reloads rebuilt module files.
// Uses: core/, render/, panels/, runs/, live/ and the JSON library.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/core/panel.h"
#include "host/panels/panel_file.h"
#include "host/render/render.h"
#include "host/runs/open_panel.h"
#include "host/runs/scenario.h"
#include "host/live/transport.h"

namespace host::live {

// A request as it arrives over HTTP, once the site has admitted it: its body as text.
struct Request {
    std::string method;  // "GET" or "POST"
    std::string path;    // "/api/state"
    std::map<std::string, std::string> query;
    std::string body;
    std::string ifNoneMatch;  // the page's cached picture tag
};

// A request as the routes see it: its body read into JSON once, at the edge it came through
// (an HTTP body's text, or the value a channel message carried).
struct Call {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    nlohmann::json body;
    std::string unreadable;  // why the body could not be read, if it could not
    std::string ifNoneMatch;
};

// An answer: a JSON value stays one until it leaves as text (an HTTP body) or goes into a
// channel message as it is.
struct Response : HttpReply {
    nlohmann::json json;
};

// The page's files, compiled into the program.
struct WebAsset {
    const char* path;  // "/index.html"
    const char* contentType;
    const unsigned char* data;
    unsigned long size;
};
extern const WebAsset webAssets[];  // ended by an entry with a null path

using Clock = std::chrono::steady_clock;

// How long a rebuilt module file must stay unchanged before it is loaded: a linker writes
// the file in several steps.
constexpr std::chrono::milliseconds settleTime{200};

// The bounds of what the live panel reads and keeps.
struct Limits {
    static constexpr double lowestRate = 1, highestRate = 100;  // panel updates a second
    static constexpr size_t maxScenarioSteps = 10000;           // in one posted scenario
    static constexpr long maxScenarioUpdates = 100000;          // in one posted scenario
    static constexpr size_t keptActions = 20000;                // lines of the saved session
    static constexpr size_t keptEvents = 2000;                  // entries of the event log
    static constexpr size_t maxChannels = 16;                   // pages open at once
    static constexpr size_t channelBacklogBytes = 4 << 20;      // a page this far behind gets no pictures
    static constexpr double maxSweepSeconds = 3600;
};

// Which requests a browser may make: those for the served address (127.0.0.1, localhost or
// [::1] with the port, or the --bind address), and state-changing ones only from the page's
// own origin, exactly, with a JSON body. A request without an Origin header (curl, scripts)
// is a request of this machine's user and is admitted by its Host and JSON body alone. Served
// beyond loopback, everything under /api also needs the session's token: in the query
// (?token=) or in the cookie the page gets when it is opened with it.
class Admission {
public:
    static constexpr const char* tokenCookie = "panelhost_token";
    Admission(const std::string& bind, int port, std::string token = {});
    // Whether serving on this address needs a token: anything but a loopback address does.
    static bool needsToken(const std::string& bind);
    // 0 when admitted; else the status to answer (403, 415) with the reason.
    int check(const HttpRequest& r, std::string& why) const;
    bool admitsChannel(const HttpRequest& handshake, std::string& why) const;
    // The Set-Cookie value that keeps the token for the page opened with it; empty otherwise.
    std::string tokenCookieFor(const HttpRequest& r) const;

private:
    bool hostAllowed(const std::string& host) const;
    bool originAllowed(const std::string& origin, const std::string& host) const;
    bool tokenGiven(const HttpRequest& r) const;
    std::vector<std::string> hosts_;
    std::string port_;
    std::string token_;
    bool beyondLoopback_ = false;
};

class LivePanel : public Site {
public:
    // rate: updates per second, held to Limits. Every module runs from a private copy of its
    // file. watch: reload a module when its file changes.
    LivePanel(double rate, bool watch);
    ~LivePanel() override;
    LivePanel(const LivePanel&) = delete;
    LivePanel& operator=(const LivePanel&) = delete;

    // Loads the module file into the panel and starts it (query, install, initialize).
    bool add(const std::string& path, std::string& error);
    // Reads an aircraft's panel.cfg (or the one of its panel or aircraft folder, with
    // `variant` the panel.VARIANT folder) and adds every module its windows name that the
    // host can run (each once, as the simulator shares a module among windows); the others
    // are placeholders. Its windows can then be followed and clicked. 0 when served; else
    // the exit status a command gives, as `render --panel` does: 2 for a panel file that
    // cannot be read, with `error` naming the file and line.
    int addPanel(const std::string& path, const std::string& variant, std::string& error);
    // The served panel file's warnings, "panel.cfg:12: ..." each.
    std::vector<std::string> panelWarnings();

    // One update cycle (swept variables move, then the panel's frame), then everything that
    // changed pushed to the open pages.
    void tick();

    // With watching on: notices changed module files and reloads each once it has settled.
    // The file is read outside the panel's lock.
    void watchFiles(Clock::time_point now);

    // Runs the panel at its rate until `stopping` is set (and wake() called): ticks, early
    // after a page's action, none while paused but a single step.
    void run(const std::atomic<bool>& stopping);
    void wake();

    // The site: admission, then the routes.
    HttpReply http(const HttpRequest& request) override;
    bool admitChannel(const HttpRequest& handshake, std::string& refusal) override;
    void channelOpened(uint64_t channel) override;
    void channelText(uint64_t channel, const std::string& text) override;
    void channelClosed(uint64_t channel) override;

    // Answers one admitted request through the route table. Requests that name an unknown
    // module or variable, or carry bad JSON or values, get a 4xx answer with
    // {"error": "..."} and change nothing.
    Response handle(const Request& request);
    // The same for a request whose body is read already (a channel's); the JSON answer is left
    // a value.
    Response answer(const Call& call);

    // The session's actions so far as a scenario `panelhost run` replays.
    std::string scenario();

    long ticks();
    double rate() const { return rate_; }
    size_t moduleCount();

    // A file the rebuild loop (tools/watch.sh) writes after each build of the modules, read
    // while watching: "ok", or "failed" with a line "modules: NAME..." of the modules whose
    // build failed and then the compiler's first error lines. The pages show a failed build
    // until one succeeds. Empty: no such file.
    std::string buildStatusFile;

    // Module directories for scenarios loaded into the live panel.
    std::vector<std::string> moduleDirs;
    // Where the terminal hears of reloads and failed reloads.
    std::ostream* log = nullptr;
    // Which requests are admitted; the command sets it from the address served.
    Admission admission{"127.0.0.1", 8080};
    // Where messages to the pages go: the server, or a test.
    std::function<void(uint64_t channel, std::vector<ChannelMessage> messages)> sendTo;
    std::function<size_t(uint64_t channel)> backlogOf;

    // Where a channel is closed, with a WebSocket close code and a reason: the server, or a test.
    std::function<void(uint64_t channel, int code, const std::string& reason)> closeTo;

    // A page's channel message, read into typed values (serve_channel.cpp).
    struct WantedView {
        std::string module;  // a gauge's view, or
        int window = -1;     // a window's
        bool hidden = false, mouse = false;
    };
    struct Subscribe {
        std::vector<WantedView> views;
    };
    struct ChannelRequest {
        nlohmann::json id;  // a number, a text or null, given back with the reply
        Call call;
    };
    struct ChannelMessageIn {
        enum Kind { subscribe, request } kind = subscribe;
        Subscribe subscription;
        ChannelRequest action;
    };

    // One route: a method and a path (an exact path, or a prefix ending in '*') answered by
    // a handler that runs with the panel's lock held. Public for the table that lists them.
    using Lock = std::unique_lock<std::mutex>;
    struct Route {
        const char* method;
        const char* path;
        Response (LivePanel::*handler)(const Call&, Lock&);
        const char* help;
    };
    static const Route routes[];

private:
    struct FileSignature {
        bool exists = false;
        int64_t size = 0;
        int64_t mtimeNs = 0;
        int64_t inode = 0;
        bool operator==(const FileSignature&) const = default;
    };

    // One module as the page knows it: its name stays while its file is reloaded.
    struct Entry {
        std::string name;
        std::string path;        // the file given, which watching looks at
        std::string loadedFrom;  // the file actually loaded: a private copy
        Module* module = nullptr;
        int generation = 1;
        std::string error;  // why the latest reload failed; empty when it did not
    };

    // What watching knows of a file; touched by the watching thread only.
    struct Watched {
        std::string name, path;
        FileSignature loaded, seen;
        Clock::time_point seenSince{};
        bool pending = false;
    };

    struct Action {
        long tick;  // ticks run before it
        std::string line;
    };

    // A picture a page can follow, kept up to date: a gauge with one set of options, or a
    // window of the aircraft's panel with all its gauges in place.
    struct View {
        int id;
        std::string module;   // a gauge's view
        int window = -1;      // a window's view: its number
        RenderOptions options;
        GaugeView picture;
        // The picture as the pages following the view have it: every refresh's areas are
        // narrowed to the pixels that differ from it, and it is brought up to date.
        Image shown;
        int generation = 0;   // of the module the picture was made from
        uint64_t version = 0; // counts the refreshes that changed it
        // A window's view: its picture, the window's own background under the gauges, and per
        // gauge in the order listed a view (to learn what changed), where it stood (its module
        // instance or why it does not run, and its placement) and the window area it covered.
        Image windowPicture, windowLayer;
        std::vector<GaugeView> gaugeViews;
        std::vector<std::string> gaugePlaces;
        std::vector<Rect> gaugeCovers;
    };

    struct Channel {
        std::set<int> views;      // the views it follows
        std::set<int> needWhole;  // views to send whole at the next chance
        bool behind = false;
    };

    // What the pages were last told of the state, to send only what changed.
    struct Told {
        std::map<uint32_t, double> values;
        std::map<std::string, std::vector<std::string>> elements;  // per module, per element: its signature
        std::map<std::string, nlohmann::json> modules;
        nlohmann::json magneto, sweeps;
        bool paused = false;
        size_t nextEvent = 0;
        std::string panelDescription;
    };

    // The routes' handlers (serve_routes.cpp).
    Response describeRoutes(const Call& r, Lock& lock);
    Response pageFile(const Call& r, Lock& lock);
    Response describePanelRoute(const Call& r, Lock& lock);
    Response describeState(const Call& r, Lock& lock);
    Response gaugePicture(const Call& r, Lock& lock);
    Response soundResource(const Call& r, Lock& lock);
    Response catalogueRequest(const Call& r, Lock& lock);
    Response cataloguePicture(const Call& r, Lock& lock);
    Response windowPicture(const Call& r, Lock& lock);
    Response clickRequest(const Call& r, Lock& lock);
    Response variableRequest(const Call& r, Lock& lock);
    Response sweepRequest(const Call& r, Lock& lock);
    Response scenarioRequest(const Call& r, Lock& lock);
    Response savedScenario(const Call& r, Lock& lock);
    Response pauseRequest(const Call& r, Lock& lock);
    Response stepRequest(const Call& r, Lock& lock);
    Response editRequest(const Call& r, Lock& lock);

    // The panel and state as JSON (serve_routes.cpp); the caller holds the lock.
    nlohmann::json describePanel();
    nlohmann::json stateJson(size_t sinceEvent);
    std::set<uint32_t> tokensRead();
    nlohmann::json moduleMeta(const Entry& e);
    nlohmann::json sweepsJson();
    bool pausedNow();
    nlohmann::json eventWindow(size_t first);
    nlohmann::json magnetoJson();
    nlohmann::json windowsJson();
    nlohmann::json panelWarningsJson();  // the served panel file's warnings, as lint words them
    Response windowClick(const nlohmann::json& request);

    // The push channel (serve_live.cpp); the caller holds the lock.
    void publish();
    std::string wholePicture(View& view);
    View* viewFor(const std::string& module, int window, const RenderOptions& options);
    const Image& imageOf(View& view);
    // Brings a view up to date; the areas whose pixels changed for the pages.
    std::vector<Rect> refresh(View& view);
    // Redraws what can have changed; the areas redrawn.
    std::vector<Rect> redraw(View& view);
    std::vector<Rect> refreshWindow(View& view);
    void subscribe(uint64_t channel, const Subscribe& wanted);
    void letGoOfViews();
    // Tells the page why, then closes its channel.
    void closeChannel(uint64_t channel, int code, const std::string& why);
    nlohmann::json stateDelta();
    std::string panelSignature();
    void send(uint64_t channel, std::vector<ChannelMessage> messages);

    static FileSignature signatureOf(const std::string& path);
    Module* loadFile(const std::string& name, const std::string& path, const std::string& copy, std::string& error);
    std::string copyOf(const std::string& name, const std::string& path, std::string& error);
    Entry* entry(const std::string& name);
    // add() with the lock held, without a `load` line in the session (the caller's step opens
    // it on replay): the module, null with `error`.
    Module* addHeld(const std::string& path, std::string& error);
    // Lets a module added by this session go again (a panel whose modules did not all open).
    void drop(Module* m);
    void reload(Watched& w);
    void record(const std::string& line);
    // A user's action as the step a scenario line would be: checked by its verb's row with the
    // live panel's rules, run, recorded in the session as the step's own text, its updates
    // counted as the panel's. False with `error` and nothing done when it cannot run.
    bool act(const ScenarioStep& step, StepOutcome& outcome, std::string& error);
    ScenarioOptions stepOptions();
    void tookStep(const ScenarioStep& step, const StepOutcome& outcome);
    Response stepAnswer(const ScenarioStep& step);
    void trimEvents();
    std::string scenarioLocked();
    void actionTaken();

    // The locks, each with the state it guards, taken in this order and never the other way:
    //   lock_           the session: the panel and its modules, the renderer, the recording,
    //                   the views, the channels and what the pages were told; every route
    //                   handler runs under it;
    //   scheduleLock_   the cycle's schedule (paused, single steps, an action waiting);
    //   picturesLock_   the PNG route's kept pictures (encoded with lock_ released).
    // A thread holding lock_ may take either of the others; one holding scheduleLock_ or
    // picturesLock_ takes no other. The web server's backlog lock is its own (server.cpp).
    std::mutex lock_;
    Panel panel_;
    Renderer renderer_;
    double rate_;
    bool watch_;
    std::string copyDir_;
    long ticks_ = 0;
    long copiesMade_ = 0;
    std::vector<Entry> entries_;
    std::vector<Watched> watched_;
    // The latest build the rebuild loop told of, read from buildStatusFile.
    struct BuildStatus {
        bool failed = false;
        std::vector<std::string> modules;  // whose build failed; empty when it cannot tell
        std::string log;                   // the compiler's first error lines
    };
    BuildStatus build_;
    FileSignature buildStatusSeen_;
    void readBuildStatus();
    std::vector<Action> actions_;
    long actionsCut_ = 0;  // lines dropped from the head of the saved session
    std::vector<std::string> initialLoads_;
    std::shared_ptr<const PanelLayout> layout_;  // the aircraft's panel, when serving one
    std::vector<std::string> cataloguePictures_;  // the pictures of the list last read, PNG
    // The served panel as the steps edit it: layout_ follows its layout after every step.
    std::shared_ptr<OpenPanel> open_ = std::make_shared<OpenPanel>();
    uint64_t layoutVersion_ = 0;  // counts the layouts taken from open_, for the pages' hello
    void followEdits();
    size_t eventsDropped_ = 0;  // events dropped from the head of the log; event numbers count them
    void* magnetoMapping_ = nullptr;  // the overheads' block, once one of them made it; never closed
    void* magnetoView_ = nullptr;     // the host's view of it, unmapped at the end

    // The pages: their channels, the views they follow, what they were told.
    std::map<uint64_t, Channel> channels_;
    std::vector<std::unique_ptr<View>> views_;
    int lastView_ = 0;
    Told told_;

    // The cycle's schedule.
    std::mutex scheduleLock_;
    std::condition_variable schedule_;
    bool paused_ = false;
    long stepsWanted_ = 0;    // single steps asked for while paused
    bool actionWaiting_ = false;  // a page acted: the next cycle comes early
    // A single step was asked for: the pages are told its counts even when nothing else
    // changed, so they see the step happen. Held under the panel's lock.
    bool stepToReport_ = false;

    // The latest picture of each gauge and option set for GET /api/gauge/NAME.png, so an
    // unchanged picture is neither encoded again nor sent again.
    struct Picture {
        int32_t geometry[4] = {};  // width, height, origin x and y
        std::vector<uint8_t> rgba;
        std::string png, tag;
    };
    std::mutex picturesLock_;
    std::map<std::string, Picture> pictures_;
};

}  // namespace host::live
