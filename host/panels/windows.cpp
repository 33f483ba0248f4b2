// Panel windows: opening a panel's modules once, placing its gauges (or placeholders where
// they cannot run), drawing a window and turning window points into gauge clicks.
// Uses: core/ (module files), render/ (fonts) and panels/.
#include "host/panels/windows.h"

#include <algorithm>
#include <cmath>

#include "host/core/code_page.h"
#include "host/core/module_file.h"
#include "host/core/numbers.h"
#include "host/render/fonts.h"

namespace host {

namespace {

// A design rectangle cut to another.
DesignRect cut(const DesignRect& a, const DesignRect& b) {
    // The overlap of two rectangles; when they only touch or do not meet, the result is the empty
    // default rectangle.
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    if (!(right > left && bottom > top)) return {};
    return {left, top, right - left, bottom - top};
}

// The whole window in design units, with its corner at 0, 0.
DesignRect designArea(const PanelWindow& window) { return {0, 0, double(window.width), double(window.height)}; }

// A placeholder's look: a muted panel with a lighter frame and its line's name.
constexpr Rgb placeholderFill{62, 64, 70};
constexpr Rgb placeholderFrame{120, 124, 132};
constexpr Rgb placeholderText{190, 194, 200};

}  // namespace

// The panel's own folder always comes first, as "." when the layout gives none.
std::vector<std::string> panelModuleDirs(const PanelLayout& layout, const std::vector<std::string>& dirs) {
    std::vector<std::string> out{layout.folder.empty() ? "." : layout.folder};
    out.insert(out.end(), dirs.begin(), dirs.end());
    return out;
}

// Each folder is tried in order with the module extension appended, and the first file found wins;
// an empty module name finds nothing.
std::string findPanelModule(const std::string& module, const std::vector<std::string>& dirs) {
    if (module.empty()) return {};
    for (const std::string& dir : dirs) {
        const std::string file = findInFolder(dir, module + moduleExtension());
        if (!file.empty()) return file;
    }
    return {};
}

// Checked in this order: no module, a module whose gauge header or name is absent, then a line
// naming a different gauge. A line with no gauge name accepts whatever gauge the module holds.
std::string gaugeProblem(const PanelGaugeLine& line, const Module* module) {
    if (!module) return "module not loaded";
    const char* name = module->gauge.header ? module->gauge.header->name : nullptr;
    if (!name) return module->name + " holds no gauge";
    if (!line.gauge.empty() && line.gauge != name)
        return module->name + " holds the gauge \"" + name + "\", not \"" + line.gauge + "\"";
    return {};
}

void openPanelModules(Panel& panel, PanelLayout& layout, const std::vector<std::string>& dirs) {
    // The default opener hands each found file straight to Panel::open with empty further
    // arguments.
    openPanelModules(panel, layout, dirs,
                     [&](const std::string& file, std::string& why) { return panel.open(file, {}, why); });
}

void openPanelModules(Panel& panel, PanelLayout& layout, const std::vector<std::string>& dirs,
                      const ModuleOpener& open) {
    for (const PanelWindow& window : layout.windows)
        for (const PanelGaugeLine& line : window.gauges) {
            const std::string key = line.moduleKey();
            // try_emplace makes one state per module key, so only the first line naming a module
            // searches for it and opens it. Later lines reuse that outcome.
            auto [state, fresh] = layout.modules.try_emplace(key);
            if (fresh) {
                const std::string file = findPanelModule(line.module, dirs);
                // A module the panel already loaded under the same name is reused rather than
                // opened again; only a found but unloaded file reaches the opener, which fills
                // `why` when it fails.
                Module* m = file.empty() ? nullptr : panel.find(moduleName(file));
                if (!m && !file.empty()) m = open(file, state->second.why);
                if (m)
                    state->second.name = m->name;
                else if (file.empty())
                    state->second.why = "no such module";
            }
            // The reason is worked out again for every line, even one sharing an opened module,
            // because each line may name a different gauge within it.
            const std::string why = state->second.name.empty() ? state->second.why
                                                               : gaugeProblem(line, panel.find(state->second.name));
            if (!why.empty())
                layout.warn(line.line, "gauge " + line.label() + ": " + why + "; shown as a placeholder");
        }
}

DesignRect PlacedGauge::placed(const Rect& r) const {
    // The corner goes through windowX and windowY; the size only scales. For instance a 20 by 10
    // gauge rectangle at scaleX 0.5, scaleY 2 is 10 by 20 design units.
    return {windowX(r.x), windowY(r.y), r.width * scaleX, r.height * scaleY};
}

GaugePlacement PlacedGauge::placement(double scale) const {
    // Picture x = scale * (line x + (g - background x) * scaleX), written as offset + g * factor
    // so that a gauge drawn at its own size on a whole position is exactly its own pixels.
    const double factorX = scale * scaleX, factorY = scale * scaleY;
    // Example: scale 2, line x 10, background x 5, scaleX 0.5 gives factor 1 and offset 15, so
    // gauge pixel 5 lands on picture x 20, which is 2 times 10.
    return {scale * line->x - background.x * factorX, scale * line->y - background.y * factorY, factorX, factorY};
}

std::vector<PlacedGauge> placeGauges(Renderer& renderer, Panel& panel, const PanelLayout& layout,
                                     const PanelWindow& window) {
    std::vector<PlacedGauge> out;
    for (const PanelGaugeLine& line : window.gauges) {
        PlacedGauge g;
        g.line = &line;
        // A line whose module key openPanelModules never saw becomes a placeholder rather than
        // being looked up afresh.
        const auto state = layout.modules.find(line.moduleKey());
        if (state == layout.modules.end())
            g.why = "module not opened";
        else if (state->second.name.empty())
            g.why = state->second.why;
        else
            g.why = gaugeProblem(line, panel.find(state->second.name));
        if (g.why.empty()) {
            g.module = panel.find(state->second.name);
            g.background = renderer.background(*g.module);
            g.area = renderer.area(*g.module);
            // Only read here, after a module with a named gauge header has been found; the size
            // check applies only when the line gives no width.
            const uint32_t defaultSize = g.module->gauge.header->defaultSize;
            if (g.background.empty() || g.area.empty())
                g.why = g.module->name + "'s gauge is not installed, or shows nothing";
            else if (!line.width && (defaultSize == 0 || defaultSize > uint32_t(panelLimits::maxDesignSide)))
                g.why = g.module->name + " has no usable default size (" + std::to_string(defaultSize) +
                        " mm): give the gauge's width";
        }
        if (!g.why.empty()) {
            // A placeholder: its design size, one unit a pixel.
            g.module = nullptr;
            // A placeholder with no width takes the default side, and with no height is square;
            // its background and area are its design size cut to whole units.
            g.width = line.width ? line.width : panelDefaults::placeholderSide;
            g.height = line.height ? line.height : g.width;
            g.background = g.area = {0, 0, int(g.width), int(g.height)};
            out.push_back(g);
            continue;
        }
        g.width = line.width ? line.width : double(g.module->gauge.header->defaultSize);
        // Example: a 200 by 100 background on a line of width 100 and no height gives scaleX and
        // scaleY 0.5 and height 50, keeping the aspect.
        g.scaleX = g.width / g.background.width;
        g.scaleY = line.height ? double(line.height) / g.background.height : g.scaleX;
        g.height = line.height ? double(line.height) : g.width * g.background.height / g.background.width;
        out.push_back(g);
    }
    return out;
}

bool windowPictureSize(const PanelWindow& window, double scale, int& width, int& height, std::string& error) {
    // The `!(scale > 0)` form also turns away NaN.
    if (!(scale > 0) || !std::isfinite(scale)) return error = "a window's scale is a number above 0", false;
    // Example: a 1024 by 768 window at scale 2 is 2048 by 1536, about 3.1 million pixels, inside
    // both bounds.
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

Rgb colourOf(const PanelWindow& window) { return window.colour ? *window.colour : windowColour; }

void drawWindowLayer(Renderer& renderer, Image& picture, const PanelWindow& window,
                     const std::vector<PlacedGauge>& gauges, double scale) {
    const Rect whole = gaugeArea(picture);
    // Fills the whole picture even though makeImage already gave it this colour, so the layer also
    // works on a picture reused from elsewhere.
    fillRect(picture, whole, colourOf(window), whole);
    if (const Bitmap* b = window.background.get())
        drawScaledBitmap(picture, *b, 0, 0,
                         {0, 0, scale * window.width / b->width, scale * window.height / b->height}, whole);
    const Font* font = renderer.fonts().forFace("Arial");
    for (const PlacedGauge& g : gauges) {
        // Running gauges are drawn later by the renderer; only placeholders are drawn here.
        if (g.runs()) continue;
        const Rect box{roundToInt(scale * g.line->x), roundToInt(scale * g.line->y),
                       std::max(1, roundToInt(scale * g.width)), std::max(1, roundToInt(scale * g.height))};
        fillRect(picture, box, placeholderFill, whole);
        outlineRect(picture, box, placeholderFrame, whole);
        // Without an Arial font a placeholder still gets its fill and frame, just no name.
        if (!font) continue;
        // The line's name, as large as fits its width, at most 12 design units high.
        const std::string label = g.line->label();
        double height = std::min(12.0 * scale, box.height - 4.0);
        const double width = measureText(*font, label, height).width;
        // Shrinks the text to the inner width. Example: at scale 1 a 50-wide box leaves 44, and a
        // label measuring 88 at height 12 drops to height 6.
        if (width > box.width - 6) height *= (box.width - 6) / width;
        // Text under 5 pixels high is left out rather than drawn illegibly.
        if (height < 5) continue;
        const Rect inside{box.x + 3, box.y + 2, box.width - 6, box.height - 4};
        drawText(picture, *font, label, inside, height, placeholderText, textCentre | textVerticalCentre | textSingleLine,
                 intersect(inside, whole));
    }
}

bool renderWindow(Renderer& renderer, Panel& panel, const PanelLayout& layout, const PanelWindow& window, double scale,
                  const RenderOptions& options, Image& out, std::string& error) {
    int width = 0, height = 0;
    // The size is checked before any placing or drawing, and `out` is only written on success.
    if (!windowPictureSize(window, scale, width, height, error)) return false;
    const std::vector<PlacedGauge> gauges = placeGauges(renderer, panel, layout, window);
    Image picture = makeImage(width, height, colourOf(window));
    drawWindowLayer(renderer, picture, window, gauges, scale);
    const Rect whole = gaugeArea(picture);
    // Drawn in list order, so a later gauge covers an earlier one.
    for (const PlacedGauge& g : gauges)
        if (g.runs()) renderer.drawPlaced(picture, *g.module, g.placement(scale), options, whole);
    out = std::move(picture);
    return true;
}

std::vector<WindowGaugeRects> windowGaugeRects(const std::vector<PlacedGauge>& gauges, const PanelWindow& window) {
    std::vector<WindowGaugeRects> out;
    for (size_t i = 0; i < gauges.size(); ++i) {
        const PlacedGauge& g = gauges[i];
        WindowGaugeRects r;
        r.gauge = i;
        // The shown area is cut to the window; each mouse rectangle below is cut to that area, so
        // a click region never reaches outside either.
        r.area = cut(g.placed(g.area), designArea(window));
        // Placeholders take no clicks, so they carry an area but no mouse rectangles.
        if (!g.runs()) {
            out.push_back(std::move(r));
            continue;
        }
        for (MouseChild c : childRects(g.module->gauge)) {
            const DesignRect rect = cut(g.placed({c.rect.x, c.rect.y, c.rect.width, c.rect.height}), r.area);
            // Rectangles falling wholly outside the shown area are dropped, while kept ones keep
            // their numbers from childRects.
            if (!rect.empty()) r.mouse.push_back({c.number, c.rect.cursor, rect});
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<WindowHit> gaugeAt(const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x,
                                 double y) {
    if (!designArea(window).contains(x, y)) return std::nullopt;
    // Walks backwards, with the unsigned-safe `i-- > 0` form, so the last listed running gauge
    // wins, matching the drawing order.
    for (size_t i = gauges.size(); i-- > 0;) {
        const PlacedGauge& g = gauges[i];
        if (!g.runs()) continue;
        const int gx = floorToInt(g.gaugeX(x)), gy = floorToInt(g.gaugeY(y));
        // A coordinate that floorToInt gives as INT32_MIN is never taken as a hit.
        if (gx != INT32_MIN && gy != INT32_MIN && g.area.contains(gx, gy)) return WindowHit{i, g.module, gx, gy};
    }
    return std::nullopt;
}

int clickWindow(Panel& panel, const std::vector<PlacedGauge>& gauges, const PanelWindow& window, double x, double y,
                std::optional<WindowHit>* hit) {
    const std::optional<WindowHit> found = gaugeAt(gauges, window, x, y);
    // `hit` is written even when nothing is reached, so it becomes empty then.
    if (hit) *hit = found;
    return found ? panel.click(*found->module, found->x, found->y) : 0;
}

void warnOfPlaceholders(Renderer& renderer, Panel& panel, PanelLayout& layout) {
    std::vector<PanelWarning> found;
    for (const PanelWindow& window : layout.windows)
        for (const PlacedGauge& g : placeGauges(renderer, panel, layout, window)) {
            if (g.runs()) continue;
            // A placeholder counts as warned already when a warning on its line ends the way
            // openPanelModules words its messages.
            const bool named = std::any_of(layout.warnings.begin(), layout.warnings.end(), [&](const PanelWarning& w) {
                return w.line == g.line->line && w.message.ends_with("shown as a placeholder");
            });
            if (!named) found.push_back({g.line->line, "gauge " + g.line->label() + ": " + g.why + "; shown as a placeholder"});
        }
    // Warnings are added only after every window is scanned, so the check above sees just those
    // that existed before this call.
    for (PanelWarning& w : found) layout.warn(w.line, std::move(w.message));
}

bool loadPanel(const std::string& path, const std::string& variant, PanelLayout& out, std::string& error,
               const std::string& name, std::string* found, std::string* bytes) {
    std::string file;
    if (!findPanelFile(path, variant, file, error)) return false;
    if (found) *found = file;
    // The caller's name is used only when given and the path named the file itself; otherwise the
    // file actually found is used.
    return readPanelFile(file, out, error, name.empty() || file != path ? file : name, bytes);
}

std::string describeWindows(Renderer& renderer, Panel& panel, const PanelLayout& layout) {
    std::string out;
    for (const PanelWindow& window : layout.windows) {
        // A virtual cockpit window is named by its section rather than its title, and never
        // reported as not opened.
        out += "  window " + std::to_string(window.number) +
               (window.virtualCockpit ? " [" + window.section + "]: " : " \"" + shownText(window.title) + "\": ") +
               std::to_string(window.width) + "x" + std::to_string(window.height) +
               (window.file.empty() ? ", no background"
                                    : ", background " + window.file + (window.background ? "" : " (not read)")) +
               ", " + std::to_string(window.gauges.size()) + (window.gauges.size() == 1 ? " gauge" : " gauges") +
               (window.virtualCockpit ? ", a virtual cockpit's texture" : window.opens ? "" : ", not opened by the simulator") +
               "\n";
        // Placed afresh, so the sizes and reasons are those the panel would draw now.
        for (const PlacedGauge& g : placeGauges(renderer, panel, layout, window))
            out += "    gauge" + twoDigits(g.line->number) + " " +
                   (g.runs() ? g.module->name : shownText(g.line->label())) + " at " + std::to_string(g.line->x) + "," +
                   std::to_string(g.line->y) + " size " + formatDouble(g.width) + "x" + formatDouble(g.height) +
                   (g.line->parameter.empty() ? "" : ", parameter " + shownText(g.line->parameter)) +
                   (g.runs() ? "" : ", placeholder: " + shownText(g.why)) + "\n";
    }
    return out;
}

Rect windowOnScreen(const PanelWindow& window, int screenWidth, int screenHeight, double scale) {
    // Each side is rounded and kept between 1 and the largest picture side.
    auto side = [](double v) { return int(std::clamp(std::round(v), 1.0, double(maxWindowPictureSide))); };
    const auto& size = window.screenSize;
    const int width = side(size ? (*size)[0] * screenWidth : window.width * scale);
    const int height = side(size ? (*size)[1] * screenHeight : window.height * scale);
    if (const auto& at = window.screenPosition)
        return {int(std::lround((*at)[0] * screenWidth)), int(std::lround((*at)[1] * screenHeight)), width, height};
    // Positions outside 0 to 8 are clamped to the nearest end. The column is position % 3 and the
    // row position / 3, so 5 is the right edge, vertically centred.
    const int position = std::clamp(window.position, 0, 8);
    auto along = [](int place, int screen, int size) {
        // Centring goes negative when the window is larger than the screen; otherwise 0 or the far
        // edge. Example: screen 1920, width 800 at place 2 gives x 1120.
        return place == 0 ? 0 : place == 1 ? (screen - size) / 2 : screen - size;
    };
    return {along(position % 3, screenWidth, width), along(position / 3, screenHeight, height), width, height};
}

}  // namespace host
