// The one range over a mouse list's child rectangles: from after the parent to the end
// record, numbered as in the list, other record types passed over, and bounded for a list
// without its end record.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/panel.h"

using namespace host;

namespace {
MouseRect rect(int32_t type, int32_t x) { return MouseRect{type, x, 0, 1, 1, 5, 0, 0, 0, nullptr, 0}; }
std::vector<int> walk(std::vector<MouseRect>& list) {
    Gauge g;
    g.mouseList = list.data();
    std::vector<int> seen;
    for (MouseChild c : childRects(g)) seen.push_back(c.number * 1000 + c.rect.x);
    return seen;
}
}  // namespace

TEST(ChildRects, ListOrderNumbersAndBounds) {
    std::vector<MouseRect> list = {rect(ParentRect, 0), rect(ChildRect, 1), rect(7, 2), rect(ChildRect, 3),
                                   rect(EndRect, 0), rect(ChildRect, 9)};
    EXPECT_EQ(walk(list), (std::vector<int>{1001, 3003})) << "children only, numbered by place, none after the end";

    std::vector<MouseRect> empty = {rect(ParentRect, 0), rect(EndRect, 0)};
    EXPECT_TRUE(walk(empty).empty());

    std::vector<MouseRect> endless(ChildRects::maxMouseRects + 10, rect(ChildRect, 1));
    EXPECT_EQ(walk(endless).size(), size_t(ChildRects::maxMouseRects - 1)) << "a list without an end record stops";

    Gauge none;
    EXPECT_EQ(childRectCount(none), 0) << "no registered list";
}
