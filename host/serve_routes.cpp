// The live panel's routes: one row per method and path, each answered by one handler that
// reads the request and calls the host's core. Native build only; uses the host's core, the
// JSON helpers and the named shared memory stand-in's control calls (to look at the magneto
// block without creating it).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "elements.h"
#include "frame/simulator.h"
#include "module_file.h"
#include "numbers.h"
#include "platform/native/sharedmem_control.h"
#include "scenario.h"
#include "serve.h"
#include "serve_json.h"

namespace host::serve {

namespace {

// Bounds on what one request may ask, so no request holds up the update cycle for long.
constexpr long maxScenarioUpdates = 100000;
// sweepRequest accepts a duration only when it is above 0 and at most this many seconds.
constexpr double maxSweepSeconds = 3600;
// describeState returns at most this many of the newest events, whatever since asks for.
constexpr size_t maxEventsPerAnswer = 500;

// 64-bit FNV-1a: a tag for a picture's pixels.
uint64_t fnv1a(const uint8_t* data, size_t size, uint64_t h = 14695981039346656037ull) {
    // Each byte is XORed in, then the state is multiplied by the FNV prime, wrapping modulo 2^64.
    // Passing an earlier result as h chains several buffers into one hash, as gaugePicture does
    // for the geometry and then the pixels.
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

// Everything a click may reach: the background and every mouse rectangle, hidden ones too.
Rect clickArea(Renderer& renderer, const Module& m) {
    // The rectangle starts as the background and grows to cover each child mouse rectangle, so a
    // rectangle placed off the background still counts. clickRequest rejects any point outside
    // this union.
    Rect area = renderer.background(m);
    for (MouseChild c : childRects(m.gauge)) area = unite(area, {c.rect.x, c.rect.y, c.rect.width, c.rect.height});
    return area;
}

std::string actionOf(const MouseRect& r) {
    // A rectangle with a mouse function is reported only as that; the rest report their key event
    // in decimal and in hex.
    if (r.mouseFunction) return "mouse function";
    return "key event " + std::to_string(r.keyEvent) + " (" + hexText(r.keyEvent) + ")";
}

// The variables a gauge's elements read: token -> element numbers that read it.
std::map<uint32_t, std::vector<int>> elementTokens(const Gauge& g) {
    // Keyed by token, so the map lists tokens in ascending order; token 0 is skipped.
    std::map<uint32_t, std::vector<int>> tokens;
    for (const InstalledElement& item : g.elements)
        forEachVariable(item.header, [&](const ModuleVar& v) {
            if (v.token == 0) return;
            std::vector<int>& list = tokens[v.token];
            // An element's variables are visited one after another, so comparing with the last
            // number pushed lists each element once per token, even when it reads the token in
            // several slots.
            if (list.empty() || list.back() != item.number) list.push_back(item.number);
        });
    return tokens;
}

// The magneto block as the overheads see it, or null before one of them has made it.
json magnetoBlock(void*& mapping) {
    // mapping is the caller's cached handle (magnetoMapping_), so the existence check and the open
    // happen only until one succeeds; later calls only map a fresh view.
    if (!mapping) {
        // Only once an overhead has made the block: the host must not be the one creating it.
        if (platformFileMappingViewCount(sim::magnetoBlockName) < 0) return nullptr;
        // With the block known to exist, this opens the mapping the overheads made, under its
        // name, sized to the whole block.
        mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(sim::MagnetoBlock),
                                     sim::magnetoBlockName);
        if (!mapping) return nullptr;
    }
    // Each call maps a read-only view, copies the block out and unmaps it at once, so the values
    // returned come from the copy and no view stays mapped between requests.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(sim::MagnetoBlock));
    if (!view) return nullptr;
    sim::MagnetoBlock block;
    std::memcpy(&block, view, sizeof block);
    UnmapViewOfFile(view);
    return {{"engine1Magneto", block.engine1Magneto},
            {"engine2Magneto", block.engine2Magneto},
            {"ignitionCut", block.ignitionCut}};
}

}  // namespace

const LivePanel::Route LivePanel::routes[] = {
    {"GET", "/api", &LivePanel::describeRoutes, "this list of what the live panel answers"},
    {"GET", "/api/panel", &LivePanel::describePanel, "the modules, their rectangles and elements, the variables read"},
    {"GET", "/api/state", &LivePanel::describeState, "values, element states, events since ?since=N, magneto block"},
    {"POST", "/api/click", &LivePanel::clickRequest, "{module, x, y}: a click at gauge coordinates"},
    {"POST", "/api/variable", &LivePanel::variableRequest, "{token, value}: set a variable (ends its sweep)"},
    {"POST", "/api/sweep", &LivePanel::sweepRequest, "{token, from, to, seconds} or {token, stop: true}"},
    {"POST", "/api/scenario", &LivePanel::scenarioRequest, "a scenario of set, update, click and show steps"},
    {"GET", "/api/scenario", &LivePanel::savedScenario, "the session so far as a scenario file"},
    {"GET", "/api/gauge/*", &LivePanel::gaugePicture, "NAME.png[?hidden=1&mouse=1]: the gauge's picture"},
    {"GET", "/api/sound/*", &LivePanel::soundResource, "MODULE/ID: a WAVE resource of a module"},
    {"GET", "/*", &LivePanel::pageFile, "the page's own files"},
    {nullptr, nullptr, nullptr, nullptr},
};

Response LivePanel::handle(const Request& r) {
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
        // Only one handler runs at a time under lock_. The lock is passed in so a handler such as
        // gaugePicture can release it early, and it is released at the end of this iteration when
        // the page files decline.
        Lock lock(lock_);
        Response answer = (this->*route->handler)(r, lock);
        // The page files answer only the paths they have; another path falls through to the
        // error below.
        if (answer.status != 404 || route->handler != &LivePanel::pageFile) return answer;
    }
    // Reached when no route answered. For GET /missing.js the page files return 404 and nothing
    // else matched, so the answer is 404; for POST /api/state only the GET route matched, so it is
    // 405.
    if (pathKnown) return errorResponse(405, r.method + " is not accepted by " + r.path);
    return errorResponse(404, "no such resource: " + r.path);
}

Response LivePanel::describeRoutes(const Request&, Lock&) {
    json list = json::array();
    for (const Route* route = routes; route->method; ++route)
        list.push_back({{"method", route->method}, {"path", route->path}, {"help", route->help}});
    return jsonResponse({{"routes", list}});
}

Response LivePanel::pageFile(const Request& r, Lock&) {
    // The bare root serves the index page; every other path must equal an asset's path exactly.
    const std::string path = r.path == "/" ? "/index.html" : r.path;
    // webAssets ends with an entry whose path is null.
    for (const WebAsset* a = webAssets; a->path; ++a)
        if (path == a->path) {
            Response res;
            res.contentType = a->contentType;
            res.body.assign(reinterpret_cast<const char*>(a->data), a->size);
            // no-cache makes the browser revalidate each file instead of reusing a stored copy.
            res.headers.push_back({"Cache-Control", "no-cache"});
            return res;
        }
    return errorResponse(404, "no such resource: " + r.path);
}

Response LivePanel::describePanel(const Request&, Lock&) {
    json modules = json::array();
    // Collects, for each token across all modules, who reads it: each module's elements from
    // elementTokens, and each module that reads the variable itself through ownTokens. One token
    // can therefore list several modules.
    std::map<uint32_t, json> readers;
    for (const Entry& e : entries_) {
        const Module& m = *e.module;
        const Gauge& g = m.gauge;
        json rects = json::array();
        // For a rectangle with a mouse function, keyEvent is reported as 0 and its action says so.
        for (MouseChild c : childRects(g)) {
            const MouseRect& r = c.rect;
            rects.push_back({{"number", c.number},
                             {"x", r.x},
                             {"y", r.y},
                             {"width", r.width},
                             {"height", r.height},
                             {"cursor", r.cursor},
                             {"keyEvent", r.mouseFunction ? 0u : r.keyEvent},
                             {"action", actionOf(r)}});
        }
        json elements = json::array();
        for (const InstalledElement& item : g.elements)
            elements.push_back({{"number", item.number},
                                {"depth", item.depth},
                                {"kind", kindName(item.header->kind)},
                                {"image", item.header->imageId},
                                {"x", item.header->x},
                                {"y", item.header->y}});
        // The gauge name is converted to UTF-8 and is empty when the header or its name is
        // missing. installed is true only while the gauge has a root.
        modules.push_back({{"name", e.name},
                           {"path", e.path},
                           {"gauge", toUtf8(g.header && g.header->name ? g.header->name : "")},
                           {"generation", e.generation},
                           {"error", e.error},
                           {"installed", g.root != nullptr},
                           {"background", rectJson(renderer_.background(m))},
                           {"clickArea", rectJson(clickArea(renderer_, m))},
                           {"rects", rects},
                           {"elements", elements}});
        for (auto& [token, numbers] : elementTokens(g))
            readers[token].push_back({{"module", e.name}, {"elements", numbers}});
        for (uint32_t token : m.ownTokens) readers[token].push_back({{"module", e.name}, {"readVariable", true}});
    }
    json variables = json::array();
    for (auto& [token, list] : readers) {
        // Tokens missing from the simulator's table are still listed, named unknown variable,
        // marked as not known and reported in double form.
        const sim::Variable* info = sim::findVariable(token);
        variables.push_back({{"token", token},
                             {"name", info ? info->name : "unknown variable"},
                             {"known", info != nullptr},
                             {"form", info && info->form == sim::Form::integer ? "integer" : "double"},
                             {"readers", list}});
    }
    return jsonResponse({{"rate", rate_}, {"watch", watch_}, {"modules", modules}, {"variables", variables}});
}

Response LivePanel::describeState(const Request& r, Lock&) {
    size_t since = 0;
    // since must be a whole number from 0 up. A value past the end of the event list is clamped to
    // the list's length, so such a request gets no events rather than an error.
    if (auto it = r.query.find("since"); it != r.query.end()) {
        int64_t v = 0;
        if (!parseWhole(it->second, 0, INT64_MAX, v))
            return errorResponse(400, "since wants an event number, got '" + it->second + "'");
        since = uint64_t(v) >= panel_.events.size() ? panel_.events.size() : size_t(v);
    }
    json modules = json::array();
    std::set<uint32_t> tokens;
    for (const Entry& e : entries_) {
        const Gauge& g = e.module->gauge;
        json elements = json::array();
        for (const InstalledElement& item : g.elements)
            if (item.header->kind != StaticImage) elements.push_back(elementState(item));
        modules.push_back({{"name", e.name},
                           {"generation", e.generation},
                           {"error", e.error},
                           {"installed", g.root != nullptr},
                           {"updates", g.updates},
                           {"elements", elements}});
        // The set gathers each token that any element or module reads, once each, and values is
        // keyed by the token in decimal text.
        for (auto& [token, numbers] : elementTokens(g)) tokens.insert(token);
        tokens.insert(e.module->ownTokens.begin(), e.module->ownTokens.end());
    }
    json values = json::object();
    for (uint32_t token : tokens) values[std::to_string(token)] = panel_.variables.get(token);
    json events = json::array();
    // Starts at since or at the 500th-newest event, whichever is later. With 1200 events and
    // since=100, first is 700 and the answer holds events 700 to 1199. nextEvent is the list's
    // length, the since to send on the next poll.
    size_t first = std::max(since, panel_.events.size() > maxEventsPerAnswer ? panel_.events.size() - maxEventsPerAnswer
                                                                              : size_t(0));
    for (size_t i = first; i < panel_.events.size(); ++i) events.push_back(eventJson(panel_.events[i], i));
    json sweeps = json::array();
    for (const Sweep& s : sweeps_)
        sweeps.push_back({{"token", s.token}, {"from", s.from}, {"to", s.to}, {"seconds", s.seconds}});
    // magneto is JSON null until an overhead has created the block.
    return jsonResponse({{"ticks", ticks_},
                         {"updates", panel_.updateCount()},
                         {"modules", modules},
                         {"values", values},
                         {"events", events},
                         {"nextEvent", panel_.events.size()},
                         {"magneto", magnetoBlock(magnetoMapping_)},
                         {"sweeps", sweeps}});
}

Response LivePanel::gaugePicture(const Request& r, Lock& lock) {
    // Only NAME.png paths are pictures; any other path under /api/gauge/ gets 404.
    if (!r.path.ends_with(".png")) return errorResponse(404, "no such resource: " + r.path);
    // Strips the 11-character "/api/gauge/" prefix and the 4-character ".png" suffix.
    // "/api/gauge/NAV.png" has 18 characters, so this is substr(11, 3), which gives "NAV".
    const std::string name = r.path.substr(11, r.path.size() - 15);
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    auto flag = [&](const char* key) {
        auto it = r.query.find(key);
        // A flag is on only for the exact values 1 or true.
        return it != r.query.end() && (it->second == "1" || it->second == "true");
    };
    RenderOptions options;
    options.showHidden = flag("hidden");
    options.outlineMouse = flag("mouse");
    Image image = renderer_.render(*e->module, options);
    int generation = e->generation;
    // The image, its generation and the name are held locally, so the panel lock can be released
    // before the slower encoding. The picture cache below has its own mutex, picturesLock_.
    lock.unlock();  // encoding needs only the picture
    // An empty image means the module's gauge is not installed; the answer is 409 rather than 404
    // because the module exists.
    if (image.width <= 0 || image.height <= 0) return errorResponse(409, name + " is not installed");

    // There is one cache slot per module and flag combination, e.g. "NAV|hm" with both flags on,
    // so the four renderings of a module do not replace each other.
    std::string key = name + "|" + (options.showHidden ? "h" : "") + (options.outlineMouse ? "m" : "");
    Response res;
    res.contentType = "image/png";
    {
        std::lock_guard<std::mutex> guard(picturesLock_);
        Picture& pic = pictures_[key];
        // Encodes again only when the pixels differ from the cached ones or nothing has been
        // encoded yet; an unchanged picture reuses its PNG and tag.
        if (pic.rgba != image.rgba || pic.png.empty()) {
            int32_t geometry[4] = {image.width, image.height, image.originX, image.originY};
            // The tag hashes the width, height and origin first and then the pixels, chained
            // through h. It is printed as 16 hex digits in double quotes, as an ETag value needs;
            // those 18 characters plus the terminator fit the 32-byte buffer.
            uint64_t h = fnv1a(reinterpret_cast<const uint8_t*>(geometry), sizeof geometry);
            h = fnv1a(image.rgba.data(), image.rgba.size(), h);
            char tag[32];
            std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(h));
            pic.tag = tag;
            pic.png = encodePng(image);
            // The pixels move into the cache for the next comparison. image.rgba is not read after
            // this, only the image's geometry fields.
            pic.rgba = std::move(image.rgba);
        }
        res.headers.push_back({"ETag", pic.tag});
        // A client that sends the current tag gets 304 with no body.
        if (r.ifNoneMatch == pic.tag)
            res.status = 304;
        else
            res.body = pic.png;
    }
    res.headers.push_back({"Cache-Control", "no-cache"});
    // The origin, size and generation go out as headers, so they reach the page with a 304 answer
    // as well as with a full picture.
    res.headers.push_back({"X-Origin-X", std::to_string(image.originX)});
    res.headers.push_back({"X-Origin-Y", std::to_string(image.originY)});
    res.headers.push_back({"X-Width", std::to_string(image.width)});
    res.headers.push_back({"X-Height", std::to_string(image.height)});
    res.headers.push_back({"X-Generation", std::to_string(generation)});
    return res;
}

Response LivePanel::soundResource(const Request& r, Lock&) {
    // Drops the 11-character "/api/sound/" prefix; the rest must be MODULE/ID, split at its first
    // slash.
    const std::string rest = r.path.substr(11);
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return errorResponse(404, "sounds are at /api/sound/MODULE/ID");
    const std::string name = rest.substr(0, slash), idText = rest.substr(slash + 1);
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    int64_t id = 0;
    // Resource ids are limited to 1..65535 because MAKEINTRESOURCEA carries an integer id in 16
    // bits.
    if (!parseWhole(idText, 1, 65535, id))
        return errorResponse(400, "a sound id is a resource number from 1 to 65535, got '" + idText + "'");
    HMODULE handle = e->module->handle;
    HRSRC found = FindResourceA(handle, MAKEINTRESOURCEA(int(id)), "WAVE");
    // A resource that is missing, or that fails to load, ends in the 404 below.
    const void* data = found ? LockResource(LoadResource(handle, found)) : nullptr;
    if (!data) return errorResponse(404, name + " has no WAVE resource " + idText);
    Response res;
    res.contentType = "audio/wav";
    // SizeofResource gives the byte length, so the WAVE data is copied whole into the body.
    res.body.assign(static_cast<const char*>(data), SizeofResource(handle, found));
    return res;
}

Response LivePanel::clickRequest(const Request& request, Lock&) {
    json j;
    std::string error;
    // The body must be a JSON object that names a module of this panel and gives whole x and y
    // values in the 32-bit range.
    if (!parseObject(request.body, j, error)) return errorResponse(400, error);
    if (!j.contains("module") || !j["module"].is_string())
        return errorResponse(400, "a click names its module: {\"module\": NAME, \"x\": X, \"y\": Y}");
    std::string name = j["module"].get<std::string>();
    Entry* e = entry(name);
    if (!e) return errorResponse(404, "no module named '" + name + "' in this panel");
    int64_t x, y;
    if (!j.contains("x") || !j.contains("y") || !wholeNumber(j["x"], INT32_MIN, INT32_MAX, x) ||
        !wholeNumber(j["y"], INT32_MIN, INT32_MAX, y))
        return errorResponse(400, "a click's x and y are whole gauge coordinates");
    Rect area = clickArea(renderer_, *e->module);
    // The bounds in the message are inclusive and computed in 64 bits: an area at x 0 with width
    // 1023 is reported as x 0 to 1022.
    if (!area.contains(int(x), int(y)))
        return errorResponse(400, "point " + std::to_string(x) + ", " + std::to_string(y) + " lies outside " + name +
                                      " (x " + std::to_string(area.x) + " to " +
                                      std::to_string(int64_t(area.x) + area.width - 1) + ", y " +
                                      std::to_string(area.y) + " to " +
                                      std::to_string(int64_t(area.y) + area.height - 1) + ")");
    // The events the click adds are those past this mark. They are returned numbered from it, the
    // same way describeState numbers them.
    size_t before = panel_.events.size();
    int rect = panel_.click(*e->module, int(x), int(y));
    // The click joins the session record that GET /api/scenario returns.
    record("click " + name + " " + std::to_string(x) + " " + std::to_string(y));
    json events = json::array();
    for (size_t i = before; i < panel_.events.size(); ++i) events.push_back(eventJson(panel_.events[i], i));
    return jsonResponse({{"rect", rect}, {"events", events}});
}

Response LivePanel::variableRequest(const Request& request, Lock&) {
    json j;
    std::string error;
    if (!parseObject(request.body, j, error)) return errorResponse(400, error);
    int64_t token;
    // The token must fit in 32 bits and be in the simulator's table, and the value must be finite
    // and accepted by acceptsValue for that variable.
    if (!j.contains("token") || !wholeNumber(j["token"], 0, UINT32_MAX, token))
        return errorResponse(400, "a variable is named by its token: {\"token\": N, \"value\": V}");
    const sim::Variable* info = sim::findVariable(uint32_t(token));
    if (!info) return errorResponse(404, "unknown variable token " + std::to_string(token));
    double value;
    if (!j.contains("value") || !numberOf(j["value"], value))
        return errorResponse(400, "the value of " + std::to_string(token) + " must be a finite number");
    if (!acceptsValue(*info, value, error)) return errorResponse(400, error);
    // A running sweep on the token is dropped first, or its next step would overwrite the value
    // just set.
    std::erase_if(sweeps_, [&](const Sweep& s) { return s.token == uint32_t(token); });
    setVariable(uint32_t(token), value);
    return jsonResponse({{"token", token}, {"value", value}});
}

Response LivePanel::sweepRequest(const Request& request, Lock&) {
    json j;
    std::string error;
    if (!parseObject(request.body, j, error)) return errorResponse(400, error);
    int64_t token;
    if (!j.contains("token") || !wholeNumber(j["token"], 0, UINT32_MAX, token))
        return errorResponse(400, "a sweep names its variable: {\"token\": N, \"from\": A, \"to\": B, \"seconds\": S}");
    const sim::Variable* info = sim::findVariable(uint32_t(token));
    if (!info) return errorResponse(404, "unknown variable token " + std::to_string(token));
    // stop must be a boolean when present. stop: false falls through and starts a sweep, just like
    // a request without stop.
    if (j.contains("stop") && !j["stop"].is_boolean()) return errorResponse(400, "a sweep's stop is true or false");
    if (j.contains("stop") && j["stop"].get<bool>()) {
        std::erase_if(sweeps_, [&](const Sweep& s) { return s.token == uint32_t(token); });
        return jsonResponse({{"token", token}, {"stopped", true}});
    }
    // Integer-form variables cannot sweep, though stopping one above is still allowed.
    if (info->form != sim::Form::number)
        return errorResponse(400, "variable " + std::to_string(token) + " is an integer; only doubles sweep");
    double from, to, seconds;
    if (!j.contains("from") || !j.contains("to") || !numberOf(j["from"], from) || !numberOf(j["to"], to))
        return errorResponse(400, "a sweep's from and to must be finite numbers");
    // The negated test also refuses NaN. For example, seconds 0 or 3601 are refused and 3600 is
    // accepted.
    if (!j.contains("seconds") || !numberOf(j["seconds"], seconds) || !(seconds > 0 && seconds <= maxSweepSeconds))
        return errorResponse(400, "a sweep's seconds must lie above 0 and at most " + formatDouble(maxSweepSeconds));
    // There is at most one sweep per token: a new one replaces the old and starts from the current
    // tick count.
    std::erase_if(sweeps_, [&](const Sweep& s) { return s.token == uint32_t(token); });
    sweeps_.push_back({uint32_t(token), from, to, seconds, ticks_});
    return jsonResponse({{"token", token}, {"from", from}, {"to", to}, {"seconds", seconds}});
}

// A scenario run in the live panel: only the steps that act as a user would (the verbs the
// scenario table marks live), and loads of modules the panel has, which are passed over.
// Every step is checked against the panel before the first runs, so a bad scenario changes
// nothing.
Response LivePanel::scenarioRequest(const Request& request, Lock&) {
    // steps holds everything parsed; run gets only the steps that pass the checks, without the
    // load lines.
    std::vector<ScenarioStep> steps, run;
    std::string error;
    if (!parseScenario(request.body, steps, error)) return errorResponse(400, error);
    long updates = 0;
    for (const ScenarioStep& s : steps) {
        const std::string& verb = s.words[0];
        auto bad = [&](const std::string& why) {
            return errorResponse(400, "line " + std::to_string(s.line) + ": " + why);
        };
        if (verb == "load") {
            if (s.words.size() != 2) return bad("usage: load MODULE");
            // A load step only has to name a module the panel already has, and it is never run.
            if (!entry(moduleName(s.words[1]))) return bad(s.words[1] + " is not in this panel");
            continue;
        }
        const auto& verbs = scenarioVerbs();
        auto known = std::find_if(verbs.begin(), verbs.end(), [&](const ScenarioVerb& v) { return verb == v.name; });
        if (known == verbs.end() || !known->live)
            return bad("'" + verb + "' steps are for panelhost run; the live panel takes set, update, click, show");
        // A click or show step that names a module must name one in this panel; checkScenarioStep
        // then checks the step against the panel.
        if ((verb == "click" || verb == "show") && s.words.size() > 1 && !entry(s.words[1]))
            return bad("no module named '" + s.words[1] + "' in this panel");
        if (!checkScenarioStep(s, panel_, error)) return bad(error);
        if (verb == "update") {
            int64_t count = 1;
            // update with no count means one update.
            if (s.words.size() > 1) parseWhole(s.words[1], 0, INT64_MAX, count);
            // Each count is capped at one past the limit before it is added, so a huge count
            // cannot overflow the running sum. "update 5000000000" adds 100001 and is refused at
            // once.
            updates += long(std::min<int64_t>(count, maxScenarioUpdates + 1));
            if (updates > maxScenarioUpdates)
                return bad("more than " + std::to_string(maxScenarioUpdates) + " updates in one scenario");
        }
        run.push_back(s);
    }
    ScenarioOptions options;
    options.moduleDirs = moduleDirs;
    std::ostringstream transcript;
    // The run writes its transcript into the stream, which is returned along with runScenario's
    // result.
    int result = runScenario(run, options, transcript, panel_);
    // Each step that ran, except show, is then added to the session record, with its words
    // rejoined by single spaces.
    for (const ScenarioStep& s : run) {
        if (s.words[0] == "show") continue;
        std::string line;
        for (const std::string& w : s.words) line += (line.empty() ? "" : " ") + w;
        record(line);
    }
    return jsonResponse({{"result", result}, {"transcript", transcript.str()}});
}

Response LivePanel::savedScenario(const Request&, Lock&) {
    Response res;
    res.contentType = "text/plain; charset=utf-8";
    // The body is the session record as scenario text, sent as a download named session.scn.
    res.body = scenarioLocked();
    res.headers.push_back({"Content-Disposition", "attachment; filename=\"session.scn\""});
    return res;
}

}  // namespace host::serve
