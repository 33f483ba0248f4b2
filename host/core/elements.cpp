// The typed element view's small helpers.
// Uses: its header and the standard library only.
#include "host/core/elements.h"

namespace host {

std::optional<double> elementValue(const ElementHeader* e) {
    // The const_cast only lets the shared visitor run; each branch reads a value and writes
    // nothing.
    return visitElement(const_cast<ElementHeader*>(e),
                        Overloaded{
                            [](NeedleElement* n) -> std::optional<double> { return n->variable.value; },
                            [](IconElement* i) -> std::optional<double> { return i->variable.value; },
                            [](MovingImageElement* m) -> std::optional<double> { return m->xVariable.value; },
                            [](StringElement* s) -> std::optional<double> { return s->variable1.value; },
                            [](auto) -> std::optional<double> { return std::nullopt; },
                        });
}

std::string_view stringText(const StringElement& s) {
    if (!s.textBuffer) return {};
    size_t n = 0;
    // At most maxChars + 1 bytes are scanned. With maxChars 7, a buffer with no zero among its
    // first eight bytes yields all eight.
    const size_t size = size_t(s.maxChars) + 1;
    while (n < size && s.textBuffer[n]) ++n;
    return {s.textBuffer, n};
}

}  // namespace host
