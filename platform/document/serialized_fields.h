// Serialised fields: what a component (or a plain record) stores in a document. A class declares them once,
// beside its definition, in the class table (platform/core/member_table.h); loading a document, Instantiate
// and DumpTree all read the same entries.
//
//   class Slider : public Selectable {
//   public:
//       MulticastDelegate<void(float)> onValueChanged;
//       static void DescribeFields(FieldList<Slider>& f);
//   private:
//       float m_minValue = 0, m_value = 0;
//   };
//
//   // slider.cpp (which includes platform/document/field_codecs.h):
//   void Slider::DescribeFields(FieldList<Slider>& f) {
//       f.Event("onValueChanged", &Slider::onValueChanged)         // an event, found by name
//           .Field("minValue", &Slider::m_minValue)                // stored in documents
//           .Field("value", &Slider::m_value).Access(&Slider::Value, &Slider::SetValue)
//           .Notifies("onValueChanged")                            // boxed access through the accessors
//           .AfterLoad(&Slider::Revalidate);                       // runs after a document wrote the fields
//   }
//   KAVO_COMPONENT(Slider, Selectable);        // in slider.cpp: type, factory, hooks and members
//
//   struct Entry {                              // a nested record: same declaration, no registration
//       std::string name;
//       int count = 0;
//       KAVO_FIELDS(Entry, name, count)         // the member names are the field names
//   };
//
// The codecs behind Field are in platform/document/field_codecs.h, which the .cpp that defines a
// DescribeFields (or registers a class with KAVO_COMPONENT, or reads a record declared with KAVO_FIELDS)
// includes; this header keeps the JSON library out of the class headers that declare fields.
//
// Field value types: bool; the integer types; float; double; std::string; std::optional<std::string> (an
// absent text apart from an empty one); enumerations (by member name, via their registered name table); the
// engine's Vector2/3/4, Vector2Int/3Int, Quaternion, Color and Rect (and any struct shaped like them);
// AssetRef; Handle<T> to a scene object or a component; Handle<T> to an asset (a sprite, a texture: stored as
// its package reference and resolved to the live asset when the document loads, see asset_resolver.h);
// records declaring DescribeFields; polymorphic owned values std::shared_ptr<Base> of record types
// registered with KAVO_RECORD_TYPE (types of the loaded module too); OrderedDictionary<K, V> with text,
// integer or enumerator keys and values of any of these; std::vector of any of these, also held by a
// std::shared_ptr (a list object a value keeps for its life: stored as its list or null, copied as a new
// one). Each class declares only its own fields; the fields of its registered base classes come first.
// Names must be unique along a class chain.
//
// Document forms of the values: true/false; integers; numbers (floats also "NaN", "Infinity", "-Infinity");
// texts; enumeration member names ("Top", or "A, B" for flags) or numbers; [x, y, ...] arrays of numbers
// (Rect: [x, y, width, height]; Color: [r, g, b, a]); asset references {"package": .., "location": ..} or
// null; references {"ref": localId} or null; records as objects of their fields; polymorphic values as
// {"type": "RegisteredName", "fields": {...}} or null; dictionaries as arrays of [key, value] pairs in
// order (a key given twice is refused); lists as arrays.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/member_table.h"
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

class DocumentReader;
class DocumentWriter;
class CloneMap;

// How documents store one property: the codec a serialised field carries in the class table. `self` points
// to an instance of the declaring class. detail::MemberCodec (field_codecs.h) makes a member variable's.
class FieldCodec : public PropertyCodec {
  public:
    using Reader = MemberAccessor<void(const Json& value, void* self, DocumentReader& reader)>;
    using Writer = MemberAccessor<void(const void* self, Json& out, DocumentWriter& writer)>;
    using Copier = MemberAccessor<void(const void* from, void* to, const CloneMap& map)>;

    FieldCodec(Reader read, Writer write, Copier copy) : m_read(read), m_write(write), m_copy(copy) {}

    void Read(const Json& value, void* self, DocumentReader& reader) const { m_read(value, self, reader); }
    void Write(const void* self, Json& out, DocumentWriter& writer) const { m_write(self, out, writer); }
    // Copies the value, remapping references into the clone.
    void Copy(const void* from, void* to, const CloneMap& map) const { m_copy(from, to, map); }

  private:
    Reader m_read;
    Writer m_write;
    Copier m_copy;
};

// A serialised field: the table's property and its codec.
struct SerializedField {
    const PropertyInfo* property;
    const FieldCodec* codec;

    const std::string& Name() const { return property->Name(); }
};

// Hooks run after a document wrote a class's fields; `self` points to an instance of the class.
using AfterLoadHooks = std::vector<MemberAccessor<void(void*)>>;
// Hooks run on a copy after Instantiate copied a whole tree.
using AfterInstantiateHooks = AfterLoadHooks;

// The serialised fields one class declares itself, from the class table, with its after-load hooks.
class FieldTable {
  public:
    FieldTable(const TypeInfo& type, AfterLoadHooks afterLoad, AfterInstantiateHooks afterInstantiate = {});
    FieldTable(const FieldTable&) = delete;
    FieldTable& operator=(const FieldTable&) = delete;

    const std::vector<SerializedField>& Fields() const { return m_fields; }
    const SerializedField* Find(std::string_view name) const;
    bool HasAfterLoad() const { return !m_afterLoad.empty(); }
    void RunAfterLoad(void* object) const;
    bool HasAfterInstantiate() const { return !m_afterInstantiate.empty(); }
    void RunAfterInstantiate(void* object) const;

  private:
    std::vector<SerializedField> m_fields;
    AfterLoadHooks m_afterLoad;
    AfterInstantiateHooks m_afterInstantiate;
};

namespace detail {
template <class T, class V>
std::unique_ptr<FieldCodec> MemberCodec(V T::*member);  // in field_codecs.h
template <class V>
struct SerializableCheck;  // in field_codecs.h
}  // namespace detail

// What a class's DescribeFields fills in: the members of the class table (MemberList), with storage for
// the fields.
template <class T>
class FieldList {
  public:
    // `afterInstantiate`: where a component class keeps its after-Instantiate hooks (records have none).
    explicit FieldList(AfterLoadHooks& afterLoad, AfterInstantiateHooks* afterInstantiate = nullptr)
        : m_afterLoad(&afterLoad), m_afterInstantiate(afterInstantiate) {}

    // A field stored in documents and copied by Instantiate; boxed reads and writes go to the member unless
    // Access follows.
    template <class V>
    FieldList& Field(std::string name, V T::*member) {
        static_assert(detail::SerializableCheck<V>::value, "this member type cannot be a serialised field");
        m_members.Field(std::move(name), member);
        m_members.Last()->SetCodec(detail::MemberCodec(member));
        return *this;
    }
    // A property not stored in documents (see MemberList).
    template <class R, class S = std::nullptr_t>
    FieldList& Property(std::string name, R (T::*getter)() const, S setter = nullptr) {
        m_members.Property(std::move(name), getter, setter);
        return *this;
    }
    template <class R, class S = std::nullptr_t>
    FieldList& Access(R (T::*getter)() const, S setter = nullptr) {
        m_members.Access(getter, setter);
        return *this;
    }
    template <class Sig>
    FieldList& Event(std::string name, MulticastDelegate<Sig> T::*member) {
        m_members.Event(std::move(name), member);
        return *this;
    }
    FieldList& Notifies(std::string_view eventName) {
        m_members.Notifies(eventName);
        return *this;
    }
    // Runs after a document wrote this class's fields (and those of its derived classes), in base-first
    // order: the place to re-establish invariants (clamping, derived state). Not run by Instantiate, which
    // copies values that already hold them.
    FieldList& AfterLoad(void (T::*method)()) {
        m_afterLoad->push_back([method](void* object) { (static_cast<T*>(object)->*method)(); });
        return *this;
    }

    // Runs on the copy after Instantiate copied a whole tree (its references already point into the copy),
    // in base-first order: the place to rebuild indexes derived from the fields. Components only.
    FieldList& AfterInstantiate(void (T::*method)()) {
        if (!m_afterInstantiate)
            throw InvalidOperationError(TypeOf<T>().Name() +
                                        ": only a component class has after-Instantiate hooks");
        m_afterInstantiate->push_back([method](void* object) { (static_cast<T*>(object)->*method)(); });
        return *this;
    }

  private:
    MemberList<T> m_members;
    AfterLoadHooks* m_afterLoad;
    AfterInstantiateHooks* m_afterInstantiate;
};

namespace detail {
template <class V>
concept FieldRecord = std::is_class_v<V> && requires(FieldList<V>& f) {
    V::DescribeFields(f);
};
}  // namespace detail

// ---- component classes ----

// What documents and Instantiate know about a component class. Fields are those of the class and of its
// registered bases, base first.
class ComponentClass {
  public:
    struct FieldEntry {
        const PropertyInfo* property;
        const FieldCodec* codec;
        void* (*self)(Component*);  // the component as the declaring class

        const std::string& Name() const { return property->Name(); }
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
    // Runs the after-Instantiate hooks of the chain, base first.
    void RunAfterInstantiate(Component& component) const;

  private:
    friend struct ComponentClassAccess;
    const TypeInfo* m_type = nullptr;
    std::shared_ptr<Component> (*m_create)() = nullptr;
    uint32_t m_hooks = kAllHooks;
    std::vector<FieldEntry> m_fields;
    std::vector<std::pair<const FieldTable*, void* (*)(Component*)>> m_afterLoad;
    std::vector<std::pair<const FieldTable*, void* (*)(Component*)>> m_afterInstantiate;
};

// The class of a component type registered (with KAVO_COMPONENT or KAVO_TYPE) and derived from Component,
// by simple name (first registered wins) or full name; null otherwise.
const ComponentClass* FindComponentClass(std::string_view name);
const ComponentClass* FindComponentClass(const TypeInfo& type);
// The class of a live component (its run-time type).
const ComponentClass& ComponentClassOf(const Component& component);
// The serialised fields a class declares itself (null for a class never registered or described).
const FieldTable* DeclaredFields(const TypeInfo& type);

namespace detail {
void RegisterComponentClass(const TypeInfo& type, std::shared_ptr<Component> (*create)(), uint32_t hooks,
                            AfterLoadHooks afterLoad, AfterInstantiateHooks afterInstantiate,
                            void* (*self)(Component*));
}

// Registers T as a component type: its type with base and interfaces, its factory, the hooks it overrides
// and its members. Use KAVO_COMPONENT.
template <class T, class Base, class... Interfaces>
bool RegisterComponent() {
    static_assert(std::is_base_of_v<Component, T>, "KAVO_COMPONENT needs a Component");
    RegisterType<T, Base, Interfaces...>();
    std::shared_ptr<Component> (*create)() = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        create = []() -> std::shared_ptr<Component> { return std::make_shared<T>(); };
    AfterLoadHooks afterLoad;
    AfterInstantiateHooks afterInstantiate;
    if constexpr (detail::FieldRecord<T>) {
        FieldList<T> list(afterLoad, &afterInstantiate);
        T::DescribeFields(list);
    }
    detail::RegisterComponentClass(TypeOf<T>(), create, HookMaskOf<T>(), std::move(afterLoad),
                                   std::move(afterInstantiate),
                                   [](Component* c) -> void* { return static_cast<T*>(c); });
    return true;
}

// ---- polymorphic record types ----

// A class whose values documents store behind a std::shared_ptr<Base> field: its registered type, its factory
// and the fields of its chain (base first). Register with KAVO_RECORD_TYPE beside the class.
class RecordClass {
  public:
    struct FieldEntry {
        const PropertyInfo* property;
        const FieldCodec* codec;
        void* (*self)(RefObject*);  // the instance as the declaring class

        const std::string& Name() const { return property->Name(); }
    };
    const TypeInfo& Type() const { return *m_type; }
    // A new instance; throws InvalidOperationError for an abstract class.
    std::shared_ptr<RefObject> Create() const;
    const std::vector<FieldEntry>& Fields() const { return m_fields; }
    const FieldEntry* FindField(std::string_view name) const;
    void RunAfterLoad(RefObject& object) const;

  private:
    friend struct RecordClassAccess;
    const TypeInfo* m_type = nullptr;
    std::shared_ptr<RefObject> (*m_create)() = nullptr;
    std::vector<FieldEntry> m_fields;
    std::vector<std::pair<const FieldTable*, void* (*)(RefObject*)>> m_afterLoad;
};

// The record class of a type registered with KAVO_RECORD_TYPE, by type or by simple (else full) name; null
// otherwise.
const RecordClass* FindRecordClass(const TypeInfo& type);
const RecordClass* FindRecordClass(std::string_view name);

namespace detail {
void RegisterRecordClass(const TypeInfo& type, std::shared_ptr<RefObject> (*create)(),
                         void* (*self)(RefObject*), void (*describe)(AfterLoadHooks&));
}

template <class T, class Base = void>
bool RegisterRecordType() {
    static_assert(std::is_base_of_v<RefObject, T>, "KAVO_RECORD_TYPE needs a RefObject");
    RegisterType<T, Base>();
    std::shared_ptr<RefObject> (*create)() = nullptr;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        create = []() -> std::shared_ptr<RefObject> { return std::make_shared<T>(); };
    void (*describe)(AfterLoadHooks&) = nullptr;
    if constexpr (detail::FieldRecord<T>)
        describe = [](AfterLoadHooks& afterLoad) {
            FieldList<T> list(afterLoad);
            T::DescribeFields(list);
        };
    detail::RegisterRecordClass(
        TypeOf<T>(), create, [](RefObject* o) -> void* { return static_cast<T*>(o); }, describe);
    return true;
}

// KAVO_RECORD_TYPE(Class) or KAVO_RECORD_TYPE(Class, Base), at namespace scope in the class's .cpp (which
// includes field_codecs.h when the class declares fields).
#define KAVO_RECORD_TYPE(...) KAVO_REGISTRATION_((::kavo::platform::RegisterRecordType<__VA_ARGS__>()))

// KAVO_COMPONENT(Class, Base) or KAVO_COMPONENT(Class, Base, Interface...), at namespace scope in the
// class's .cpp.
#define KAVO_COMPONENT(...) KAVO_REGISTRATION_((::kavo::platform::RegisterComponent<__VA_ARGS__>()))

// KAVO_FIELDS(Class, member...) inside a class body: declares DescribeFields with the members as fields,
// named as spelled. It is a template, so only the files that read the record need the codecs.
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
    template <class KavoFieldList_>                                                                         \
    static void DescribeFields(KavoFieldList_& f) {                                                         \
        KAVO_FE_PICK_(__VA_ARGS__, KAVO_FE_16_, KAVO_FE_15_, KAVO_FE_14_, KAVO_FE_13_, KAVO_FE_12_,         \
                      KAVO_FE_11_, KAVO_FE_10_, KAVO_FE_9_, KAVO_FE_8_, KAVO_FE_7_, KAVO_FE_6_, KAVO_FE_5_, \
                      KAVO_FE_4_, KAVO_FE_3_, KAVO_FE_2_, KAVO_FE_1_)                                       \
        (Class, __VA_ARGS__)                                                                                \
    }

}  // namespace kavo::platform
