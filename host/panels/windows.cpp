// Panel windows: opening a panel's modules once, placing its gauges, drawing a window and
// turning window points into gauge clicks.
// Uses: its header and the standard library only.
#include "host/panels/windows.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

std::string at(const PanelLayout& layout, int line) { return layout.name + ":" + std::to_string(line) + ": "; }

// A design rectangle cut to another.
DesignRect cut(const DesignRect& a, const DesignRect& b) {
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (!(right > left && bottom > top)) return {};
    return {left, top, right - left, bottom - top};
}

DesignRect designArea(const PanelWindow& window) { return {0, 0, double(window.width), double(window.height)}; }

}  // namespace

bool openPanelModules(Panel& panel, const PanelLayout& layout, const std::vector<std::string>& moduleDirs,
                      std::string& error) {
    return openPanelModules(
        panel, layout, [&](const std::string& module, std::string& why) { return panel.open(module, moduleDirs, why); },
        [&](Module* m) { panel.unload(m); }, error);
}

bool openPanelModules(Panel& panel, const PanelLayout& layout, const ModuleOpener& open,
                      const std::function<void(Module*)>& unload, std::string& error) {
    std::vector<Module*> opened;
    auto undo = [&] {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) unload(*it);
    };
    for (const PanelWindow& window : layout.windows)
        for (const PanelGaugeLine& line : window.gauges) {
            Module* m = panel.find(line.module);
            if (!m) {
                std::string why;
                m = open(line.module, why);
                if (!m) {
                    undo();
                    error = at(layout, line.line) + why;
                    return false;
                }
                opened.push_back(m);
            }
            const char* name = m->gauge.header ? m->gauge.header->name : nullptr;
            if (!name || line.gauge != name) {
                error = at(layout, line.line) + m->name + " holds the gauge \"" + (name ? name : "") + "\", not \"" +
                        line.gauge + "\"";
                undo();
                return false;
            }
        }
    return true;
}

DesignRect PlacedGauge::placed(const Rect& r) const {
    return {windowX(r.x), windowY(r.y), r.width * scaleX, r.height * scaleY};
}

GaugePlacement PlacedGauge::placement(double scale) const {
    // Picture x = scale * (line x + (g - background x) * scaleX), written as offset + g * factor
    // so that a gauge drawn at its own size on a whole position is exactly its own pixels.
    const double factorX = scale * scaleX, factorY = scale * scaleY;
    return {scale * line->x - background.x * factorX, scale * line->y - background.y * factorY, factorX, factorY};
}

bool placeGauges(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window,
                 std::vector<PlacedGauge>& out, std::string& error) {
    out.clear();
    for (const PanelGaugeLine& line : window.gauges) {
        PlacedGauge g;
        g.line = &line;
        g.module = panel.find(line.module);
        if (!g.module) return error = at(layout, line.line) + "module not loaded: " + line.module, false;
        g.background = renderer.background(*g.module);
        g.area = renderer.area(*g.module);
        if (g.background.empty() || g.area.empty())
            return error = at(layout, line.line) + line.module + "'s gauge is not installed, or shows nothing", false;
        const uint32_t defaultSize = g.module->gauge.header->defaultSize;
        if (!line.width && (defaultSize == 0 || defaultSize > uint32_t(panelLimits::maxDesignSide)))
            return error = at(layout, line.line) + line.module + " has no usable default size (" +
                           std::to_string(defaultSize) + " mm): give the gauge's width",
                   false;
        g.width = line.width ? line.width : double(defaultSize);
        g.scaleX = g.width / g.background.width;
        g.scaleY = line.height ? double(line.height) / g.background.height : g.scaleX;
        g.height = line.height ? double(line.height) : g.width * g.background.height / g.background.width;
        out.push_back(g);
    }
    return true;
}

bool windowPictureSize(const PanelWindow& window, double scale, int& width, int& height, std::string& error) {
    if (!(scale > 0) || !std::isfinite(scale)) return error = "a window's scale is a number above 0", false;
    const double w = std::max(1.0, std::round(window.width * scale)), h = std::max(1.0, std::round(window.height * scale));
    if (w > maxWindowPictureSide || h > maxWindowPictureSide || w * h > double(maxWindowPicturePixels)) {
        error = "window " + std::to_string(window.number) + " at scale " + std::to_string(scale) + " would be " +
                std::to_string(int64_t(w)) + " x " + std::to_string(int64_t(h)) + " pixels; at most " +
                std::to_string(maxWindowPictureSide) + " a side and " + std::to_string(maxWindowPicturePixels) +
                " in all";
        return false;
    }
    width = int(w);
    height = int(h);
    return true;
}

bool renderWindow(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window, double scale,
                  const RenderOptions& options, Image& out, std::string& error) {
    int width = 0, height = 0;
    if (!windowPictureSize(window, scale, width, height, error)) return false;
    std::vector<PlacedGauge> gauges;
    if (!placeGauges(renderer, panel, layout, window, gauges, error)) return false;
    Image picture = makeImage(width, height, windowColour);
    const Rect whole = gaugeArea(picture);
    if (const Bitmap* b = window.background.get())
        drawScaledBitmap(picture, *b, 0, 0,
                         {0, 0, scale * window.width / b->width, scale * window.height / b->height}, whole);
    for (const PlacedGauge& g : gauges) renderer.drawPlaced(picture, *g.module, g.placement(scale), options, whole);
    out = std::move(picture);
    return true;
}

std::vector<WindowGaugeRects> windowGaugeRects(const std::vector<PlacedGauge>& gauges, const PanelWindow& window) {
    std::vector<WindowGaugeRects> out;
    for (size_t i = 0; i < gauges.size(); ++i) {
        const PlacedGauge& g = gauges[i];
        WindowGaugeRects r;
        r.gauge = i;
        r.area = cut(g.placed(g.area), designArea(window));
        for (MouseChild c : childRects(g.module->gauge)) {
            const DesignRect rect = cut(g.placed({c.rect.x, c.rect.y, c.rect.width, c.rect.height}), r.area);
            if (!rect.empty()) r.mouse.push_back({c.number, c.rect.cursor, rect});
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<WindowHit> gaugeAt(const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x,
                                 double y) {
    if (!designArea(window).contains(x, y)) return std::nullopt;
    for (size_t i = gauges.size(); i-- > 0;) {
        const PlacedGauge& g = gauges[i];
        const int gx = floorToInt(g.gaugeX(x)), gy = floorToInt(g.gaugeY(y));
        if (gx != INT32_MIN && gy != INT32_MIN && g.area.contains(gx, gy)) return WindowHit{i, g.module, gx, gy};
    }
    return std::nullopt;
}

int clickWindow(Panel& panel, const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x, double y,
                std::optional<WindowHit>* hit) {
    const std::optional<WindowHit> found = gaugeAt(gauges, window, x, y);
    if (hit) *hit = found;
    return found ? panel.click(*found->module, found->x, found->y) : 0;
}

Rect windowOnScreen(const PanelWindow& window, int screenWidth, int screenHeight, double scale) {
    const int width = int(std::clamp(std::round(window.width * scale), 1.0, double(maxWindowPictureSide)));
    const int height = int(std::clamp(std::round(window.height * scale), 1.0, double(maxWindowPictureSide)));
    const int position = std::clamp(window.position, 0, 8);
    auto along = [](int place, int screen, int size) {
        return place == 0 ? 0 : place == 1 ? (screen - size) / 2 : screen - size;
    };
    return {along(position % 3, screenWidth, width), along(position / 3, screenHeight, height), width, height};
}

}  // namespace host
