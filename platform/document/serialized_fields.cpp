/*
 * Maps objects to and from JSON through tables of field codecs, and keeps the process-wide
 * registry of those tables. Registration records how to create a type and how to reach its fields;
 * the first lookup of a class walks its base types and joins their tables into one cached
 * description. Reading enters a path scope per key, lets the field's codec store the value and
 * runs the after-load hooks last, so an error can name its exact place. Writing and copying walk
 * the same field lists. One recursive mutex guards the registry's maps.
 */
#include "platform/document/serialized_fields.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>
#include <typeindex>

#include "platform/core/format.h"
#include "platform/core/json_text.h"
#include "platform/core/numbers.h"
#include "platform/document/field_codecs.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/transform.h"

namespace kavo::platform {

// The base class is built first, so the message is put together before the strings are moved into
// the members. An empty path means the whole document: the message shows it as "/", while m_path
// stays empty.
DocumentError::DocumentError(std::string document, std::string path, std::string reason)
    : FormatError(document + ": " + (path.empty() ? "/" : path) + ": " + reason),
      m_document(std::move(document)),
      m_path(std::move(path)),
      m_reason(std::move(reason)) {}

// ---- FieldTable ----

FieldTable::FieldTable(const TypeInfo& type, AfterLoadHooks afterLoad, AfterInstantiateHooks afterInstantiate)
    : m_afterLoad(std::move(afterLoad)), m_afterInstantiate(std::move(afterInstantiate)) {
    // A property whose codec is not a FieldCodec is skipped without an error. The table keeps
    // pointers to the property and its codec, so both must outlive it.
    for (const PropertyInfo* p : MemberTable::DeclaredProperties(type))
        if (auto* codec = dynamic_cast<const FieldCodec*>(p->Codec())) m_fields.push_back({p, codec});
}

const SerializedField* FieldTable::Find(std::string_view name) const {
    for (const SerializedField& f : m_fields)
        if (f.Name() == name) return &f;
    return nullptr;
}

void FieldTable::RunAfterLoad(void* object) const {
    for (const auto& hook : m_afterLoad)
        hook(object);
}

void FieldTable::RunAfterInstantiate(void* object) const {
    for (const auto& hook : m_afterInstantiate)
        hook(object);
}

// ---- DocumentReader ----

DocumentReader::DocumentReader(std::string documentName) : m_document(std::move(documentName)) {}

// Builds a JSON pointer from the scopes entered so far: key "a/b" and then index 2 give "/a~1b/2".
// With no scope entered the result is empty.
std::string DocumentReader::Path() const {
    std::string out;
    for (const Segment& s : m_path) {
        out += '/';
        if (s.isIndex) {
            out += std::to_string(s.index);
            continue;
        }
        for (char c : s.key) {  // JSON pointer escapes
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
    }
    return out;
}

// Does not return. The readers count on this: after a failed check they go on without a return of
// their own. The path is taken here, while the caller's scopes are still open.
void DocumentReader::Fail(std::string_view reason) const {
    throw DocumentError(m_document, Path(), std::string(reason));
}

void DocumentReader::DefineId(int64_t id, std::shared_ptr<EngineObject> target) {
    // emplace leaves the first owner of an id in place, so a second use is noticed here and ends
    // the read.
    if (!m_ids.emplace(id, std::move(target)).second) Fail(Format("the local id {0} is used twice", id));
}

std::shared_ptr<EngineObject> DocumentReader::ResolveReference(const Json& value,
                                                               std::string_view expectedName,
                                                               bool (*accepts)(const EngineObject*)) {
    // Ids are looked up at once, so each object has to be given its id with DefineId before a
    // reference to it is resolved.
    if (value.is_null()) return nullptr;
    // This is the shape DocumentWriter::Reference gives a target that has no id in the document.
    // It is tested before the general shape check so that it gets its own message.
    if (value.is_object() && value.contains("outside"))
        Fail("a reference outside the document cannot be loaded");
    if (!value.is_object() || value.size() != 1 || !value.contains("ref") ||
        !value["ref"].is_number_integer())
        Fail(Format("expected a reference to a {0}: {{\"ref\": localId}} or null", expectedName));
    const int64_t id = value["ref"].get<int64_t>();
    auto it = m_ids.find(id);
    if (it == m_ids.end()) {
        auto scope = Enter("ref");
        Fail(Format("no object or component has the local id {0}", id));
    }
    std::shared_ptr<EngineObject> target = it->second;
    if (accepts(target.get())) return target;
    // The writer names a transform by its object's id, so an id that leads to a scene object may
    // be meant for its transform. The object itself is tried first: a field that accepts both gets
    // the object.
    if (auto* object = dynamic_cast<SceneObject*>(target.get())) {
        Transform& t = object->GetTransform();
        if (accepts(&t)) return std::static_pointer_cast<EngineObject>(t.shared_from_this());
    }
    auto scope = Enter("ref");
    Fail(Format("expected a reference to a {0}, but the local id {1} is a {2}", expectedName, id,
                target->GetType().Name()));
}

// ---- DocumentWriter ----

int64_t DocumentWriter::IdOf(const EngineObject& target) const {
    // 0 stands for "no id", and Reference tests for it, so an object stored under id 0 would be
    // written as one outside the document.
    auto it = m_ids.find(&target);
    return it == m_ids.end() ? 0 : it->second;
}

namespace {
// Walks up to the root and puts each parent's name in front: a hand under an arm under a body
// gives "body/arm/hand".
std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const SceneObject* p = o.Parent(); p; p = p->Parent())
        path = p->Name() + "/" + path;
    return path;
}
}  // namespace

Json DocumentWriter::Reference(const EngineObject* target) const {
    // A destroyed target is written like a missing one, as null.
    if (!target || !target->IsAlive()) return nullptr;
    // A transform is named by its object.
    if (auto* t = dynamic_cast<const Transform*>(target); t && t->GetSceneObject())
        target = t->GetSceneObject();
    if (const int64_t id = IdOf(*target)) return Json{{"ref", id}};
    Json out = Json::object();
    if (auto* o = dynamic_cast<const SceneObject*>(target)) {
        out["outside"] = PathOf(*o);
    } else if (auto* c = dynamic_cast<const Component*>(target)) {
        out["outside"] = c->GetSceneObject() ? PathOf(*c->GetSceneObject()) : c->Name();
        out["component"] = c->GetType().Name();
    } else {
        out["outside"] = target->Name();
    }
    return out;
}

// ---- CloneMap ----

RefObject* CloneMap::Find(const EngineObject* original) const {
    // The pairs are sorted at the first lookup, and later ones only do the binary search. This
    // changes state inside a const method, so that first lookup must not run on two threads at
    // once.
    if (!m_sorted) {
        std::sort(m_pairs.begin(), m_pairs.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        m_sorted = true;
    }
    auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), original,
                               [](const auto& pair, const EngineObject* key) { return pair.first < key; });
    return it != m_pairs.end() && it->first == original ? it->second : nullptr;
}

// ---- value codecs ----

namespace detail {

namespace {
const char* JsonKindName(const Json& in) {
    switch (in.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a text";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "a value";
    }
}

[[noreturn]] void Expected(std::string_view what, const Json& in, DocumentReader& r) {
    r.Fail(Format("expected {0}, not {1}", what, JsonKindName(in)));
}
}  // namespace

void ReadBool(const Json& in, bool& out, DocumentReader& r) {
    if (!in.is_boolean()) Expected("true or false", in, r);
    out = in.get<bool>();
}

// Takes an integer within min..max. For -128..127, the value 200 is stored unsigned and fails the
// first bound check, while -5 takes the signed path below.
int64_t ReadSigned(const Json& in, int64_t min, int64_t max, DocumentReader& r) {
    const auto range = [&] { return Format("an integer in {0}..{1}", min, max); };
    if (in.is_number_unsigned()) {
        const uint64_t v = in.get<uint64_t>();
        // Compared as unsigned, since a value above the int64_t maximum would turn negative if
        // converted first. Only the upper bound is tested, which is enough while min is not above
        // zero and max is not negative.
        if (v > static_cast<uint64_t>(max)) r.Fail(Format("{0} is out of range: expected {1}", v, range()));
        return static_cast<int64_t>(v);
    }
    if (!in.is_number_integer()) Expected(range(), in, r);
    const int64_t v = in.get<int64_t>();
    if (v < min || v > max) r.Fail(Format("{0} is out of range: expected {1}", v, range()));
    return v;
}

uint64_t ReadUnsigned(const Json& in, uint64_t max, DocumentReader& r) {
    const auto range = [&] { return Format("an integer in 0..{0}", max); };
    // The library calls unsigned values integers too, so both tests are needed to single out the
    // signed ones. Text without a minus sign parses as unsigned, so "-1" ends here with the range
    // message instead of the wrong-kind one.
    if (in.is_number_integer() && !in.is_number_unsigned()) {
        r.Fail(Format("{0} is out of range: expected {1}", in.get<int64_t>(), range()));
    }
    if (!in.is_number_unsigned()) Expected(range(), in, r);
    const uint64_t v = in.get<uint64_t>();
    if (v > max) r.Fail(Format("{0} is out of range: expected {1}", v, range()));
    return v;
}

double ReadNumber(const Json& in, bool single, DocumentReader& r) {
    // JSON has no literals for these three values, so they travel as words, the same ones
    // NonFinite writes. Other texts fall through to the error below.
    if (in.is_string()) {
        const auto& text = in.get_ref<const std::string&>();
        if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
        if (text == "Infinity") return std::numeric_limits<double>::infinity();
        if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    if (!in.is_number()) Expected("a number", in, r);
    const double v = in.get<double>();
    // Refuses 1e39 for a float field, where narrowing would leave the float's range; the same
    // number is accepted for a double.
    if (single && std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
        r.Fail(Format("{0} is out of the range of a Single", ToInvariantText(v)));
    return v;
}

void ReadText(const Json& in, std::string& out, DocumentReader& r) {
    if (!in.is_string()) Expected("a text", in, r);
    out = in.get<std::string>();
}

// Accepts a number or a text and returns the value's bits. Whether a number fits is judged by the
// width and signedness the caller passes.
int64_t ReadEnumBits(const Json& in, const TypeInfo& type, bool isUnsigned, int bytes, DocumentReader& r) {
    if (in.is_number_integer()) {
        // A number stands for itself, as in the engine's own storage of enumerations.
        int64_t bits = 0;
        // The number is turned back into text so that one parser does the width and sign checks
        // for both forms.
        const std::string number = DumpJson(in);
        if (!::kavo::detail::ParseEnumNumber(number, bits, isUnsigned, bytes))
            r.Fail(Format("{0} is out of the range of {1}", number, type.Name()));
        return bits;
    }
    if (!in.is_string()) Expected(Format("a member name of {0}", type.Name()), in, r);
    const auto& text = in.get_ref<const std::string&>();
    int64_t bits = 0;
    // Without a table of member names the text itself has to be a number, which is the form
    // WriteEnum gives such a type.
    const bool ok = type.Enum() ? type.Enum()->TryParse(text, bits)
                                : ::kavo::detail::ParseEnumNumber(text, bits, isUnsigned, bytes);
    if (!ok) r.Fail(Format("\"{0}\" is not a member of {1}", text, type.Name()));
    return bits;
}

void ReadAsset(const Json& in, AssetRef& out, DocumentReader& r) {
    if (in.is_null()) {
        out = AssetRef{};
        return;
    }
    if (!in.is_object()) Expected("an asset reference {\"package\": .., \"location\": ..} or null", in, r);
    // Filled aside and moved out at the end, so a failed read leaves the caller's reference as it
    // was. A key that is absent keeps its default.
    AssetRef value;
    for (const auto& [key, item] : in.items()) {
        auto scope = r.Enter(key);
        if (key == "package")
            ReadText(item, value.package, r);
        else if (key == "location")
            ReadText(item, value.location, r);
        else
            r.Fail("unknown key of an asset reference");
    }
    out = std::move(value);
}

void ExpectArray(const Json& in, size_t count, std::string_view what, DocumentReader& r) {
    if (!in.is_array() || in.size() != count) r.Fail(Format("expected an array of {0} {1}", count, what));
}

// Goes by the document's keys, not the table's: a field the document leaves out keeps the value
// the object already has, and an unknown key is an error. When a later key fails, the fields
// before it have already been changed.
void ReadRecord(const Json& in, void* object, const FieldTable& table, DocumentReader& r) {
    if (!in.is_object()) Expected("an object of fields", in, r);
    for (const auto& [key, item] : in.items()) {
        auto scope = r.Enter(key);
        const SerializedField* field = table.Find(key);
        if (!field) r.Fail("no field of that name");
        field->codec->Read(item, object, r);
    }
    // The hooks run after the last key, so they see the whole record whatever order its keys came
    // in.
    table.RunAfterLoad(object);
}

void WriteRecord(Json& out, const void* object, const FieldTable& table, DocumentWriter& w) {
    Json made = Json::object();
    // Indexing by the name adds a null member, which the codec then fills in place.
    for (const SerializedField& field : table.Fields())
        field.codec->Write(object, made[field.Name()], w);
    out = std::move(made);
}

bool JsonIsNull(const Json& in) { return in.is_null(); }
bool JsonIsArray(const Json& in) { return in.is_array(); }
size_t JsonSize(const Json& in) { return in.size(); }
// The index is not checked, so the caller has to keep it below JsonSize.
const Json& JsonElement(const Json& in, size_t index) { return in[index]; }

void WriteNull(Json& out) { out = nullptr; }
void WriteBool(Json& out, bool value) { out = value; }
void WriteSigned(Json& out, int64_t value) { out = value; }
void WriteUnsigned(Json& out, uint64_t value) { out = value; }
void WriteText(Json& out, const std::string& value) { out = value; }

void WriteArray(Json& out) { out = Json::array(); }
// Returns the new null element for the caller to fill. Fill it before appending again: growth of
// the array can move its elements and leave the reference dangling.
Json& AppendElement(Json& array) { return array.emplace_back(); }

namespace {
Json NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value > 0 ? "Infinity" : "-Infinity";
}
}  // namespace

void WriteNumber(Json& out, double value) {
    if (!std::isfinite(value)) {
        out = NonFinite(value);
    } else {
        out = value;
    }
}

void WriteNumber(Json& out, float value) {
    if (!std::isfinite(value)) {
        out = NonFinite(value);
    } else {
        // A plain widening of 0.1f would print as 0.10000000149011612, so the float goes through
        // ShortestDouble first.
        out = ShortestDouble(value);
    }
}

void WriteEnum(Json& out, const TypeInfo& type, int64_t bits) {
    if (const EnumTable* table = type.Enum()) {
        out = table->NameOf(bits);
    } else {
        // Written as a text such as "5", not as a JSON number, so ReadEnumBits takes it back
        // through its text branch.
        out = std::to_string(bits);
    }
}

void WriteAsset(Json& out, const AssetRef& value) {
    if (value.IsEmpty()) {
        out = nullptr;
    } else {
        out = Json{{"package", value.package}, {"location", value.location}};
    }
}

void WriteReference(Json& out, const EngineObject* target, const DocumentWriter& w) { out = w.Reference(target); }

// Null clears the value, so a missing text and an empty one stay distinct.
void ReadOptionalText(const Json& in, std::optional<std::string>& out, DocumentReader& r) {
    if (in.is_null()) {
        out.reset();
        return;
    }
    if (!in.is_string()) Expected("a text or null", in, r);
    out = in.get<std::string>();
}

std::shared_ptr<assets::Asset> ReadAssetObject(const Json& in, assets::AssetType type, DocumentReader& r) {
    AssetRef ref;
    ReadAsset(in, ref, r);
    // An empty reference is a valid "no asset" and gives null, while one that names an asset which
    // cannot be resolved is an error.
    if (ref.IsEmpty()) return nullptr;
    std::shared_ptr<assets::Asset> asset = ResolveAsset(ref, type);
    if (!asset)
        r.Fail(Format("no {0} \"{1}\" in {2}", type.name, ref.location,
                      ref.package.empty() ? std::string("the default package")
                                          : "the package \"" + ref.package + "\""));
    return asset;
}

void WriteAssetObject(Json& out, const assets::Asset* asset) {
    if (!asset || !asset->IsAlive()) {
        out = nullptr;
    } else if (asset->Location().empty()) {
        // An asset made at run time has no package reference; its dump cannot be loaded back.
        out = Json{{"runtime", asset->Name()}};
    } else {
        out = Json{{"package", asset->Package()}, {"location", asset->Location()}};
    }
}

// A null result means that the value itself is null, because each failed check throws. A class
// that is returned is registered, assignable to `base` and not abstract.
const RecordClass* ReadRecordType(const Json& in, const TypeInfo& base, DocumentReader& r) {
    if (in.is_null()) return nullptr;
    if (!in.is_object()) Expected("a typed value {\"type\": .., \"fields\": {..}} or null", in, r);
    for (const auto& [key, item] : in.items())
        if (key != "type" && key != "fields") {
            auto scope = r.Enter(key);
            r.Fail("unknown key of a typed value");
        }
    if (!in.contains("type")) r.Fail("a typed value needs its \"type\"");
    // The scope stays open to the end, so an unknown, unfitting or abstract type is reported at
    // the "type" key.
    auto scope = r.Enter("type");
    const Json& name = in["type"];
    if (!name.is_string()) Expected("a type name", name, r);
    const std::string text = name.get<std::string>();
    const RecordClass* cls = FindRecordClass(text);
    if (!cls) r.Fail(Format("no registered type {0}", text));
    if (!base.IsAssignableFrom(cls->Type())) r.Fail(Format("{0} is not a {1}", text, base.Name()));
    if (cls->Type().IsAbstract()) r.Fail(Format("{0} is abstract", text));
    return cls;
}

void ReadPolymorphicFields(const Json& in, RefObject& object, const RecordClass& cls, DocumentReader& r) {
    // "fields" may be left out: the object then keeps what its constructor set, and the hooks
    // still run.
    if (in.contains("fields")) {
        auto scope = r.Enter("fields");
        const Json& fields = in["fields"];
        if (!fields.is_object()) Expected("an object of fields", fields, r);
        for (const auto& [key, item] : fields.items()) {
            auto fieldScope = r.Enter(key);
            const RecordClass::FieldEntry* field = cls.FindField(key);
            if (!field) r.Fail(Format("{0} has no serialised field of that name", cls.Type().Name()));
            // `self` turns the object into a pointer to the part that declared the field. With
            // several bases that part can lie at another address than the object, so the codec
            // must not be given `&object` itself.
            field->codec->Read(item, field->self(&object), r);
        }
    }
    cls.RunAfterLoad(object);
}

namespace {
// Used by writing and copying, which go by the object's own type. A missing registration is a
// mistake in the program and not in a document, hence the different exception.
const RecordClass& RequireRecordClass(const RefObject& object) {
    const RecordClass* cls = FindRecordClass(object.GetType());
    if (!cls)
        throw InvalidOperationError(
            Format("The type {0} is not registered with KAVO_RECORD_TYPE", object.GetType().Name()));
    return *cls;
}
}  // namespace

void WritePolymorphic(Json& out, const RefObject* object, DocumentWriter& w) {
    if (!object) {
        out = nullptr;
        return;
    }
    const RecordClass& cls = RequireRecordClass(*object);
    Json made = Json::object();
    made["type"] = cls.Type().Name();
    // A reference into `made`: adding another key there could move it, so the type is stored first
    // and nothing is added while the fields are written.
    Json& fields = made["fields"] = Json::object();
    // Base fields come first. If a derived class declares a name again, both entries write to the
    // same key and the derived one, written later, stays.
    for (const auto& field : cls.Fields())
        field.codec->Write(field.self(const_cast<RefObject*>(object)), fields[field.Name()], w);
    out = std::move(made);
}

// Makes a new object of the same type and copies it field by field. The codecs get the map so that
// they can look up the copies of referenced objects. After-load hooks do not run here.
std::shared_ptr<RefObject> CopyPolymorphic(const RefObject& from, const CloneMap& map) {
    const RecordClass& cls = RequireRecordClass(from);
    std::shared_ptr<RefObject> to = cls.Create();
    for (const auto& field : cls.Fields())
        field.codec->Copy(field.self(const_cast<RefObject*>(&from)), field.self(to.get()), map);
    return to;
}

// Checks the whole array before a pair is used, so callers can then take elements 0 and 1 of each.
// For [[1, "a"], [2]] the error is placed at index 1.
void ExpectPairs(const Json& in, DocumentReader& r) {
    if (!in.is_array()) Expected("an array of [key, value] pairs", in, r);
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].is_array() || in[i].size() != 2) {
            auto scope = r.Enter(i);
            Expected("a [key, value] pair", in[i], r);
        }
}

void FailDuplicateKey(const Json& key, DocumentReader& r) {
    r.Fail(Format("the key {0} is given twice", DumpJson(key)));
}

}  // namespace detail

// ---- component classes ----

struct ComponentClassAccess {
    static ComponentClass* New(const TypeInfo& type) {
        auto* c = new ComponentClass();
        c->m_type = &type;
        return c;
    }
    static ComponentClass& Mutable(const ComponentClass& c) { return const_cast<ComponentClass&>(c); }
    static void Set(ComponentClass& c, std::shared_ptr<Component> (*create)(), uint32_t hooks) {
        c.m_create = create;
        c.m_hooks = hooks;
    }
    // Each entry keeps the `self` of the class that declared it, so an inherited field is reached
    // through its own base part. A table without hooks is left out of the hook lists.
    static void AddTable(ComponentClass& c, const FieldTable& table, void* (*self)(Component*)) {
        for (const SerializedField& field : table.Fields())
            c.m_fields.push_back({field.property, field.codec, self});
        if (table.HasAfterLoad()) c.m_afterLoad.emplace_back(&table, self);
        if (table.HasAfterInstantiate()) c.m_afterInstantiate.emplace_back(&table, self);
    }
};

struct RecordClassAccess {
    static RecordClass* New(const TypeInfo& type, std::shared_ptr<RefObject> (*create)()) {
        auto* c = new RecordClass();
        c->m_type = &type;
        c->m_create = create;
        return c;
    }
    // The same joining for records, which carry after-load hooks but none for instantiation.
    static void AddTable(RecordClass& c, const FieldTable& table, void* (*self)(RefObject*)) {
        for (const SerializedField& field : table.Fields())
            c.m_fields.push_back({field.property, field.codec, self});
        if (table.HasAfterLoad()) c.m_afterLoad.emplace_back(&table, self);
    }
};

namespace {

// What one component type registered for itself. BuildClass combines it with the entries of its
// base types.
struct Declared {
    std::shared_ptr<Component> (*create)() = nullptr;
    uint32_t hooks = kAllHooks;
    const FieldTable* fields = nullptr;
    void* (*self)(Component*) = nullptr;
};

// Classes are built on first use from the declarations, and never freed (their addresses are cached).
// Recursive: describing a record may read another record's table.
struct DeclaredRecord {
    std::shared_ptr<RefObject> (*create)() = nullptr;
    void* (*self)(RefObject*) = nullptr;
    void (*describe)(AfterLoadHooks&) = nullptr;
};

// The maps go by the address of the TypeInfo. A class, once built, is not rebuilt, so a type and
// its bases have to be registered before the first lookup that involves them.
struct Registry {
    std::recursive_mutex mutex;
    std::unordered_map<const TypeInfo*, DeclaredRecord> records;
    std::unordered_map<const TypeInfo*, const RecordClass*> recordClasses;
    std::unordered_map<const TypeInfo*, Declared> declared;
    std::unordered_map<const TypeInfo*, const FieldTable*> tables;  // of components and records
    std::unordered_map<const TypeInfo*, const ComponentClass*> classes;
    std::unordered_map<std::type_index, const ComponentClass*> byCppType;
};

Registry& GetRegistry() {
    // Created on first use, so static registrations can run in whatever order the files are
    // initialised, and not destroyed, so code that runs at exit can still look classes up.
    static Registry* registry = new Registry();
    return *registry;
}

bool IsComponentType(const TypeInfo& type) {
    return TypeOf<Component>().IsAssignableFrom(type);
}

// `known`: the caller knows the type is a component (a live one whose class may not be registered).
const ComponentClass* BuildClass(Registry& r, const TypeInfo& type, bool known) {
    // The caller holds the registry's mutex. Null comes back only for a type that is not a
    // component, and that answer is not cached.
    if (auto it = r.classes.find(&type); it != r.classes.end()) return it->second;
    if (!known && !IsComponentType(type)) return nullptr;
    ComponentClass* c = ComponentClassAccess::New(type);
    // A component type without a declaration still gets a class: it has no create function of its
    // own but carries the fields of its declared bases.
    if (auto it = r.declared.find(&type); it != r.declared.end())
        ComponentClassAccess::Set(*c, it->second.create, it->second.hooks);
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = &type; t; t = t->BaseType())
        chain.push_back(t);
    // The chain runs from derived to base and is walked backwards. For C derived from B derived
    // from A, the fields and hooks are added as A, B, C.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto d = r.declared.find(*it);
        if (d != r.declared.end() && d->second.fields)
            ComponentClassAccess::AddTable(*c, *d->second.fields, d->second.self);
    }
    r.classes.emplace(&type, c);
    return c;
}

}  // namespace

namespace {

// The table a record type declares itself, described on first use; null when it declares none.
const FieldTable* RecordTableOf(Registry& r, const TypeInfo& type, const DeclaredRecord& d) {
    if (auto it = r.tables.find(&type); it != r.tables.end()) return it->second;
    if (!d.describe) return nullptr;
    AfterLoadHooks afterLoad;
    // Runs before the table is built because it fills the hooks that move into it. It may come
    // back into the registry and add other tables, so the map is searched anew by emplace
    // afterwards.
    d.describe(afterLoad);
    const FieldTable* table = new FieldTable(type, std::move(afterLoad));
    r.tables.emplace(&type, table);
    return table;
}

const RecordClass* BuildRecordClass(Registry& r, const TypeInfo& type) {
    if (auto it = r.recordClasses.find(&type); it != r.recordClasses.end()) return it->second;
    auto declared = r.records.find(&type);
    // Unlike a component type, a record type has to be registered itself.
    if (declared == r.records.end()) return nullptr;
    RecordClass* c = RecordClassAccess::New(type, declared->second.create);
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = &type; t; t = t->BaseType())
        chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        auto d = r.records.find(*it);
        // An unregistered type in the middle of the chain is passed over, and the bases above it
        // still add their fields.
        if (d == r.records.end()) continue;
        if (const FieldTable* table = RecordTableOf(r, **it, d->second))
            RecordClassAccess::AddTable(*c, *table, d->second.self);
    }
    r.recordClasses.emplace(&type, c);
    return c;
}

}  // namespace

namespace detail {
void RegisterRecordClass(const TypeInfo& type, std::shared_ptr<RefObject> (*create)(),
                         void* (*self)(RefObject*), void (*describe)(AfterLoadHooks&)) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    // `describe` is only stored here. The fields are described when the class or its table is
    // first asked for.
    r.records[&type] = DeclaredRecord{create, self, describe};
}
}  // namespace detail

std::shared_ptr<RefObject> RecordClass::Create() const {
    // A type can be registered without a create function. Lookups and fields then still work, and
    // only making an instance fails.
    if (!m_create)
        throw InvalidOperationError(
            Format("The type {0} cannot be created: it needs a public default constructor", m_type->Name()));
    return m_create();
}

const RecordClass::FieldEntry* RecordClass::FindField(std::string_view name) const {
    // Searched from the back, where the most derived fields are: if A and its subclass B both
    // declare "speed", the entry of B is found.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if (it->Name() == name) return &*it;
    return nullptr;
}

// Base tables come first, so a derived class's hooks run after those of its bases.
void RecordClass::RunAfterLoad(RefObject& object) const {
    for (const auto& [table, self] : m_afterLoad)
        table->RunAfterLoad(self(&object));
}

const RecordClass* FindRecordClass(const TypeInfo& type) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    return BuildRecordClass(r, type);
}

const RecordClass* FindRecordClass(std::string_view name) {
    const TypeInfo* type = FindTypeBySimpleName(name);
    const RecordClass* c = type ? FindRecordClass(*type) : nullptr;
    // The name is tried as a full one when the simple name finds nothing, and also when it finds a
    // type that is not a registered record.
    if (!c && (type = FindType(name))) c = FindRecordClass(*type);
    return c;
}

namespace detail {
void RegisterComponentClass(const TypeInfo& type, std::shared_ptr<Component> (*create)(), uint32_t hooks,
                            AfterLoadHooks afterLoad, AfterInstantiateHooks afterInstantiate,
                            void* (*self)(Component*)) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    // Lives as long as the process.
    auto* table = new FieldTable(type, std::move(afterLoad), std::move(afterInstantiate));
    Declared& d = r.declared[&type];
    d.create = create;
    d.hooks = hooks;
    d.fields = table;
    d.self = self;
    // Also entered here so that DeclaredFields finds component tables and record tables in one
    // map.
    r.tables[&type] = table;
}

const FieldTable& RecordFields(const TypeInfo& type, void (*describe)(AfterLoadHooks& afterLoad)) {
    Registry& r = GetRegistry();
    // Held while `describe` runs. That call can ask for another record's table on the same thread,
    // which a plain mutex would not allow. The returned reference stays valid because tables are
    // not freed.
    std::lock_guard lock(r.mutex);
    if (auto it = r.tables.find(&type); it != r.tables.end()) return *it->second;
    AfterLoadHooks afterLoad;
    describe(afterLoad);
    const FieldTable* table = new FieldTable(type, std::move(afterLoad));
    r.tables.emplace(&type, table);
    return *table;
}
}  // namespace detail

std::shared_ptr<Component> ComponentClass::Create() const {
    std::shared_ptr<Component> c;
    // The registered function goes first, then the type's own way of creating instances. If that
    // gives something that is not a component, the cast yields null and ends in the same error.
    if (m_create) {
        c = m_create();
    } else if (m_type->CanCreate()) {
        c = std::dynamic_pointer_cast<Component>(m_type->CreateInstance());
    }
    if (!c)
        throw InvalidOperationError(
            Format("The component type {0} cannot be created: it needs a public default constructor and "
                   "KAVO_COMPONENT",
                   m_type->Name()));
    return c;
}

const ComponentClass::FieldEntry* ComponentClass::FindField(std::string_view name) const {
    // From the back, as for records, so a field declared again in a derived class hides the one of
    // its base.
    for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
        if (it->Name() == name) return &*it;
    return nullptr;
}

void ComponentClass::RunAfterLoad(Component& component) const {
    for (const auto& [table, self] : m_afterLoad)
        table->RunAfterLoad(self(&component));
}

void ComponentClass::RunAfterInstantiate(Component& component) const {
    for (const auto& [table, self] : m_afterInstantiate)
        table->RunAfterInstantiate(self(&component));
}

const ComponentClass* FindComponentClass(const TypeInfo& type) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    return BuildClass(r, type, false);
}

const ComponentClass* FindComponentClass(std::string_view name) {
    const TypeInfo* type = FindTypeBySimpleName(name);
    // The simple name may belong to a type that is no component, so the full name gets a try
    // before giving up.
    if (!type || !IsComponentType(*type)) type = FindType(name);
    if (!type || !type->IsRegistered()) return nullptr;
    return FindComponentClass(*type);
}

const ComponentClass& ComponentClassOf(const Component& component) {
    Registry& r = GetRegistry();
    // The key is the object's dynamic C++ type, so later calls for the same type need no GetType
    // call and no walk up the bases.
    const std::type_index key(typeid(component));
    {
        std::lock_guard lock(r.mutex);
        if (auto it = r.byCppType.find(key); it != r.byCppType.end()) return *it->second;
    }
    // Called without the lock. Two threads may both miss the cache and get here; the second then
    // finds the class the first one built, and emplace keeps the existing entry.
    const TypeInfo& type = component.GetType();
    std::lock_guard lock(r.mutex);
    // Passing true makes the result non-null even for a type that was not registered, which the
    // dereference below needs.
    const ComponentClass* c = BuildClass(r, type, true);
    r.byCppType.emplace(key, c);
    return *c;
}

// Reports only tables that exist already. A record type that has not been described yet gives
// null, and asking does not describe it.
const FieldTable* DeclaredFields(const TypeInfo& type) {
    Registry& r = GetRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.tables.find(&type);
    return it == r.tables.end() ? nullptr : it->second;
}

}  // namespace kavo::platform
