// Everything a click on a gauge may reach.
// Uses: its header and the standard library only.
#include "host/render/click_area.h"

namespace host {

Rect clickArea(Renderer& renderer, const Module& m) {
    Rect area = renderer.background(m);
    for (MouseChild c : childRects(m.gauge)) area = unite(area, {c.rect.x, c.rect.y, c.rect.width, c.rect.height});
    return area;
}

}  // namespace host
