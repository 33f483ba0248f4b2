// The live panel's routes: one row per method and path, each answered by one handler that reads
// the request and calls the host's core. The same rows answer HTTP requests and the requests a
// page sends on its channel.
// Uses: core/, panels/, runs/ and live/.
#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

#include "host/core/code_page.h"
#include "host/core/numbers.h"
#include "host/runs/scenario.h"
#include "host/panels/catalogue.h"
#include "host/panels/windows.h"
#include "host/live/live_panel.h"
#include "host/live/json.h"
#include "host/live/wire.h"

namespace host::live {

namespace {

// Splits the query text at each '&' and each pair at its first '=', keeping keys and values as
// they stand, with no decoding. Empty pairs are skipped, a pair without '=' maps its whole text to
// an empty value, and a repeated key keeps its last value. Example: "hidden=1&&mouse&a=b=c" gives
// hidden → "1", mouse → "" and a → "b=c".
std::map<std::string, std::string> queryOf(const std::string& text) {
    std::map<std::string, std::string> query;
    std::istringstream in(text);
    for (std::string pair; std::getline(in, pair, '&');) {
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    }
    return query;
}

}  // namespace

const LivePanel::Route LivePanel::routes[] = {
    {"GET", "/api", &LivePanel::describeRoutes, "this list of what the live panel answers"},
    {"GET", "/api/panel", &LivePanel::describePanelRoute,
     "the modules, their rectangles and elements, the variables they read with names, units and scales"},
    {"GET", "/api/state", &LivePanel::describeState, "values, element states, events since ?since=N, magneto block"},
    {"POST", "/api/click", &LivePanel::clickRequest,
     "{module, x, y}: a click at gauge coordinates; {window, x, y}: at a window point, in its design units"},
    {"POST", "/api/variable", &LivePanel::variableRequest, "{token, value}: set a variable (ends its sweep)"},
    {"POST", "/api/sweep", &LivePanel::sweepRequest, "{token, from, to, seconds} or {token, stop: true}"},
    {"POST", "/api/scenario", &LivePanel::scenarioRequest,
     "{scenario: TEXT}: set, sweep, update, click and show steps, checked whole before any runs"},
    {"GET", "/api/scenario", &LivePanel::savedScenario, "the session so far as a scenario file"},
    {"POST", "/api/pause", &LivePanel::pauseRequest, "{paused: true|false}: stop or go on updating the panel"},
    {"POST", "/api/step", &LivePanel::stepRequest, "{}: one update of a paused panel"},
    {"POST", "/api/edit", &LivePanel::editRequest,
     "{edit: move|size|remove, window, gauge, x, y | width[, height]}, {edit: add, window, module, x, y[, width[, "
     "height]]}, {edit: undo|redo}, {edit: save[, force]} or {edit: revert}: edit the served panel file"},
    {"GET", "/api/gauge/*", &LivePanel::gaugePicture, "NAME.png[?hidden=1&mouse=1]: the gauge's picture"},
    {"GET", "/api/window/*", &LivePanel::windowPicture, "N.png[?mouse=1]: window N of the aircraft's panel, drawn whole"},
    {"GET", "/api/sound/*", &LivePanel::soundResource, "MODULE/ID: a WAVE resource of a module"},
    {"GET", "/api/catalogue", &LivePanel::catalogueRequest,
     "the gauges that can be added to the served panel: every module file where its modules are looked up, with its "
     "gauge's name and default size"},
    {"GET", "/api/catalogue/*", &LivePanel::cataloguePicture, "N.png: a picture of the list last read, a gauge drawn at rest"},
    {"GET", "/*", &LivePanel::pageFile, "the page's own files"},
    {nullptr, nullptr, nullptr, nullptr},
};

// When admission's check returns a nonzero status, the request is refused before anything is
// parsed, with the reason as a text error and no cookie. Otherwise the request is copied into the
// Request form that handle takes, and its query text is split by queryOf.
HttpReply LivePanel::http(const HttpRequest& in) {
    std::string why;
    if (const int status = admission.check(in, why)) {
        Response refused = errorResponse(status, why);
        // The refusal does not go through handle, so it is turned into text here, as handle does
        // for its own answers.
        asText(refused);
        return refused;
    }
    Request r;
    r.method = in.method;
    r.path = in.path;
    r.query = queryOf(in.query);
    r.body = in.body;
    r.ifNoneMatch = in.ifNoneMatch;
    Response answer = handle(r);
    // The page opened with the token keeps it as a cookie for its own requests and channel.
    if (const std::string cookie = admission.tokenCookieFor(in); !cookie.empty())
        answer.headers.emplace_back("Set-Cookie", cookie);
    return answer;
}

// Admits or refuses a page's channel handshake. A refusal is handed back as the JSON object
// {"error": reason}; any invalid UTF-8 in the reason is replaced, so the dump does not throw.
bool LivePanel::admitChannel(const HttpRequest& handshake, std::string& refusal) {
    std::string why;
    if (admission.admitsChannel(handshake, why)) return true;
    refusal = json{{"error", why}}.dump(-1, ' ', false, json::error_handler_t::replace);
    return false;
}

// The body is read as JSON once, before routing. If it cannot be read, the call still reaches
// answer, and the prefixed reason travels in call.unreadable.
Response LivePanel::handle(const Request& r) {
    Call call{r.method, r.path, r.query, {}, {}, r.ifNoneMatch};
    // The body's text read into JSON once, here; the routes see the value.
    if (!readJson(r.body, call.body, call.unreadable)) call.unreadable = "the request body is " + call.unreadable;
    Response res = answer(call);
    asText(res);
    return res;
}

// A row that matches the path but not the method only marks the path as known, unless that row is
// the page-file catch-all. So POST /api/state answers 405 while POST /nothing answers 404. A row
// matching both runs its handler, and a page-file 404 does not end the search.
Response LivePanel::answer(const Call& r) {
    auto matches = [&](const char* pattern) {
        const std::string_view p = pattern;
        return p.ends_with('*') ? r.path.starts_with(p.substr(0, p.size() - 1)) : r.path == p;
    };
    bool pathKnown = false;  // by a route of another method (the page's files aside)
    for (const Route* route = routes; route->method; ++route) {
        if (!matches(route->path)) continue;
        if (r.method != route->method) {
            pathKnown = pathKnown || route->handler != &LivePanel::pageFile;
            continue;
        }
        // The panel lock is taken only once both path and method match. It is handed to the
        // handler, which may release it for slow work and take it again.
        Lock lock(lock_);
        Response answer = (this->*route->handler)(r, lock);
        // The page files answer only the paths they have; another path falls through to the
        // error below.
        if (answer.status != 404 || route->handler != &LivePanel::pageFile) return answer;
    }
    // Example: GET /api/click finds only the POST row for that path, so it is answered 405 rather
    // than 404.
    if (pathKnown) return errorResponse(405, r.method + " is not accepted by " + r.path);
    return errorResponse(404, "no such resource: " + r.path);
}

Response LivePanel::describeRoutes(const Call&, Lock&) {
    json list = json::array();
    for (const Route* route = routes; route->method; ++route)
        list.push_back({{"method", route->method}, {"path", route->path}, {"help", route->help}});
    return jsonResponse({{"routes", list}, {"channel", "/api/live"}});
}

// Serves an embedded file by exact path, with "/" standing for "/index.html"; the asset list ends
// at its first row with a null path. The bytes are copied into the body. A miss answers 404, which
// answer treats as no match at all.
Response LivePanel::pageFile(const Call& r, Lock&) {
    const std::string path = r.path == "/" ? "/index.html" : r.path;
    for (const WebAsset* a = webAssets; a->path; ++a)
        if (path == a->path) {
            Response res;
            res.contentType = a->contentType;
            res.body.assign(reinterpret_cast<const char*>(a->data), a->size);
            res.headers.push_back({"Cache-Control", "no-cache"});
            return res;
        }
    return errorResponse(404, "no such resource: " + r.path);
}


Response LivePanel::describePanelRoute(const Call&, Lock&) { return jsonResponse(describePanel()); }

// since defaults to 0. A value that is present must be a whole number from 0 up, so "?since=-1" or
// "?since=abc" is a 400 and is not read as 0. Example: "?since=12" hands 12 to stateJson.
Response LivePanel::describeState(const Call& r, Lock&) {
    size_t since = 0;
    if (auto it = r.query.find("since"); it != r.query.end()) {
        int64_t v = 0;
        if (!parseWhole(it->second, 0, INT64_MAX, v))
            return errorResponse(400, "since wants an event number, got '" + it->second + "'");
        since = size_t(v);
    }
    return jsonResponse(stateJson(since));
}

// Draws the gauge under the panel lock and encodes it with the lock released. A cache keyed by
// gauge and options, guarded by picturesLock_, keeps the last PNG so unchanged pixels are not
// encoded again. The ETag lets a page revalidate with If-None-Match and get a 304 with no body.
Response LivePanel::gaugePicture(const Call& r, Lock& lock) {
    if (!r.path.ends_with(".png")) return errorResponse(404, "no such resource: " + r.path);
    // The name lies between the 11-character prefix "/api/gauge/" and the 4-character ".png". For
    // "/api/gauge/ASI.png" (18 characters), substr(11, 3) gives "ASI".
    const std::string name = r.path.substr(11, r.path.size() - 15);
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    auto flag = [&](const char* key) {
        auto it = r.query.find(key);
        return it != r.query.end() && (it->second == "1" || it->second == "true");
    };
    RenderOptions options;
    options.showHidden = flag("hidden");
    options.outlineMouse = flag("mouse");
    Image image = renderer_.render(*e->module, options);
    // The generation is read while the lock is still held. From the unlock on, only the local
    // image is used, never e or renderer_.
    int generation = e->generation;
    lock.unlock();  // encoding needs only the picture
    // An image with no width or height is answered 409, and the cache is left as it was.
    if (image.width <= 0 || image.height <= 0) return errorResponse(409, name + " is not installed");

    // Each gauge and option pair gets one slot: "ASI|", "ASI|h", "ASI|m" or "ASI|hm".
    std::string key = name + "|" + (options.showHidden ? "h" : "") + (options.outlineMouse ? "m" : "");
    Response res;
    res.contentType = "image/png";
    {
        std::lock_guard<std::mutex> guard(picturesLock_);
        Picture& pic = pictures_[key];
        const int32_t geometry[4] = {image.width, image.height, image.originX, image.originY};
        // The picture is encoded again only when the slot is new or its pixels or geometry differ.
        // Otherwise the stored PNG and tag are reused.
        if (pic.rgba != image.rgba || pic.png.empty() || std::memcmp(pic.geometry, geometry, sizeof geometry) != 0) {
            // The tag hashes the geometry first and then the pixels, seeded with that hash, so it
            // depends on both. It is written as 16 hex digits in double quotes, the quoted form an
            // ETag takes.
            uint64_t h = pictureTag(reinterpret_cast<const uint8_t*>(geometry), sizeof geometry);
            h = pictureTag(image.rgba.data(), image.rgba.size(), h);
            char tag[32];
            std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(h));
            pic.tag = tag;
            pic.png = fastPng(image);
            // The pixels move into the slot for the next comparison. image keeps its width, height
            // and origin, which the headers below still read.
            pic.rgba = std::move(image.rgba);
            std::memcpy(pic.geometry, geometry, sizeof geometry);
        }
        res.headers.push_back({"ETag", pic.tag});
        // This is an exact string comparison with the single stored tag, so a header listing
        // several tags, or a weak tag, gets the full body.
        if (r.ifNoneMatch == pic.tag)
            res.status = 304;
        else
            res.body = pic.png;
    }
    // These headers are sent on a 304 as well, so the page learns the geometry and generation
    // either way.
    res.headers.push_back({"Cache-Control", "no-cache"});
    res.headers.push_back({"X-Origin-X", std::to_string(image.originX)});
    res.headers.push_back({"X-Origin-Y", std::to_string(image.originY)});
    res.headers.push_back({"X-Width", std::to_string(image.width)});
    res.headers.push_back({"X-Height", std::to_string(image.height)});
    res.headers.push_back({"X-Generation", std::to_string(generation)});
    return res;
}

// Cuts off the 11-character prefix "/api/sound/" and splits the rest at its first slash. Example:
// "/api/sound/ENG/7" gives module "ENG" and id 7, while "/api/sound/ENG/7/x" leaves "7/x", which
// parseWhole refuses.
Response LivePanel::soundResource(const Call& r, Lock&) {
    const std::string rest = r.path.substr(11);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return errorResponse(404, "sounds are at /api/sound/MODULE/ID");
    const std::string name = rest.substr(0, slash), idText = rest.substr(slash + 1);
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    int64_t id = 0;
    // Integer resource ids are 16-bit values, so 1 to 65535 is what MAKEINTRESOURCEA can carry.
    if (!parseWhole(idText, 1, 65535, id))
        return errorResponse(400, "a sound id is a resource number from 1 to 65535, got '" + idText + "'");
    HMODULE handle = e->module->handle;
    // Looks the id up among the module's resources of type "WAVE". A missing resource or a failed
    // load leaves data null, which answers 404.
    HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(int(id)), "WAVE");
    const void* data = found ? LockResource(LoadResource(handle, found)) : nullptr;
    if (!data) return errorResponse(404, name + " has no WAVE resource " + idText);
    Response res;
    res.contentType = "audio/wav";
    res.body.assign(static_cast<const char*>(data), SizeofResource(handle, found));
    res.headers.push_back({"Cache-Control", "no-cache"});
    return res;
}

// The list is read again each time it is asked for (a module may have been built or copied
// in since), without the panel's lock: the panel goes on running meanwhile. Its pictures are
// kept until the next time.
Response LivePanel::catalogueRequest(const Call&, Lock& lock) {
    // The directories and the names of running modules are gathered while the lock is still held,
    // because both read panel state. When a panel is served, its own directory list is used
    // instead of moduleDirs.
    const std::vector<std::string> dirs = layout_ ? panelModuleDirs(*layout_, moduleDirs) : moduleDirs;
    std::set<std::string> running;
    for (const Entry& e : entries_) running.insert(e.name);
    lock.unlock();
    // Uses a renderer of its own, so renderer_ is never touched while the lock is released.
    Renderer renderer;
    const std::vector<CatalogueEntry> list = moduleCatalogue(renderer, dirs, running);
    std::vector<std::string> pictures;
    json out = json::array();
    for (const CatalogueEntry& e : list) {
        // An entry that could not be read carries its reason in place of the gauge name and size.
        json entry{{"module", shownText(e.module)}, {"file", shownText(e.file)}, {"running", e.running}};
        if (!e.why.empty()) entry["why"] = shownText(e.why);
        else entry.update(json{{"gauge", shownText(e.gauge)}, {"width", e.width}, {"height", e.height}});
        if (e.picture.width > 0) {
            // N counts only the pictures in this request's list, not the entries. If just the
            // first and third entries have pictures, they become 0.png and 1.png.
            entry["picture"] = "/api/catalogue/" + std::to_string(pictures.size()) + ".png";
            pictures.push_back(encodePng(e.picture));
        }
        out.push_back(entry);
    }
    // The lock is taken again before cataloguePictures_ is replaced, because cataloguePicture
    // reads it under the lock. The whole list is replaced, so an N from an older list may now name
    // another picture or none.
    lock.lock();
    cataloguePictures_ = std::move(pictures);
    return jsonResponse({{"gauges", out}});
}

// Wants N.png, with N a whole number from 0 to maxCatalogueEntries. Example: "3.png" gives 3,
// while ".png" (under five characters) or "x.png" is a 404. N is then checked against the list
// last read.
Response LivePanel::cataloguePicture(const Call& r, Lock&) {
    std::string name = r.path.substr(std::string("/api/catalogue/").size());
    int64_t n = 0;
    if (name.size() < 5 || name.compare(name.size() - 4, 4, ".png") != 0 ||
        !parseWhole(name.substr(0, name.size() - 4), 0, int64_t(maxCatalogueEntries), n))
        return errorResponse(404, "a gauge of the list is drawn at /api/catalogue/N.png");
    if (size_t(n) >= cataloguePictures_.size()) return errorResponse(404, "no picture " + name + " in the list last read");
    Response res;
    res.contentType = "image/png";
    res.body = cataloguePictures_[size_t(n)];
    res.headers.push_back({"Cache-Control", "no-cache"});
    return res;
}

// A body with "window" and no "module" goes to windowClick; a body with both is taken as a module
// click. The module must be known and x and y must be whole int32 values. The click then runs as
// the step "click NAME X Y" through stepAnswer.
Response LivePanel::clickRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    const json& j = request.body;
    if (j.contains("window") && !j.contains("module")) return windowClick(j);
    if (!j.contains("module") || !j["module"].is_string())
        return errorResponse(400, "a click names its module: {\"module\": NAME, \"x\": X, \"y\": Y}, or its window: "
                                  "{\"window\": N, \"x\": X, \"y\": Y}");
    std::string name = j["module"].get<std::string>();
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    int64_t x, y;
    if (!j.contains("x") || !j.contains("y") || !wholeNumber(j["x"], INT32_MIN, INT32_MAX, x) ||
        !wholeNumber(j["y"], INT32_MIN, INT32_MAX, y))
        return errorResponse(400, "a click's x and y are whole gauge coordinates");
    return stepAnswer({0, {"click", name, std::to_string(x), std::to_string(y)}});
}

// The token must fit in 32 unsigned bits and name a known variable. variableValueOf turns the JSON
// value into a double according to that variable. The set runs as the step "set TOKEN VALUE"
// through act, and the answer echoes the value as valueJson renders it.
Response LivePanel::variableRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    const json& j = request.body;
    int64_t token;
    if (!j.contains("token") || !wholeNumber(j["token"], 0, UINT32_MAX, token))
        return errorResponse(400, "a variable is named by its token: {\"token\": N, \"value\": V}");
    const sim::Variable* info = sim::findVariable(uint32_t(token));
    if (!info) return errorResponse(404, "unknown variable token " + std::to_string(token));
    double value;
    if (!j.contains("value")) return errorResponse(400, "the value of " + std::to_string(token) + " is missing");
    if (!variableValueOf(*info, j["value"], value, error)) return errorResponse(400, error);
    StepOutcome outcome;
    if (!act({0, {"set", std::to_string(token), formatDouble(value)}}, outcome, error)) return errorResponse(400, error);
    return jsonResponse({{"token", token}, {"value", valueJson(uint32_t(token), value)}});
}

// A stop is handled before the form check, so a sweep of any variable can be stopped, but only
// variables of form number can start one. "stop": false is not a stop: the body is then read as a
// new sweep and needs from, to and seconds.
Response LivePanel::sweepRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    const json& j = request.body;
    int64_t token;
    if (!j.contains("token") || !wholeNumber(j["token"], 0, UINT32_MAX, token))
        return errorResponse(400, "a sweep names its variable: {\"token\": N, \"from\": A, \"to\": B, \"seconds\": S}");
    const sim::Variable* info = sim::findVariable(uint32_t(token));
    if (!info) return errorResponse(404, "unknown variable token " + std::to_string(token));
    if (j.contains("stop") && !j["stop"].is_boolean()) return errorResponse(400, "a sweep's stop is true or false");
    StepOutcome outcome;
    if (j.contains("stop") && j["stop"].get<bool>()) {
        if (!act({0, {"sweep", std::to_string(token), "stop"}}, outcome, error)) return errorResponse(400, error);
        return jsonResponse({{"token", token}, {"stopped", true}});
    }
    if (info->form != sim::Form::number)
        return errorResponse(400, "variable " + std::to_string(token) + " is an integer; only doubles sweep");
    double from, to, seconds;
    if (!j.contains("from") || !j.contains("to") || !numberOf(j["from"], from) || !numberOf(j["to"], to))
        return errorResponse(400, "a sweep's from and to must be finite numbers");
    // The range test is negated, so a NaN, which fails both comparisons, is refused as well. 0 is
    // refused and maxSweepSeconds itself is accepted.
    if (!j.contains("seconds") || !numberOf(j["seconds"], seconds) ||
        !(seconds > 0 && seconds <= Limits::maxSweepSeconds))
        return errorResponse(400, "a sweep's seconds must lie above 0 and at most " + formatDouble(Limits::maxSweepSeconds));
    // The step's period is the seconds scaled by rate_. Example: 2.5 seconds at a rate_ of 18
    // gives 45. The answer still reports seconds.
    const double period = seconds * rate_;
    if (!act({0, {"sweep", std::to_string(token), formatDouble(from), formatDouble(to), formatDouble(period)}}, outcome,
             error))
        return errorResponse(400, error);
    return jsonResponse({{"token", token}, {"from", from}, {"to", to}, {"seconds", seconds}});
}

// A scenario run in the live panel: the steps its verbs' rows let it take, by the rules every
// action of the page keeps (a click inside its gauge), and loads of modules the panel serves,
// which are passed over. Every step is checked before the first runs, so a bad scenario
// changes and records nothing; each step that ran goes into the session as an action would.
Response LivePanel::scenarioRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    const json& j = request.body;
    if (!j.contains("scenario") || !j["scenario"].is_string())
        return errorResponse(400, "a scenario is posted as {\"scenario\": TEXT}");
    std::vector<ScenarioStep> steps, run;
    if (!parseScenario(j["scenario"].get<std::string>(), steps, error)) return errorResponse(400, error);
    if (steps.size() > Limits::maxScenarioSteps)
        return errorResponse(400, "more than " + std::to_string(Limits::maxScenarioSteps) + " steps in one scenario");
    ScenarioOptions options = stepOptions();
    StepRunner checker(panel_, options, nullptr, true);
    long updates = 0;
    for (const ScenarioStep& s : steps) {
        auto bad = [&](const std::string& why) {
            return errorResponse(400, "line " + std::to_string(s.line) + ": " + why);
        };
        StepOutcome outcome;
        if (!checker.check(s, error, &outcome)) return bad(error);
        if (outcome.passedOver) continue;
        // Each step's count is capped at one above the limit before it is added. The total stays
        // within a long, and a single oversized step still trips the check at once.
        updates += long(std::min<int64_t>(outcome.updates, Limits::maxScenarioUpdates + 1));
        if (updates > Limits::maxScenarioUpdates)
            return bad("more than " + std::to_string(Limits::maxScenarioUpdates) + " updates in one scenario");
        run.push_back(s);
    }
    // live is set only on the options used for the run, after checking. The stepDone hook feeds
    // each step that ran into the session through tookStep, as act does for a single action.
    options.live = true;
    options.stepDone = [this](const ScenarioStep& s, const StepOutcome& outcome) { tookStep(s, outcome); };
    std::ostringstream transcript;
    const int result = runScenario(run, options, transcript, panel_);
    // After the run, edits are followed, events trimmed and actionTaken called. runScenario's
    // result and the transcript are sent back as they are.
    followEdits();
    trimEvents();
    actionTaken();
    return jsonResponse({{"result", result}, {"transcript", transcript.str()}});
}

// Sends the session so far, as scenarioLocked gives it, as a download named session.scn; it is
// read under the panel lock.
Response LivePanel::savedScenario(const Call&, Lock&) {
    Response res;
    res.contentType = "text/plain; charset=utf-8";
    res.body = scenarioLocked();
    res.headers.push_back({"Content-Disposition", "attachment; filename=\"session.scn\""});
    return res;
}

// Pausing and resuming both drop steps that were asked for but not yet taken, and wake whatever
// waits on schedule_. This state has its own lock, scheduleLock_, apart from the panel lock.
Response LivePanel::pauseRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    const json& j = request.body;
    if (!j.contains("paused") || !j["paused"].is_boolean())
        return errorResponse(400, "pausing says {\"paused\": true} or {\"paused\": false}");
    {
        std::lock_guard<std::mutex> guard(scheduleLock_);
        paused_ = j["paused"].get<bool>();
        stepsWanted_ = 0;
        schedule_.notify_all();
    }
    return jsonResponse({{"paused", j["paused"]}});
}

// Queues one more update while paused, with at most 100 waiting. A running panel answers 409 and a
// full queue 429. The answer is the number now waiting, so three posts before any step is taken
// give 1, 2 and 3.
Response LivePanel::stepRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    std::lock_guard<std::mutex> guard(scheduleLock_);
    if (!paused_) return errorResponse(409, "the panel is running; pause it to step it");
    if (stepsWanted_ >= 100) return errorResponse(429, "a hundred steps are waiting already");
    ++stepsWanted_;
    stepToReport_ = true;
    schedule_.notify_all();
    return jsonResponse({{"steps", stepsWanted_}});
}

// An edit of the served panel as the `panel` step it is: its words read from typed fields,
// then run as any action. A save refused because the file changed on disk is a 409, so the
// page can offer to read it again or to write over it.
Response LivePanel::editRequest(const Call& request, Lock&) {
    std::string error;
    if (!objectBody(request, error)) return errorResponse(400, error);
    // Every edit needs an editor for a served panel file; without one the answer is 404 before the
    // edit itself is read.
    if (!open_->editor) return errorResponse(404, "no aircraft panel file is served (panelhost serve --panel PANEL.CFG)");
    const json& j = request.body;
    const std::string usage =
        "an edit is {\"edit\": \"move\", \"window\": N, \"gauge\": N, \"x\": X, \"y\": Y}, "
        "{\"edit\": \"size\", \"window\": N, \"gauge\": N, \"width\": W[, \"height\": H]}, "
        "{\"edit\": \"add\", \"window\": N, \"module\": \"MODULE[!NAME]\", \"x\": X, \"y\": Y[, \"width\": W[, "
        "\"height\": H]]}, {\"edit\": \"remove\", \"window\": N, \"gauge\": N}, {\"edit\": \"undo\"}, "
        "{\"edit\": \"redo\"}, {\"edit\": \"save\"[, \"force\": true]} or {\"edit\": \"revert\"}";
    if (!j.contains("edit") || !j["edit"].is_string()) return errorResponse(400, usage);
    const std::string edit = j["edit"].get<std::string>();
    ScenarioStep step{0, {"panel", edit}};
    // Each field a whole number; the step's own checks say what the bounds are.
    auto whole = [&](const char* field, bool needed) {
        int64_t n = 0;
        if (!j.contains(field)) return !needed;
        if (!wholeNumber(j[field], -1000000000, 1000000000, n)) return false;
        step.words.push_back(std::to_string(n));
        return true;
    };
    bool ok = false;
    // Example: {"edit":"move","window":1,"gauge":3,"x":10,"y":-4} becomes the words panel move 1 3
    // 10 -4. The && chain stops at the first field that fails.
    if (edit == "move") ok = whole("window", true) && whole("gauge", true) && whole("x", true) && whole("y", true);
    else if (edit == "size")
        ok = whole("window", true) && whole("gauge", true) && whole("width", true) && whole("height", false);
    else if (edit == "add") {
        // The module as one word of the step, as the session writes it: no blanks, quotes or
        // control characters (the editor checks the rest).
        auto oneWord = [&](const char* field) {
            if (!j.contains(field) || !j[field].is_string()) return false;
            const std::string text = j[field].get<std::string>();
            // Allows up to 1000 bytes, none of them a space, a control byte, a double quote or
            // DEL. Bytes above 0x7f pass, so UTF-8 text is allowed.
            if (text.empty() || text.size() > 1000) return false;
            for (const unsigned char c : text)
                if (c <= ' ' || c == '"' || c == 0x7f) return false;
            step.words.push_back(text);
            return true;
        };
        // A bad window or module gets its own message before the coordinates are read.
        if (!(whole("window", true) && oneWord("module")))
            return errorResponse(400, "a gauge is added as {\"edit\": \"add\", \"window\": N, \"module\": "
                                      "\"MODULE[!NAME]\", ...}, the module one word without blanks or quotes");
        ok = whole("x", true) && whole("y", true) && whole("width", false) && whole("height", false);
    } else if (edit == "remove") ok = whole("window", true) && whole("gauge", true);
    else if (edit == "undo" || edit == "redo") ok = true;
    else if (edit == "save") {
        // When force is present it must be a boolean; true adds the word "force", and false adds
        // nothing.
        ok = !j.contains("force") || j["force"].is_boolean();
        if (ok && j.contains("force") && j["force"].get<bool>()) step.words.push_back("force");
    } else if (edit == "revert") ok = true;
    if (!ok) return errorResponse(400, usage);
    StepOutcome outcome;
    // Only a failed save looks at the file. If the file can be read and its bytes differ from what
    // the editor loaded, the answer is 409. Every other failure, including a save whose file
    // cannot be read, is a 400 carrying the step's error.
    if (!act(step, outcome, error)) {
        std::string bytes, why;
        const bool changedOnDisk = edit == "save" && readPanelBytes(open_->file, layout_->name, bytes, why) &&
                                   bytes != open_->editor->loaded();
        return errorResponse(changedOnDisk ? 409 : 400, error);
    }
    // The answer is the edits part of the panel description, taken after the edit ran.
    json answer = describePanel()["edits"];
    // The gauge an add made, so the page can select it.
    if (edit == "add")
        for (const PanelWindow& w : layout_->windows)
            for (const PanelGaugeLine& g : w.gauges)
                if (g.line == open_->editor->editedLine()) answer["added"] = {{"window", w.number}, {"gauge", g.number}};
    return jsonResponse(answer);
}

// Builds the options for one step, fresh on each call; scenarioRequest changes its own copy for
// the run. openModule sends module loads named by a step through addHeld.
ScenarioOptions LivePanel::stepOptions() {
    ScenarioOptions options;
    options.moduleDirs = moduleDirs;
    options.renderer = &renderer_;
    options.panel = open_;
    // A module a panel edit names runs from a private copy as every other; the session's
    // replay opens it through the same step.
    options.openModule = [this](const std::string& file, std::string& why) { return addHeld(file, why); };
    return options;
}

// What a step that ran leaves in the session: its line, when its verb is recorded, and its
// updates, counted as the panel's own.
void LivePanel::tookStep(const ScenarioStep& step, const StepOutcome& outcome) {
    // ticks_ is the clock that publish stamps picture messages with. A verb that moves the clock
    // advances it by the step's updates, and a recorded verb adds the step's text to the session.
    if (outcome.verb->movesClock) ticks_ += long(outcome.updates);
    if (outcome.verb->recorded) record(stepText(step));
}

// Runs one step through a fresh StepRunner. On failure it returns false with the error and none of
// the follow-up calls run, so nothing is recorded. On success edits are followed first, then the
// step is recorded, and actionTaken is called last.
bool LivePanel::act(const ScenarioStep& step, StepOutcome& outcome, std::string& error) {
    const ScenarioOptions options = stepOptions();
    StepRunner runner(panel_, options, nullptr, true);
    if (!runner.run(step, outcome, error)) return false;
    followEdits();
    tookStep(step, outcome);
    actionTaken();
    return true;
}

// A click's answer: the rectangle it ran, the events it caused and, at a window point, the
// gauge it reached.
Response LivePanel::stepAnswer(const ScenarioStep& step) {
    // This is an absolute event number: the events already dropped plus those still held, the same
    // count publish uses for its next event, so it stays valid after older events are trimmed.
    // Example: 40 dropped and 10 held give 50, and eventWindow(50) supplies the events from there
    // on.
    const size_t before = eventsDropped_ + panel_.events.size();
    StepOutcome outcome;
    std::string error;
    if (!act(step, outcome, error)) return errorResponse(400, error);
    json answer{{"rect", outcome.rect}, {"events", eventWindow(before)}};
    // "gauge" is added only when the outcome names a module; otherwise the answer has just rect
    // and events.
    if (!outcome.module.empty()) answer["gauge"] = {{"module", outcome.module}, {"x", outcome.x}, {"y", outcome.y}};
    return jsonResponse(answer);
}

}  // namespace host::live
