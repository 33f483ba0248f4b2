// The panel host's typed view of a gauge's element records: the one place that knows the
// element kinds and turns an element header into the record of its kind. Every other part of
// the host asks this view.
// Uses: frame/.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

#include "frame/records.h"

namespace host {

// An element whose kind code is none of the five the panel system knows.
struct UnknownElement {
    ElementHeader* header;
};

using ElementView =
    std::variant<StaticImageElement*, NeedleElement*, StringElement*, IconElement*, MovingImageElement*, UnknownElement>;

// The kind code each element record carries.
template <typename Record>
inline constexpr int32_t kindOf = -1;
template <>
inline constexpr int32_t kindOf<StaticImageElement> = StaticImage;
template <>
inline constexpr int32_t kindOf<NeedleElement> = Needle;
template <>
inline constexpr int32_t kindOf<StringElement> = String;
template <>
inline constexpr int32_t kindOf<IconElement> = Icon;
template <>
inline constexpr int32_t kindOf<MovingImageElement> = MovingImage;

// The record an element header heads, by its kind.
inline ElementView viewOf(ElementHeader* e) {
    switch (e->kind) {
        case StaticImage: return reinterpret_cast<StaticImageElement*>(e);
        case Needle: return reinterpret_cast<NeedleElement*>(e);
        case String: return reinterpret_cast<StringElement*>(e);
        case Icon: return reinterpret_cast<IconElement*>(e);
        case MovingImage: return reinterpret_cast<MovingImageElement*>(e);
        default: return UnknownElement{e};
    }
}

// Calls one of the visitor's overloads with the typed record. Records are read through a
// const view where the caller holds a const header.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <typename... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

template <typename F>
decltype(auto) visitElement(ElementHeader* e, F&& f) {
    return std::visit(std::forward<F>(f), viewOf(e));
}

// The record of one kind, or null when the element is of another kind.
template <typename Record>
Record* elementAs(ElementHeader* e) {
    const ElementView view = viewOf(e);
    Record* const* typed = std::get_if<Record*>(&view);
    return typed ? *typed : nullptr;
}
template <typename Record>
const Record* elementAs(const ElementHeader* e) {
    return elementAs<Record>(const_cast<ElementHeader*>(e));
}

constexpr const char* kindName(int32_t kind) {
    switch (kind) {
        case StaticImage: return "StaticImage";
        case Needle: return "Needle";
        case String: return "String";
        case Icon: return "Icon";
        case MovingImage: return "MovingImage";
        default: return "unknown";
    }
}

// The variable records of an element in record order (a moving image's x then y; a string's
// three): each is passed to f.
template <typename F>
void forEachVariable(ElementHeader* e, F&& f) {
    visitElement(e, Overloaded{
                        [&](NeedleElement* n) { f(n->variable); },
                        [&](IconElement* i) { f(i->variable); },
                        [&](MovingImageElement* m) {
                            f(m->xVariable);
                            f(m->yVariable);
                        },
                        [&](StringElement* s) {
                            f(s->variable1);
                            f(s->variable2);
                            f(s->variable3);
                        },
                        [](auto) {},
                    });
}

// The value an element shows by: a needle's, an icon's, a moving image's horizontal one, a
// string's first variable. None for static images and unknown kinds.
std::optional<double> elementValue(const ElementHeader* e);

// A string element's text: the buffer up to its terminator, never past maxChars + 1 bytes.
std::string_view stringText(const StringElement& s);

}  // namespace host
