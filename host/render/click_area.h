// Everything a click on a gauge may reach: its background and every mouse rectangle, hidden
// ones too, in gauge coordinates.
// Uses: core/.
#pragma once

#include "host/core/panel.h"
#include "host/render/render.h"

namespace host {

Rect clickArea(Renderer& renderer, const Module& m);

}  // namespace host
