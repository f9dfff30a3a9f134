// Serialised fields: what a component (or a plain record) stores in a document. A class declares them once,
// beside its definition; loading a document, Instantiate and DumpTree all read the same declaration.
//
//   class Slider : public Selectable {
//   public:
//       static void DescribeFields(FieldList<Slider>& f) {
//           f.Field("minValue", &Slider::m_minValue).Field("value", &Slider::m_value);
//           f.AfterLoad(&Slider::Revalidate);   // runs after a document wrote the fields
//       }
//   private:
//       float m_minValue = 0, m_value = 0;
//   };
//   KAVO_COMPONENT(Slider, Selectable);        // in slider.cpp: type, factory, hooks and fields
//
//   struct Entry {                              // a nested record: same declaration, no registration
//       std::string name;
//       int count = 0;
//       KAVO_FIELDS(Entry, name, count)         // the member names are the field names
//   };
//
// Field value types: bool; the integer types; float; double; std::string; enumerations (by member name, via
// their registered name table); the engine's Vector2/3/4, Vector2Int/3Int, Quaternion, Color and Rect (and
// any struct shaped like them); AssetRef; Handle<T> to a scene object or a component; records declaring
// DescribeFields; std::vector of any of these. Each class declares only its own fields; the fields of its
// registered base classes come first. Names must be unique along a class chain.
//
// Document forms of the values: true/false; integers; numbers (floats also "NaN", "Infinity", "-Infinity");
// texts; enumeration member names ("Top", or "A, B" for flags); [x, y, ...] arrays of numbers (Rect:
// [x, y, width, height]; Color: [r, g, b, a]); asset references {"package": .., "location": ..} or null;
// references {"ref": localId} or null; records as objects of their fields; lists as arrays.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/engine_object.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/type_registry.h"
#include "platform/scene/component.h"

namespace kavo::platform {

// Documents keep the order of their keys, so that dumps read in declaration order.
using Json = nlohmann::ordered_json;

// An asset by package and location; resolving it is the asset system's work.
struct AssetRef {
    std::string package;
    std::string location;

    bool IsEmpty() const { return package.empty() && location.empty(); }
    friend bool operator==(const AssetRef&, const AssetRef&) = default;
};

// A document refused: "<document>: <path>: <reason>", the path JSON-pointer-like ("/objects/0/name").
class DocumentError : public FormatError {
  public:
    DocumentError(std::string document, std::string path, std::string reason);
    const std::string& Document() const { return m_document; }
    const std::string& Path() const { return m_path; }
    const std::string& Reason() const { return m_reason; }

  private:
    std::string m_document;
    std::string m_path;
    std::string m_reason;
};

enum class FieldKind {
    Bool,
    Integer,
    Float,
    Text,
    Enum,
    Vector,
    Color,
    Rect,
    Asset,
    Reference,
    Record,
    List
};

class DocumentReader;
class DocumentWriter;
class CloneMap;

// One serialised field of one class.
class FieldInfo {
  public:
    FieldInfo(std::string name, FieldKind kind, std::string typeName)
        : m_name(std::move(name)), m_kind(kind), m_typeName(std::move(typeName)) {}
    virtual ~FieldInfo() = default;
    FieldInfo(const FieldInfo&) = delete;
    FieldInfo& operator=(const FieldInfo&) = delete;

    const std::string& Name() const { return m_name; }
    FieldKind Kind() const { return m_kind; }
    // The value's type for messages and tools: "Single", "List<Int32>", "Handle<Slider>".
    const std::string& TypeName() const { return m_typeName; }

    // `object` points to an instance of the declaring class.
    virtual void Read(const Json& value, void* object, DocumentReader& reader) const = 0;
    virtual void Write(const void* object, Json& out, DocumentWriter& writer) const = 0;
    // Copies the value, remapping references into the clone.
    virtual void Copy(const void* from, void* to, const CloneMap& map) const = 0;

  private:
    std::string m_name;
    FieldKind m_kind;
    std::string m_typeName;
};

// The fields one class declares (those of its bases are in their own tables).
class FieldTable {
  public:
    FieldTable() = default;
    FieldTable(const FieldTable&) = delete;
    FieldTable& operator=(const FieldTable&) = delete;

    const std::vector<std::unique_ptr<FieldInfo>>& Fields() const { return m_fields; }
    const FieldInfo* Find(std::string_view name) const;
    bool HasAfterLoad() const { return !m_afterLoad.empty(); }
    void RunAfterLoad(void* object) const;

    void Add(std::unique_ptr<FieldInfo> field);
    void AddAfterLoad(std::function<void(void*)> hook) { m_afterLoad.push_back(std::move(hook)); }

  private:
    std::vector<std::unique_ptr<FieldInfo>> m_fields;
    std::vector<std::function<void(void*)>> m_afterLoad;
};

template <class T>
class FieldList;

// ---- reading, writing and cloning contexts ----

// The state of one document being read: its name, where the reader is (for messages) and the local ids.
class DocumentReader {
  public:
    explicit DocumentReader(std::string documentName);
    const std::string& DocumentName() const { return m_document; }

    // Throws DocumentError at the current place.
    [[noreturn]] void Fail(std::string_view reason) const;
    // The current place, "/objects/0/components/1/fields/value".
    std::string Path() const;

    // Enters a key or an index for the life of the scope.
    class Scope {
      public:
        explicit Scope(DocumentReader& reader) : m_reader(&reader) {}
        ~Scope() { m_reader->m_path.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        DocumentReader* m_reader;
    };
    [[nodiscard]] Scope Enter(std::string_view key) {
        m_path.push_back({key, 0, false});
        return Scope(*this);
    }
    [[nodiscard]] Scope Enter(size_t index) {
        m_path.push_back({{}, index, true});
        return Scope(*this);
    }

    // Local ids of the document.
    void DefineId(int64_t id, std::shared_ptr<EngineObject> target);
    // null → null; {"ref": id} → the object or component of that id, which `accepts` must take (an object's
    // id read where a component is expected names the object's transform). Fails otherwise.
    std::shared_ptr<EngineObject> ResolveReference(const Json& value, std::string_view expectedName,
                                                   bool (*accepts)(const EngineObject*));

  private:
    struct Segment {
        std::string_view key;
        size_t index;
        bool isIndex;
    };
    std::string m_document;
    std::vector<Segment> m_path;
    std::unordered_map<int64_t, std::shared_ptr<EngineObject>> m_ids;
};

// The state of one dump: the local ids of what lies inside the dumped trees.
class DocumentWriter {
  public:
    void AssignId(const EngineObject& target, int64_t id) { m_ids[&target] = id; }
    int64_t IdOf(const EngineObject& target) const;  // 0 when outside
    // null for none or destroyed; {"ref": id} inside; {"outside": "path/of/object", "component": "Type"}
    // for what lies outside the dumped trees (a dump with those cannot be loaded back).
    Json Reference(const EngineObject* target) const;

  private:
    std::unordered_map<const EngineObject*, int64_t> m_ids;
};

// Originals → clones during one Instantiate: filled while the copy is built, then read while the fields
// are copied (sorted on the first lookup, so a tree without references never pays for it).
class CloneMap {
  public:
    void Reserve(size_t n) { m_pairs.reserve(n); }
    void Add(const EngineObject& original, RefObject& clone) {
        m_pairs.push_back({&original, &clone});
        m_sorted = false;
    }
    // The clone of `original`, or null when it lies outside the cloned tree.
    RefObject* Find(const EngineObject* original) const;
    // A reference into the cloned tree points to the clone; any other stays.
    template <class T>
    Handle<T> Remap(const Handle<T>& handle) const {
        auto target = handle.GetEvenIfDestroyed();
        if (!target) return handle;
        if (RefObject* clone = Find(target.get()))
            return Handle<T>(std::static_pointer_cast<T>(clone->shared_from_this()));
        return handle;
    }

  private:
    mutable std::vector<std::pair<const EngineObject*, RefObject*>> m_pairs;
    mutable bool m_sorted = false;
};

// ---- value codecs ----

namespace detail {

template <class V>
struct IsHandleField : std::false_type {};
template <class T>
struct IsHandleField<Handle<T>> : std::true_type {
    using Target = T;
};

template <class V>
concept FieldRecord = std::is_class_v<V> && requires(FieldList<V>& f) {
    V::DescribeFields(f);
};

template <class V>
concept RectShaped = requires(V v) {
    v.x;
    v.y;
    v.width;
    v.height;
};
template <class V>
concept ColorShaped = requires(V v) {
    v.r;
    v.g;
    v.b;
    v.a;
};
template <class V>
concept Xyzw = requires(V v) {
    v.x;
    v.y;
    v.z;
    v.w;
};
template <class V>
concept Xyz = !Xyzw<V> && requires(V v) {
    v.x;
    v.y;
    v.z;
};
template <class V>
concept Xy = !Xyzw<V> && !Xyz<V> && !RectShaped<V> && requires(V v) {
    v.x;
    v.y;
};
template <class V>
concept MathShaped =
    std::is_class_v<V> && !FieldRecord<V> && (RectShaped<V> || ColorShaped<V> || Xyzw<V> || Xyz<V> || Xy<V>);

template <class V>
constexpr int MathArity() {
    if constexpr (Xy<V>) {
        return 2;
    } else if constexpr (Xyz<V>) {
        return 3;
    } else {
        return 4;
    }
}

// The members of a math value, in document order.
template <class V>
auto MathMembers(V& v) {
    if constexpr (RectShaped<V>) {
        return std::array{&v.x, &v.y, &v.width, &v.height};
    } else if constexpr (ColorShaped<V>) {
        return std::array{&v.r, &v.g, &v.b, &v.a};
    } else if constexpr (Xyzw<V>) {
        return std::array{&v.x, &v.y, &v.z, &v.w};
    } else if constexpr (Xyz<V>) {
        return std::array{&v.x, &v.y, &v.z};
    } else {
        return std::array{&v.x, &v.y};
    }
}

template <class V>
concept IntegerField = Integer<V>;

template <class V>
constexpr bool kSerializable =
    std::is_same_v<V, bool> || IntegerField<V> || std::is_floating_point_v<V> ||
    std::is_same_v<V, std::string> || std::is_enum_v<V> || std::is_same_v<V, AssetRef> ||
    IsHandleField<V>::value || FieldRecord<V> || MathShaped<V>;
template <class V>
struct SerializableCheck : std::bool_constant<kSerializable<V>> {};
template <class V, class A>
struct SerializableCheck<std::vector<V, A>> : SerializableCheck<V> {};

template <class V>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<V, bool>) {
        return FieldKind::Bool;
    } else if constexpr (IntegerField<V>) {
        return FieldKind::Integer;
    } else if constexpr (std::is_floating_point_v<V>) {
        return FieldKind::Float;
    } else if constexpr (std::is_same_v<V, std::string>) {
        return FieldKind::Text;
    } else if constexpr (std::is_enum_v<V>) {
        return FieldKind::Enum;
    } else if constexpr (std::is_same_v<V, AssetRef>) {
        return FieldKind::Asset;
    } else if constexpr (IsHandleField<V>::value) {
        return FieldKind::Reference;
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        return FieldKind::List;
    } else if constexpr (FieldRecord<V>) {
        return FieldKind::Record;
    } else if constexpr (RectShaped<V>) {
        return FieldKind::Rect;
    } else if constexpr (ColorShaped<V>) {
        return FieldKind::Color;
    } else {
        return FieldKind::Vector;
    }
}

template <class V>
std::string TypeNameOf() {
    if constexpr (IsHandleField<V>::value) {
        return "Handle<" + TypeOf<typename IsHandleField<V>::Target>().Name() + ">";
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        return "List<" + TypeNameOf<typename V::value_type>() + ">";
    } else {
        return TypeOf<V>().Name();
    }
}

// Non-template pieces, in serialized_fields.cpp.
void ReadBool(const Json& in, bool& out, DocumentReader& r);
// The integer within [min, max]; fails otherwise.
int64_t ReadSigned(const Json& in, int64_t min, int64_t max, DocumentReader& r);
uint64_t ReadUnsigned(const Json& in, uint64_t max, DocumentReader& r);
double ReadNumber(const Json& in, bool single, DocumentReader& r);
void ReadText(const Json& in, std::string& out, DocumentReader& r);
int64_t ReadEnumBits(const Json& in, const TypeInfo& type, bool isUnsigned, int bytes, DocumentReader& r);
void ReadAsset(const Json& in, AssetRef& out, DocumentReader& r);
// Checks an array of `count` elements.
void ExpectArray(const Json& in, size_t count, std::string_view what, DocumentReader& r);
// Reads an object of a record's fields into `object`.
void ReadRecord(const Json& in, void* object, const FieldTable& table, DocumentReader& r);
Json WriteRecord(const void* object, const FieldTable& table, DocumentWriter& w);
Json NumberJson(double value);
Json NumberJson(float value);
Json EnumJson(const TypeInfo& type, int64_t bits);
Json AssetJson(const AssetRef& value);

template <class V>
const FieldTable& RecordTable();

template <class V>
void ReadValue(const Json& in, V& out, DocumentReader& r) {
    if constexpr (std::is_same_v<V, bool>) {
        ReadBool(in, out, r);
    } else if constexpr (IntegerField<V>) {
        if constexpr (std::is_signed_v<V>) {
            out = static_cast<V>(
                ReadSigned(in, std::numeric_limits<V>::min(), std::numeric_limits<V>::max(), r));
        } else {
            out = static_cast<V>(ReadUnsigned(in, std::numeric_limits<V>::max(), r));
        }
    } else if constexpr (std::is_floating_point_v<V>) {
        out = static_cast<V>(ReadNumber(in, std::is_same_v<V, float>, r));
    } else if constexpr (std::is_same_v<V, std::string>) {
        ReadText(in, out, r);
    } else if constexpr (std::is_enum_v<V>) {
        using U = std::underlying_type_t<V>;
        out = ::kavo::detail::EnumFromBits<V>(
            ReadEnumBits(in, TypeOf<V>(), std::is_unsigned_v<U>, static_cast<int>(sizeof(U)), r));
    } else if constexpr (std::is_same_v<V, AssetRef>) {
        ReadAsset(in, out, r);
    } else if constexpr (IsHandleField<V>::value) {
        using T = typename IsHandleField<V>::Target;
        auto target = r.ResolveReference(in, TypeOf<T>().Name(), [](const EngineObject* o) {
            return dynamic_cast<const T*>(o) != nullptr;
        });
        out = V(std::dynamic_pointer_cast<T>(target));
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        if (!in.is_array()) r.Fail("expected an array");
        V items(in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            auto scope = r.Enter(i);
            typename V::value_type item{};
            ReadValue(in[i], item, r);
            items[i] = std::move(item);
        }
        out = std::move(items);
    } else if constexpr (FieldRecord<V>) {
        ReadRecord(in, &out, RecordTable<V>(), r);
    } else {
        constexpr int n = MathArity<V>();
        ExpectArray(in, n, "numbers", r);
        auto members = MathMembers(out);
        for (int i = 0; i < n; ++i) {
            auto scope = r.Enter(static_cast<size_t>(i));
            ReadValue(in[static_cast<size_t>(i)], *members[static_cast<size_t>(i)], r);
        }
    }
}

template <class V>
Json WriteValue(const V& v, DocumentWriter& w) {
    if constexpr (std::is_same_v<V, bool> || IntegerField<V> || std::is_same_v<V, std::string>) {
        return Json(v);
    } else if constexpr (std::is_floating_point_v<V>) {
        return NumberJson(v);
    } else if constexpr (std::is_enum_v<V>) {
        return EnumJson(TypeOf<V>(), ::kavo::detail::EnumBits(v));
    } else if constexpr (std::is_same_v<V, AssetRef>) {
        return AssetJson(v);
    } else if constexpr (IsHandleField<V>::value) {
        return w.Reference(v.Get().get());
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        Json out = Json::array();
        for (const auto& item : v)
            out.push_back(WriteValue<typename V::value_type>(item, w));
        return out;
    } else if constexpr (FieldRecord<V>) {
        return WriteRecord(&v, RecordTable<V>(), w);
    } else {
        Json out = Json::array();
        for (auto* member : MathMembers(const_cast<V&>(v)))
            out.push_back(WriteValue(*member, w));
        return out;
    }
}

template <class V>
void CopyValue(const V& from, V& to, const CloneMap& map) {
    if constexpr (IsHandleField<V>::value) {
        to = map.Remap(from);
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        if constexpr (IsHandleField<typename V::value_type>::value || FieldRecord<typename V::value_type>) {
            to.resize(from.size());
            for (size_t i = 0; i < from.size(); ++i)
                CopyValue(from[i], to[i], map);
        } else {
            to = from;
        }
    } else if constexpr (FieldRecord<V>) {
        const FieldTable& table = RecordTable<V>();
        for (const auto& field : table.Fields())
            field->Copy(&from, &to, map);
    } else {
        to = from;
    }
}

template <class T, class V>
class MemberField final : public FieldInfo {
  public:
    MemberField(std::string name, V T::*member)
        : FieldInfo(std::move(name), KindOf<V>(), TypeNameOf<V>()), m_member(member) {}

    void Read(const Json& value, void* object, DocumentReader& reader) const override {
        ReadValue(value, static_cast<T*>(object)->*m_member, reader);
    }
    void Write(const void* object, Json& out, DocumentWriter& writer) const override {
        out = WriteValue(static_cast<const T*>(object)->*m_member, writer);
    }
    void Copy(const void* from, void* to, const CloneMap& map) const override {
        CopyValue(static_cast<const T*>(from)->*m_member, static_cast<T*>(to)->*m_member, map);
    }

  private:
    V T::*m_member;
};

}  // namespace detail

// What a class's DescribeFields fills in.
template <class T>
class FieldList {
  public:
    explicit FieldList(FieldTable& table) : m_table(&table) {}

    template <class V>
    FieldList& Field(std::string name, V T::*member) {
        static_assert(detail::SerializableCheck<V>::value, "this member type cannot be a serialised field");
        m_table->Add(std::make_unique<detail::MemberField<T, V>>(std::move(name), member));
        return *this;
    }
    // Runs after a document wrote this class's fields (and those of its derived classes), in base-first
    // order: the place to re-establish invariants (clamping, derived state). Not run by Instantiate, which
    // copies values that already hold them.
    FieldList& AfterLoad(void (T::*method)()) {
        m_table->AddAfterLoad([method](void* object) { (static_cast<T*>(object)->*method)(); });
        return *this;
    }

  private:
    FieldTable* m_table;
};

namespace detail {

template <class V>
const FieldTable& RecordTable() {
    static const FieldTable* table = [] {
        auto* t = new FieldTable();  // lives as long as the process, like the type registry
        FieldList<V> list(*t);
        V::DescribeFields(list);
        return t;
    }();
    return *table;
}

}  // namespace detail

// ---- component classes ----

// What documents and Instantiate know about a component class. Fields are those of the class and of its
// registered bases, base first.
class ComponentClass {
  public:
    struct FieldEntry {
        const FieldInfo* field;
        void* (*self)(Component*);  // the component as the declaring class
    };

    const TypeInfo& Type() const { return *m_type; }
    bool CanCreate() const { return m_create != nullptr || m_type->CanCreate(); }
    // A new, unattached instance; throws InvalidOperationError when the class cannot be created.
    std::shared_ptr<Component> Create() const;
    // The lifecycle hooks the class overrides (all, for a class not registered with KAVO_COMPONENT).
    uint32_t Hooks() const { return m_hooks; }
    const std::vector<FieldEntry>& Fields() const { return m_fields; }
    // The field of that name, most derived first, or null.
    const FieldEntry* FindField(std::string_view name) const;
    // Runs the after-load hooks of the chain, base first.
    void RunAfterLoad(Component& component) const;

  private:
    friend struct ComponentClassAccess;
    const TypeInfo* m_type = nullptr;
    std::shared_ptr<Component> (*m_create)() = nullptr;
    uint32_t m_hooks = kAllHooks;
    std::vector<FieldEntry> m_fields;
    std::vector<std::pair<const FieldTable*, void* (*)(Component*)>> m_afterLoad;
};

// The class of a component type registered (with KAVO_COMPONENT or KAVO_TYPE) and derived from Component,
// by simple name (first registered wins) or full name; null otherwise.
const ComponentClass* FindComponentClass(std::string_view name);
const ComponentClass* FindComponentClass(const TypeInfo& type);
// The class of a live component (its run-time type).
const ComponentClass& ComponentClassOf(const Component& component);
// The fields a class declares itself (null for none).
const FieldTable* DeclaredFields(const TypeInfo& type);

namespace detail {
void RegisterComponentClass(const TypeInfo& type, std::shared_ptr<Component> (*create)(), uint32_t hooks,
                            std::unique_ptr<FieldTable> fields, void* (*self)(Component*));
}

// Registers T as a component type: its type with base and interfaces, its factory, the hooks it overrides
// and its serialised fields. Use KAVO_COMPONENT.
template <class T, class Base, class... Interfaces>
bool RegisterComponent() {
    static_assert(std::is_base_of_v<Component, T>, "KAVO_COMPONENT needs a Component");
    RegisterType<T, Base, Interfaces...>();
    std::shared_ptr<Component> (*create)() = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        create = []() -> std::shared_ptr<Component> { return std::make_shared<T>(); };
    std::unique_ptr<FieldTable> fields;
    if constexpr (detail::FieldRecord<T>) {
        fields = std::make_unique<FieldTable>();
        FieldList<T> list(*fields);
        T::DescribeFields(list);
    }
    detail::RegisterComponentClass(TypeOf<T>(), create, HookMaskOf<T>(), std::move(fields),
                                   [](Component* c) -> void* { return static_cast<T*>(c); });
    return true;
}

// KAVO_COMPONENT(Class, Base) or KAVO_COMPONENT(Class, Base, Interface...), at namespace scope in the
// class's .cpp.
#define KAVO_COMPONENT(...) KAVO_REGISTRATION_((::kavo::platform::RegisterComponent<__VA_ARGS__>()))

// KAVO_FIELDS(Class, member...) inside a class body: declares DescribeFields with the members as fields,
// named as spelled.
#define KAVO_FIELD_ENTRY_(C, m) f.Field(#m, &C::m);
#define KAVO_FE_1_(C, a) KAVO_FIELD_ENTRY_(C, a)
#define KAVO_FE_2_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_1_(C, __VA_ARGS__)
#define KAVO_FE_3_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_2_(C, __VA_ARGS__)
#define KAVO_FE_4_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_3_(C, __VA_ARGS__)
#define KAVO_FE_5_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_4_(C, __VA_ARGS__)
#define KAVO_FE_6_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_5_(C, __VA_ARGS__)
#define KAVO_FE_7_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_6_(C, __VA_ARGS__)
#define KAVO_FE_8_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_7_(C, __VA_ARGS__)
#define KAVO_FE_9_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_8_(C, __VA_ARGS__)
#define KAVO_FE_10_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_9_(C, __VA_ARGS__)
#define KAVO_FE_11_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_10_(C, __VA_ARGS__)
#define KAVO_FE_12_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_11_(C, __VA_ARGS__)
#define KAVO_FE_13_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_12_(C, __VA_ARGS__)
#define KAVO_FE_14_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_13_(C, __VA_ARGS__)
#define KAVO_FE_15_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_14_(C, __VA_ARGS__)
#define KAVO_FE_16_(C, a, ...) KAVO_FIELD_ENTRY_(C, a) KAVO_FE_15_(C, __VA_ARGS__)
#define KAVO_FE_PICK_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, NAME, ...) NAME
#define KAVO_FIELDS(Class, ...)                                                                             \
    static void DescribeFields(::kavo::platform::FieldList<Class>& f) {                                     \
        KAVO_FE_PICK_(__VA_ARGS__, KAVO_FE_16_, KAVO_FE_15_, KAVO_FE_14_, KAVO_FE_13_, KAVO_FE_12_,         \
                      KAVO_FE_11_, KAVO_FE_10_, KAVO_FE_9_, KAVO_FE_8_, KAVO_FE_7_, KAVO_FE_6_, KAVO_FE_5_, \
                      KAVO_FE_4_, KAVO_FE_3_, KAVO_FE_2_, KAVO_FE_1_)                                       \
        (Class, __VA_ARGS__)                                                                                \
    }

}  // namespace kavo::platform
