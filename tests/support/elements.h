// Test bench: a gauge's element records seen by their kind, and its element tree as the panel
// system walks it. Uses the records and the host's typed view of them (header only).
#pragma once

#include <cstdint>

#include "frame/records.h"
#include "host/core/elements.h"

namespace testbench {

// The records by kind, as the panel host sees them: its one view of a record (host/core/elements.h,
// header only) serves the tests too.
using host::forEachVariable;
using host::kindName;
using host::kindOf;

// The element as its own record, or null when it is of another kind.
template <typename Record>
Record* as(ElementHeader* e) {
    return e ? host::elementAs<Record>(e) : nullptr;
}

template <typename Record>
const Record* as(const ElementHeader* e) {
    return as<Record>(const_cast<ElementHeader*>(e));
}

// One element of the tree: its number in the gauge's element table (from 1) and its depth
// (0 for the root).
struct TreeEntry {
    ElementHeader* element;
    int number;
    int depth;
};

// A gauge's elements in the order the panel system walks them: parents before children,
// children in next-list order, which is the order of the gauge's element table. Fixed-size,
// so walking allocates nothing. An element reached twice is listed twice, so a test sees it;
// the walk stops at `capacity` elements or below `maxDepth`, so a looping tree ends too.
class ElementTree {
public:
    static constexpr int capacity = 256;
    static constexpr int maxDepth = 128;  // the overheads chain most of their elements one under another

    void walk(ElementHeader* root);
    void clear() { count_ = 0, cut_ = false; }

    int size() const { return count_; }
    bool cut() const { return cut_; }  // the walk stopped at a bound
    const TreeEntry* begin() const { return entries_; }
    const TreeEntry* end() const { return entries_ + count_; }

    // Element `number` (from 1), or null past the end.
    ElementHeader* element(int number) const {
        return number >= 1 && number <= count_ ? entries_[number - 1].element : nullptr;
    }
    // The number of the element's first place in the tree, or 0.
    int numberOf(const ElementHeader* e) const;
    // The first element of the record's kind showing `imageId`, or null.
    template <typename Record>
    Record* withImage(int32_t imageId) const {
        for (const TreeEntry& t : *this)
            if (Record* r = as<Record>(t.element); r && t.element->imageId == imageId) return r;
        return nullptr;
    }

private:
    void visit(ElementHeader* e, int depth);

    TreeEntry entries_[capacity];
    int count_;
    bool cut_;
};

}  // namespace testbench
