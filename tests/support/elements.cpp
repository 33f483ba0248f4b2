// Test bench: the element tree walk. Uses the records only.
#include "elements.h"

namespace testbench {

void ElementTree::walk(ElementHeader* root) {
    clear();
    visit(root, 0);
}

// Each element takes its number before its children are visited, so a parent always numbers lower
// than its children; reaching either bound sets cut_ and drops that element with its subtree.
void ElementTree::visit(ElementHeader* e, int depth) {
    if (!e) return;
    if (count_ >= capacity || depth > maxDepth) {
        cut_ = true;
        return;
    }
    entries_[count_] = {e, count_ + 1, depth};
    ++count_;
    if (e->nextList)
        for (int i = 0; i < capacity && e->nextList[i]; ++i) visit(e->nextList[i], depth + 1);
}

int ElementTree::numberOf(const ElementHeader* e) const {
    for (const TreeEntry& t : *this)
        if (t.element == e) return t.number;
    return 0;
}

}  // namespace testbench
