// The live panel with an aircraft's panel: its panel.cfg read, every module its windows name
// added once, each window followed as one picture with its gauges in place (redrawn only where
// a gauge changed), and clicks at window points.
// Uses: core/, panels/ and live/.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "host/core/code_page.h"
#include "host/core/module_file.h"
#include "host/core/numbers.h"
#include "host/panels/panel_edit.h"
#include "host/panels/windows.h"
#include "host/live/live_panel.h"
#include "host/live/json.h"
#include "host/live/wire.h"

namespace host::live {

namespace {

json designJson(const DesignRect& r) { return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}}; }

// A window's picture area for a change in a gauge's area: the picture pixels the changed
// gauge pixels cover, widened by two for the samples a reduced or enlarged gauge takes
// from around each pixel.
Rect windowArea(const Rect& gaugeArea, const GaugePlacement& at, const Rect& window) {
    const Rect placed = placedRect(gaugeArea, at);
    return intersect({placed.x - 2, placed.y - 2, placed.width + 4, placed.height + 4}, window);
}

}  // namespace

int LivePanel::addPanel(const std::string& path, const std::string& variant, std::string& error) {
    auto layout = std::make_shared<PanelLayout>();
    std::string found, bytes;
    if (!loadPanel(path, variant, *layout, error, "", &found, &bytes)) return 2;
    // The modules are opened as every command opens a panel's (each once), each from a
    // private copy as every module the live panel runs. The session is replayed from the same
    // panel file, which opens them again: they are not loaded by name.
    std::lock_guard<std::mutex> guard(lock_);
    auto open = [this](const std::string& file, std::string& why) { return addHeld(file, why); };
    openPanelModules(panel_, *layout, panelModuleDirs(*layout, moduleDirs), open);
    warnOfPlaceholders(renderer_, panel_, *layout);
    std::error_code failed;
    const std::string file = layout->name;
    const std::string absolute = std::filesystem::absolute(file, failed).string();
    initialLoads_.insert(initialLoads_.begin(), "panel " + (failed ? file : absolute));
    // The editor over the same bytes: edits start from the file as it was read.
    PanelEditor editor;
    if (editor.load(bytes, layout->name, error)) {
        open_->file = found;
        open_->editor = std::move(editor);
    }
    error.clear();
    open_->layout = layout;
    layout_ = std::move(layout);
    return 0;
}

// After a step: a panel edit, a revert or a save made a new layout or changed what is unsaved;
// the windows follow it (refreshWindow redraws a window whose placements changed) and the
// pages are told through the panel's signature.
void LivePanel::followEdits() {
    if (open_->layout == layout_) return;
    layout_ = open_->layout;
    ++layoutVersion_;
}

std::vector<std::string> LivePanel::panelWarnings() {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> out;
    for (const json& w : panelWarningsJson()) out.push_back(w.get<std::string>());
    return out;
}

json LivePanel::windowsJson() {
    json windows = json::array();
    if (!layout_) return windows;
    for (const PanelWindow& window : layout_->windows) {
        json w{{"number", window.number},
               {"section", window.section},
               {"title", shownText(window.title)},
               {"ident", shownText(window.ident)},
               {"visible", window.visible},
               {"opens", window.opens},
               {"position", window.position},
               {"width", window.width},
               {"height", window.height}};
        const std::vector<PlacedGauge> gauges = placeGauges(renderer_, panel_, *layout_, window);
        json list = json::array();
        for (const WindowGaugeRects& r : windowGaugeRects(gauges, window)) {
            const PlacedGauge& g = gauges[r.gauge];
            json rects = json::array();
            for (const WindowGaugeRects::Mouse& m : r.mouse)
                rects.push_back({{"number", m.number}, {"cursor", m.cursor}, {"rect", designJson(m.rect)}});
            json gauge{{"number", g.line->number},
                       {"module", g.runs() ? g.module->name : shownText(g.line->module)},
                       {"gauge", shownText(g.line->gauge)},
                       {"line", g.line->line},
                       {"size", {{"width", g.width}, {"height", g.height}}},
                       {"area", designJson(r.area)},
                       {"rects", rects}};
            if (!g.line->parameter.empty()) gauge["parameter"] = shownText(g.line->parameter);
            if (!g.runs()) gauge["placeholder"] = shownText(g.why);
            list.push_back(gauge);
        }
        w["gauges"] = list;
        w["lines"] = json::array();
        for (const PanelGaugeLine& line : window.gauges)
            w["lines"].push_back({{"number", line.number},
                                  {"line", line.line},
                                  {"x", line.x},
                                  {"y", line.y},
                                  {"width", line.width},
                                  {"height", line.height}});
        windows.push_back(w);
    }
    return windows;
}

// A window's picture is the window at its design size (scale 1). A refresh brings each of its
// gauges' own views up to date, and redraws the window only where they changed: the window's
// background there, then every gauge over it, in the order listed. A gauge moved, sized,
// added or removed is redrawn where it stood and where it stands; the views of the gauges
// that stayed where they were are kept, so an edit redraws only what it moved.
std::vector<Rect> LivePanel::refreshWindow(View& v) {
    const PanelWindow* window = layout_ ? layout_->window(v.window) : nullptr;
    if (!window) {
        const bool had = !v.windowPicture.rgba.empty();
        v.windowPicture = {};
        v.gaugeViews.clear();
        v.gaugePlaces.clear();
        v.gaugeCovers.clear();
        return had ? std::vector<Rect>{Rect{}} : std::vector<Rect>{};
    }
    const std::vector<PlacedGauge> gauges = placeGauges(renderer_, panel_, *layout_, *window);
    std::string error;
    int width = 0, height = 0;
    if (!windowPictureSize(*window, 1.0, width, height, error)) return {};
    const Rect whole{0, 0, width, height};
    std::vector<std::string> places;
    std::vector<Rect> covers;
    for (const PlacedGauge& g : gauges) {
        const GaugePlacement at = g.placement(1.0);
        places.push_back((g.runs() ? std::to_string(g.module->gauge.serial) : "-" + g.why) + ":" + formatDouble(at.x) +
                         "," + formatDouble(at.y) + "," + formatDouble(at.scaleX) + "," + formatDouble(at.scaleY));
        covers.push_back(windowArea(g.area, at, whole));
    }
    const bool fresh = v.windowPicture.rgba.empty() || v.windowPicture.width != width || v.windowPicture.height != height;
    std::vector<Rect> dirty;
    if (fresh || places != v.gaugePlaces) {
        std::vector<GaugeView> views;
        std::vector<bool> kept(v.gaugePlaces.size(), false);
        for (size_t i = 0; i < gauges.size(); ++i) {
            size_t j = 0;
            while (j < v.gaugePlaces.size() && (kept[j] || v.gaugePlaces[j] != places[i])) ++j;
            if (j < v.gaugePlaces.size()) {
                kept[j] = true;
                views.push_back(std::move(v.gaugeViews[j]));
            } else {
                views.emplace_back(RenderOptions{false, v.options.outlineMouse});
                dirty.push_back(covers[i]);
            }
        }
        for (size_t j = 0; j < kept.size(); ++j)
            if (!kept[j]) dirty.push_back(v.gaugeCovers[j]);
        v.gaugeViews = std::move(views);
        v.gaugePlaces = std::move(places);
        v.gaugeCovers = std::move(covers);
        v.windowLayer = makeImage(width, height, colourOf(*window));
        drawWindowLayer(renderer_, v.windowLayer, *window, gauges, 1.0);
    }
    for (size_t i = 0; i < gauges.size(); ++i)
        if (gauges[i].runs())
            for (const Rect& r : renderer_.refresh(v.gaugeViews[i], *gauges[i].module)) {
                const Rect a = windowArea(r, gauges[i].placement(1.0), whole);
                if (!a.empty()) dirty.push_back(a);
            }
    if (fresh) {
        if (!renderWindow(renderer_, panel_, *layout_, *window, 1.0, v.options, v.windowPicture, error)) return {};
        return {whole};
    }
    std::erase_if(dirty, [](const Rect& r) { return r.empty(); });
    // Overlapping areas are redrawn once.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < dirty.size() && !merged; ++i)
            for (size_t j = i + 1; j < dirty.size() && !merged; ++j)
                if (!intersect(dirty[i], dirty[j]).empty()) {
                    dirty[i] = unite(dirty[i], dirty[j]);
                    dirty.erase(dirty.begin() + long(j));
                    merged = true;
                }
    }
    for (const Rect& r : dirty) {
        for (int y = r.y; y - r.y < r.height; ++y) {
            const size_t at = (size_t(y) * size_t(width) + size_t(r.x)) * 4;
            std::memcpy(v.windowPicture.rgba.data() + at, v.windowLayer.rgba.data() + at, size_t(r.width) * 4);
        }
        for (const PlacedGauge& g : gauges)
            if (g.runs()) renderer_.drawPlaced(v.windowPicture, *g.module, g.placement(1.0), v.options, r);
    }
    return dirty;
}

Response LivePanel::windowPicture(const Call& r, Lock& lock) {
    if (!layout_) return errorResponse(404, "no aircraft panel is served (panelhost serve --panel PANEL.CFG)");
    const std::string name = r.path.substr(12);
    int64_t number = 0;
    if (!name.ends_with(".png") || !parseWhole(name.substr(0, name.size() - 4), 0, panelLimits::maxWindowId, number))
        return errorResponse(404, "windows are at /api/window/N.png");
    const PanelWindow* window = layout_->window(int(number));
    if (!window) return errorResponse(404, layout_->name + " has no window " + std::to_string(number));
    auto it = r.query.find("mouse");
    RenderOptions options;
    options.outlineMouse = it != r.query.end() && (it->second == "1" || it->second == "true");
    Image image;
    std::string error;
    if (!renderWindow(renderer_, panel_, *layout_, *window, 1.0, options, image, error)) return errorResponse(409, error);
    lock.unlock();
    Response res;
    res.contentType = "image/png";
    res.body = fastPng(image);
    res.headers.push_back({"Cache-Control", "no-cache"});
    return res;
}

size_t LivePanel::moduleCount() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_.size();
}

// {window: N, x: X, y: Y}: a click at a point of window N in its design units.
Response LivePanel::windowClick(const json& j) {
    if (!layout_) return errorResponse(404, "no aircraft panel is served (panelhost serve --panel PANEL.CFG)");
    int64_t number = 0;
    if (!wholeNumber(j["window"], 0, panelLimits::maxWindowId, number))
        return errorResponse(400, "a window is named by its number: {\"window\": N, \"x\": X, \"y\": Y}");
    const PanelWindow* window = layout_->window(int(number));
    if (!window) return errorResponse(404, layout_->name + " has no window " + std::to_string(number));
    double x = 0, y = 0;
    if (!j.contains("x") || !j.contains("y") || !numberOf(j["x"], x) || !numberOf(j["y"], y))
        return errorResponse(400, "a window click's x and y are numbers in the window's design units");
    return stepAnswer({0, {"click", "window", std::to_string(number), formatDouble(x), formatDouble(y)}});
}

}  // namespace host::live
