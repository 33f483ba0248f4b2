// What the pages are told of the panel: its description (modules, rectangles, elements, the
// variables they read), its state as one snapshot (values, element states, events, the
// magneto block, sweeps, pause), and the delta of that snapshot since the pages were last
// told. /api/panel and /api/state, a page's hello and the pushes after each update are all
// made here, from the same pieces. The caller holds the panel's lock.
// Uses: core/, render/, live/, frame/ and platform/ (the shared memory stand-in's controls, to
// look at the magneto block without creating it).
#include <algorithm>
#include <cstring>
#include <set>

#include "frame/simulator.h"
#include "host/core/code_page.h"
#include "host/core/elements.h"
#include "host/core/numbers.h"
#include "host/core/reading.h"
#include "host/live/json.h"
#include "host/live/live_panel.h"
#if !defined(_WIN32)
#include "platform/native/sharedmem_control.h"
#endif
#include "host/render/click_area.h"

namespace host::live {

namespace {

std::string actionOf(const MouseRect& r) {
    if (r.mouseFunction) return "mouse function";
    const char* name = sim::keyEventName(r.keyEvent);
    return "key event " + std::to_string(r.keyEvent) + " (" + hexText(r.keyEvent) + ")" +
           (name ? std::string(": ") + name : "");
}

const char* cursorName(int32_t cursor) {
    for (const sim::CursorName& c : sim::cursorNames)
        if (int32_t(c.cursor) == cursor) return c.name;
    return "";
}

// The variables a gauge's elements read: token -> element numbers that read it.
std::map<uint32_t, std::vector<int>> elementTokens(const Gauge& g) {
    std::map<uint32_t, std::vector<int>> tokens;
    for (const InstalledElement& item : g.elements)
        forEachVariable(item.header, [&](const ModuleVar& v) {
            if (v.token == 0) return;
            std::vector<int>& list = tokens[v.token];
            if (list.empty() || list.back() != item.number) list.push_back(item.number);
        });
    return tokens;
}

// What an element's state in the delta is made from, as bytes: its variables' value slots,
// a needle's shown value, a string's text. Comparing these instead of the JSON made from them
// keeps a still panel's update from building and comparing a JSON object per element.
void elementSignature(const InstalledElement& item, std::string& out) {
    out.clear();
    auto slot = [&out](const ModuleVar* v) {
        if (v) out.append(reinterpret_cast<const char*>(&v->value), sizeof v->value);
    };
    const Reading r = readingOf(item);
    slot(r.value);
    slot(r.y);
    if (r.shown) out.append(reinterpret_cast<const char*>(r.shown), sizeof *r.shown);
    out += r.text;
}

}  // namespace

json LivePanel::describePanel() {
    json modules = json::array();
    std::map<uint32_t, json> readers;
    for (const Entry& e : entries_) {
        const Module& m = *e.module;
        const Gauge& g = m.gauge;
        json rects = json::array();
        for (MouseChild c : childRects(g)) {
            const MouseRect& r = c.rect;
            rects.push_back({{"number", c.number},
                             {"x", r.x},
                             {"y", r.y},
                             {"width", r.width},
                             {"height", r.height},
                             {"cursor", r.cursor},
                             {"cursorName", cursorName(r.cursor)},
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
        modules.push_back({{"name", e.name},
                           {"path", e.path},
                           {"gauge", toUtf8(g.header && g.header->name ? g.header->name : "")},
                           {"defaultSize", g.header ? g.header->defaultSize : 0},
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
        const sim::Variable* info = sim::findVariable(token);
        json v{{"token", token}, {"known", info != nullptr}, {"readers", list}};
        if (info) {
            json scale = json::array();
            for (uint8_t i = 0; i < info->scalePoints; ++i) scale.push_back({info->scale[i].shown, info->scale[i].delivered});
            v.update({{"name", info->name},
                      {"form", info->form == sim::Form::integer ? "integer" : "double"},
                      {"unit", info->unit},
                      {"notation", info->notation == sim::Notation::hexadecimal ? "hexadecimal" : "decimal"},
                      {"low", info->low},
                      {"high", info->high},
                      {"atRest", valueJson(token, info->atRest)},
                      {"scale", scale}});
        } else {
            v.update({{"name", "unknown variable"}, {"form", "double"}, {"unit", ""}, {"notation", "decimal"}});
        }
        variables.push_back(v);
    }
    return {{"rate", rate_},
            {"watch", watch_},
            {"modules", modules},
            {"variables", variables},
            {"panelFile", layout_ ? shownText(layout_->name) : ""},
            {"panelWarnings", panelWarningsJson()},
            {"build", {{"failed", build_.failed}, {"modules", build_.modules}, {"log", build_.log}}},
            {"windows", windowsJson()},
            {"edits", {{"editable", bool(open_->editor)},
                       {"edited", open_->edited()},
                       {"changedLines", open_->changedLines()},
                       {"undo", open_->editor ? open_->editor->undoable() : 0},
                       {"redo", open_->editor ? open_->editor->redoable() : 0},
                       {"diff", shownText(open_->diff())}}}};
}

json LivePanel::panelWarningsJson() {
    json list = json::array();
    if (layout_)
        for (const PanelWarning& w : layout_->warnings) list.push_back(shownText(layout_->at(w.line, w.message)));
    return list;
}

// The magneto block as the overheads see it, or null before one of them has made it.
json LivePanel::magnetoJson() {
    if (!magnetoMapping_) {
        // Only once an overhead has made the block: the host must not be the one creating it.
#if defined(_WIN32)
        magnetoMapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, sim::magnetoBlockName);
#else
        if (platformFileMappingViewCount(sim::magnetoBlockName) < 0) return nullptr;
        magnetoMapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             sizeof(sim::MagnetoBlock), sim::magnetoBlockName);
#endif
        if (!magnetoMapping_) return nullptr;
    }
    // One view, kept: mapping and unmapping it at every update made the still panel's largest
    // cost in the kernel.
    if (!magnetoView_) magnetoView_ = MapViewOfFile(magnetoMapping_, FILE_MAP_READ, 0, 0, sizeof(sim::MagnetoBlock));
    if (!magnetoView_) return nullptr;
    sim::MagnetoBlock block;
    std::memcpy(&block, magnetoView_, sizeof block);
    return {{"engine1Magneto", block.engine1Magneto},
            {"engine2Magneto", block.engine2Magneto},
            {"ignitionCut", block.ignitionCut}};
}

// The variables the gauges read: by their elements' records and by readVariable calls.
std::set<uint32_t> LivePanel::tokensRead() {
    std::set<uint32_t> tokens;
    for (const Entry& e : entries_) {
        for (const InstalledElement& item : e.module->gauge.elements)
            forEachVariable(item.header, [&](const ModuleVar& v) {
                if (v.token) tokens.insert(v.token);
            });
        tokens.insert(e.module->ownTokens.begin(), e.module->ownTokens.end());
    }
    return tokens;
}

// What the page knows of a module besides its elements: its build and whether it runs.
json LivePanel::moduleMeta(const Entry& e) {
    return {{"generation", e.generation}, {"error", e.error}, {"installed", e.module->gauge.root != nullptr}};
}

json LivePanel::sweepsJson() {
    json sweeps = json::array();
    for (const Sweep& s : panel_.sweeps())
        sweeps.push_back({{"token", s.token}, {"from", s.from}, {"to", s.to}, {"seconds", s.period / rate_}});
    return sweeps;
}

bool LivePanel::pausedNow() {
    std::lock_guard<std::mutex> guard(scheduleLock_);
    return paused_;
}

// The events from `first` on, the latest 500 at most, each with its number.
json LivePanel::eventWindow(size_t first) {
    const size_t end = eventsDropped_ + panel_.events.size();
    json events = json::array();
    for (size_t i = std::max({first, eventsDropped_, end > 500 ? end - 500 : size_t(0)}); i < end; ++i)
        events.push_back(eventJson(panel_.events[i - eventsDropped_], i));
    return events;
}

json LivePanel::stateJson(size_t since) {
    json modules = json::array();
    for (const Entry& e : entries_) {
        const Gauge& g = e.module->gauge;
        json elements = json::array();
        for (const InstalledElement& item : g.elements)
            if (item.header->kind != StaticImage) elements.push_back(elementState(item));
        json module = moduleMeta(e);
        module["name"] = e.name;
        module["updates"] = g.updates;
        module["elements"] = elements;
        modules.push_back(module);
    }
    json values = json::object();
    for (uint32_t token : tokensRead()) values[std::to_string(token)] = valueJson(token, panel_.variables.get(token));
    return {{"ticks", ticks_},
            {"updates", panel_.updateCount()},
            {"modules", modules},
            {"values", values},
            {"events", eventWindow(since)},
            {"nextEvent", eventsDropped_ + panel_.events.size()},
            {"magneto", magnetoJson()},
            {"sweeps", sweepsJson()},
            {"paused", pausedNow()}};
}

// What changed since the pages were last told, and the record of what they know now.
json LivePanel::stateDelta() {
    json delta = json::object();
    json values = json::object();
    json modules = json::array();
    for (const Entry& e : entries_) {
        const Gauge& g = e.module->gauge;
        const json meta = moduleMeta(e);
        json changedElements = json::array();
        std::vector<std::string>& known = told_.elements[e.name];
        known.resize(g.elements.size(), std::string(1, '\0'));  // one byte: no element's signature, so told once
        std::string signature;
        for (size_t i = 0; i < g.elements.size(); ++i) {
            if (g.elements[i].header->kind == StaticImage) continue;
            elementSignature(g.elements[i], signature);
            if (signature == known[i]) continue;
            known[i] = signature;
            changedElements.push_back(elementState(g.elements[i]));
        }
        json& toldMeta = told_.modules[e.name];
        if (toldMeta != meta || !changedElements.empty()) {
            json module = meta;
            module["name"] = e.name;
            module["elements"] = changedElements;
            module["updates"] = g.updates;
            modules.push_back(module);
            toldMeta = meta;
        }
    }
    for (uint32_t token : tokensRead()) {
        const double v = panel_.variables.get(token);
        auto known = told_.values.find(token);
        if (known == told_.values.end() || std::memcmp(&known->second, &v, sizeof v) != 0) {
            values[std::to_string(token)] = valueJson(token, v);
            told_.values[token] = v;
        }
    }
    if (!values.empty()) delta["values"] = values;
    if (!modules.empty()) delta["modules"] = modules;
    const size_t end = eventsDropped_ + panel_.events.size();
    if (told_.nextEvent < end) {
        delta["events"] = eventWindow(told_.nextEvent);
        told_.nextEvent = end;
    }
    const json magneto = magnetoJson();
    if (magneto != told_.magneto) delta["magneto"] = told_.magneto = magneto;
    const json sweeps = sweepsJson();
    if (sweeps != told_.sweeps) delta["sweeps"] = told_.sweeps = sweeps;
    const bool paused = pausedNow();
    if (paused != told_.paused) delta["paused"] = told_.paused = paused;
    // A still panel sends nothing; a single step is told even so.
    const bool stepped = std::exchange(stepToReport_, false);
    if (delta.empty() && !stepped) return nullptr;
    delta["type"] = "state";
    delta["ticks"] = ticks_;
    delta["updates"] = panel_.updateCount();
    return delta;
}

// The panel's description changes with a reload, a gauge killed or installed, a failed
// reload, and as modules read variables of their own.
std::string LivePanel::panelSignature() {
    std::string described;
    for (const Entry& e : entries_)
        described += e.name + "/" + std::to_string(e.generation) + "/" + std::to_string(e.module->ownTokens.size()) +
                     "/" + (e.module->gauge.root ? "1" : "0") + "/" + e.error + ";";
    if (build_.failed) described += "build failed:" + build_.log;
    described += "layout " + std::to_string(layoutVersion_) + "/" + std::to_string(open_->changedLines());
    if (open_->editor)
        described += "/" + std::to_string(open_->editor->undoable()) + "/" + std::to_string(open_->editor->redoable());
    return described;
}

}  // namespace host::live
