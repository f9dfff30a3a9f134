/*
 * Describes the Probe component to the document system and holds the journal its hooks write to.
 * The field list pairs JSON names with members, and the macros below it register the two enums and
 * the component type under the names documents use. Hooks of different Probes append to one shared
 * journal, in the order they run.
 */
#include "document_fixtures.h"

#include "platform/document/field_codecs.h"

namespace kavo::test {

// The reference lets callers clear or move out the one shared list.
std::vector<std::string>& ProbeJournal() {
    static std::vector<std::string> lines;
    return lines;
}

void Probe::DescribeFields(platform::FieldList<Probe>& f) {
    f.Field("flag", &Probe::flag)
        .Field("count", &Probe::count)
        .Field("big", &Probe::big)
        .Field("small", &Probe::small)
        .Field("ratio", &Probe::ratio)
        .Field("precise", &Probe::precise)
        .Field("label", &Probe::label)
        .Field("mood", &Probe::mood)
        .Field("access", &Probe::access)
        .Field("v2", &Probe::v2)
        .Field("v3", &Probe::v3)
        .Field("v4", &Probe::v4)
        .Field("cell", &Probe::cell)
        .Field("turn", &Probe::turn)
        .Field("tint", &Probe::tint)
        .Field("area", &Probe::area)
        .Field("names", &Probe::names)
        .Field("samples", &Probe::samples)
        .Field("path", &Probe::path)
        .Field("icon", &Probe::icon)
        .Field("target", &Probe::target)
        .Field("peer", &Probe::peer)
        .Field("anchor", &Probe::anchor)
        .Field("slider", &Probe::slider)
        .Field("links", &Probe::links);
}

void Probe::Awake() {
    // What the document gave it, seen from its first hook: the whole tree must be there already.
    auto p = peer.Get();
    // An empty peer prints "none", as in "quiet:Awake peer=none".
    Note("Awake peer=" + (p ? p->label : std::string("none")));
}

KAVO_ENUM(Mood, Calm, Busy, Angry);
KAVO_FLAGS(Access, None, Read, Write, Both);
KAVO_COMPONENT(Probe, platform::Behaviour);

}  // namespace kavo::test
