// What an element shows.
// Uses: its header and the standard library only.
#include "host/core/reading.h"

namespace host {

// Only a needle sets both record and shown, so every other kind gives 0; shown points at the
// host's NeedleState, so the angle follows where the needle is drawn at the time of the call, not
// its target.
double Reading::angle() const { return record && shown ? needles::screenAngle(*record, *shown) : 0; }

// The returned pointers refer into the module's records and into item, so the reading stays valid
// only while both live; kinds with no matching branch fall to the empty catch-all and keep kind
// none.
Reading readingOf(const InstalledElement& item) {
    Reading r;
    visitElement(item.header, Overloaded{
                                  [&](NeedleElement* n) {
                                      r.kind = Reading::needle;
                                      r.value = &n->variable;
                                      r.shown = &item.needle.shown;
                                      r.record = n;
                                  },
                                  [&](IconElement* i) {
                                      r.kind = Reading::icon;
                                      r.value = &i->variable;
                                  },
                                  [&](MovingImageElement* m) {
                                      r.kind = Reading::movingImage;
                                      r.value = &m->xVariable;
                                      r.y = &m->yVariable;
                                  },
                                  [&](StringElement* s) {
                                      r.kind = Reading::string;
                                      r.value = &s->variable1;
                                      r.text = stringText(*s);
                                  },
                                  [](auto) {},
                              });
    return r;
}

}  // namespace host
