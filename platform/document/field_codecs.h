// The codecs of serialised fields and the contexts they read, write and copy in. Include it in the .cpp that
// defines a class's DescribeFields, registers a class with KAVO_COMPONENT, or reads a record declared with
// KAVO_FIELDS; class headers include only serialized_fields.h. The codec templates see the JSON type only
// by name and reach its values through the functions below (in serialized_fields.cpp), so that the many
// files that instantiate them neither parse nor instantiate the JSON library; a file that works on JSON
// values itself includes <nlohmann/json.hpp>.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <optional>

#include "platform/assets/asset.h"
#include "platform/core/engine_object.h"
#include "platform/core/numbers.h"
#include "platform/core/ordered_dictionary.h"
#include "platform/document/asset_resolver.h"
#include "platform/document/serialized_fields.h"

namespace kavo::platform {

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
        const T* target = handle.GetEvenIfDestroyed();
        if (!target) return handle;
        if (RefObject* clone = Find(target)) return Handle<T>(static_cast<T*>(clone));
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
// A handle to an asset: stored as its package reference.
template <class V>
struct IsAssetHandle : std::false_type {};
template <class T>
requires std::is_base_of_v<assets::Asset, T>
struct IsAssetHandle<Handle<T>> : std::true_type {
    using Target = T;
};

template <class V>
struct IsOptionalText : std::is_same<V, std::optional<std::string>> {};

template <class V>
struct IsDictionary : std::false_type {};
template <class K, class W>
struct IsDictionary<OrderedDictionary<K, W>> : std::true_type {
    using Key = K;
    using Value = W;
};
template <class K>
constexpr bool kDictionaryKey = std::is_same_v<K, std::string> || Integer<K> || std::is_enum_v<K>;

// An owned value of a registered record type or any type derived from it.
template <class V>
struct IsPolymorphic : std::false_type {};
template <class B>
requires std::is_base_of_v<RefObject, B>
struct IsPolymorphic<std::shared_ptr<B>> : std::true_type {
    using Base = B;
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
constexpr bool kSerializable = std::is_same_v<V, bool> || IntegerField<V> || std::is_floating_point_v<V> ||
                               std::is_same_v<V, std::string> || std::is_enum_v<V> ||
                               std::is_same_v<V, AssetRef> || IsHandleField<V>::value || FieldRecord<V> ||
                               MathShaped<V> || IsOptionalText<V>::value || IsPolymorphic<V>::value;
template <class V>
struct SerializableCheck : std::bool_constant<kSerializable<V>> {};
template <class V, class A>
struct SerializableCheck<std::vector<V, A>> : SerializableCheck<V> {};
template <class E, class A>
struct SerializableCheck<std::shared_ptr<std::vector<E, A>>> : SerializableCheck<E> {};
template <class K, class W>
struct SerializableCheck<OrderedDictionary<K, W>>
    : std::bool_constant<kDictionaryKey<K> && SerializableCheck<W>::value> {};

// Whether copying a V for Instantiate must look inside it (to remap references or copy owned values).
template <class V>
constexpr bool NeedsDeepCopy() {
    if constexpr (IsHandleField<V>::value || IsPolymorphic<V>::value || FieldRecord<V> ||
                  ::kavo::detail::IsSharedList<V>::value) {
        return true;
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        return NeedsDeepCopy<typename V::value_type>();
    } else if constexpr (IsDictionary<V>::value) {
        return NeedsDeepCopy<typename IsDictionary<V>::Value>();
    } else {
        return false;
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
void ReadOptionalText(const Json& in, std::optional<std::string>& out, DocumentReader& r);
// The live asset a reference names (null for a null reference); fails when it cannot be resolved.
std::shared_ptr<assets::Asset> ReadAssetObject(const Json& in, assets::AssetType type, DocumentReader& r);
// The record class named by {"type": name, ...} that is a `base`; fails otherwise. Null for null.
const RecordClass* ReadRecordType(const Json& in, const TypeInfo& base, DocumentReader& r);
void ReadPolymorphicFields(const Json& in, RefObject& object, const RecordClass& cls, DocumentReader& r);
std::shared_ptr<RefObject> CopyPolymorphic(const RefObject& from, const CloneMap& map);
// A dictionary document: checks the array of pairs; `keyText` of each key is what a duplicate names.
void ExpectPairs(const Json& in, DocumentReader& r);
[[noreturn]] void FailDuplicateKey(const Json& key, DocumentReader& r);
// Checks an array of `count` elements.
void ExpectArray(const Json& in, size_t count, std::string_view what, DocumentReader& r);
// Reads an object of a record's fields into `object`.
void ReadRecord(const Json& in, void* object, const FieldTable& table, DocumentReader& r);
// What the templates ask of a JSON value they read.
bool JsonIsNull(const Json& in);
bool JsonIsArray(const Json& in);
size_t JsonSize(const Json& in);
const Json& JsonElement(const Json& in, size_t index);

// Each Write* replaces `out` with the document form of the value.
void WriteNull(Json& out);
void WriteBool(Json& out, bool value);
void WriteSigned(Json& out, int64_t value);
void WriteUnsigned(Json& out, uint64_t value);
void WriteText(Json& out, const std::string& value);
void WriteNumber(Json& out, double value);
void WriteNumber(Json& out, float value);
void WriteEnum(Json& out, const TypeInfo& type, int64_t bits);
void WriteAsset(Json& out, const AssetRef& value);
void WriteAssetObject(Json& out, const assets::Asset* asset);
void WritePolymorphic(Json& out, const RefObject* object, DocumentWriter& w);
void WriteReference(Json& out, const EngineObject* target, const DocumentWriter& w);
void WriteRecord(Json& out, const void* object, const FieldTable& table, DocumentWriter& w);
// An empty array; AppendElement adds a null element to the array `out` and returns it.
void WriteArray(Json& out);
Json& AppendElement(Json& array);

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
    } else if constexpr (IsOptionalText<V>::value) {
        ReadOptionalText(in, out, r);
    } else if constexpr (IsAssetHandle<V>::value) {
        using T = typename IsAssetHandle<V>::Target;
        out = V(std::dynamic_pointer_cast<T>(ReadAssetObject(in, assets::AssetTypeOf<T>(), r)));
    } else if constexpr (IsPolymorphic<V>::value) {
        using B = typename IsPolymorphic<V>::Base;
        const RecordClass* cls = ReadRecordType(in, TypeOf<B>(), r);
        if (!cls) {
            out = nullptr;
            return;
        }
        std::shared_ptr<RefObject> made = cls->Create();
        ReadPolymorphicFields(in, *made, *cls, r);
        out = std::dynamic_pointer_cast<B>(made);
    } else if constexpr (IsDictionary<V>::value) {
        using K = typename IsDictionary<V>::Key;
        using W = typename IsDictionary<V>::Value;
        ExpectPairs(in, r);
        V items;
        const size_t count = JsonSize(in);
        for (size_t i = 0; i < count; ++i) {
            auto scope = r.Enter(i);
            const Json& pair = JsonElement(in, i);
            K key{};
            {
                auto keyScope = r.Enter(size_t{0});
                const Json& keyJson = JsonElement(pair, 0);
                ReadValue(keyJson, key, r);
                if (items.ContainsKey(key)) FailDuplicateKey(keyJson, r);
            }
            W value{};
            {
                auto valueScope = r.Enter(size_t{1});
                ReadValue(JsonElement(pair, 1), value, r);
            }
            items.Add(std::move(key), std::move(value));
        }
        out = std::move(items);
    } else if constexpr (IsHandleField<V>::value) {
        using T = typename IsHandleField<V>::Target;
        auto target = r.ResolveReference(in, TypeOf<T>().Name(), [](const EngineObject* o) {
            return dynamic_cast<const T*>(o) != nullptr;
        });
        out = V(std::dynamic_pointer_cast<T>(target));
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        if (!JsonIsArray(in)) r.Fail("expected an array");
        V items(JsonSize(in));
        for (size_t i = 0; i < items.size(); ++i) {
            auto scope = r.Enter(i);
            typename V::value_type item{};
            ReadValue(JsonElement(in, i), item, r);
            items[i] = std::move(item);
        }
        out = std::move(items);
    } else if constexpr (::kavo::detail::IsSharedList<V>::value) {
        if (JsonIsNull(in)) {
            out = nullptr;
            return;
        }
        auto items = std::make_shared<typename V::element_type>();
        ReadValue(in, *items, r);
        out = std::move(items);
    } else if constexpr (FieldRecord<V>) {
        ReadRecord(in, &out, RecordTable<V>(), r);
    } else {
        constexpr int n = MathArity<V>();
        ExpectArray(in, n, "numbers", r);
        auto members = MathMembers(out);
        for (int i = 0; i < n; ++i) {
            auto scope = r.Enter(static_cast<size_t>(i));
            ReadValue(JsonElement(in, static_cast<size_t>(i)), *members[static_cast<size_t>(i)], r);
        }
    }
}

template <class V>
void WriteValue(const V& v, Json& out, DocumentWriter& w) {
    if constexpr (std::is_same_v<V, bool>) {
        WriteBool(out, v);
    } else if constexpr (IntegerField<V>) {
        if constexpr (std::is_signed_v<V>) {
            WriteSigned(out, static_cast<int64_t>(v));
        } else {
            WriteUnsigned(out, static_cast<uint64_t>(v));
        }
    } else if constexpr (std::is_same_v<V, std::string>) {
        WriteText(out, v);
    } else if constexpr (std::is_floating_point_v<V>) {
        if constexpr (std::is_same_v<V, float>) {
            WriteNumber(out, v);
        } else {
            WriteNumber(out, static_cast<double>(v));
        }
    } else if constexpr (std::is_enum_v<V>) {
        WriteEnum(out, TypeOf<V>(), ::kavo::detail::EnumBits(v));
    } else if constexpr (std::is_same_v<V, AssetRef>) {
        WriteAsset(out, v);
    } else if constexpr (IsOptionalText<V>::value) {
        if (v) {
            WriteText(out, *v);
        } else {
            WriteNull(out);
        }
    } else if constexpr (IsAssetHandle<V>::value) {
        WriteAssetObject(out, v.Get());
    } else if constexpr (IsPolymorphic<V>::value) {
        WritePolymorphic(out, v.get(), w);
    } else if constexpr (IsDictionary<V>::value) {
        WriteArray(out);
        for (const auto& [key, value] : v) {
            Json& pair = AppendElement(out);
            WriteArray(pair);
            WriteValue(key, AppendElement(pair), w);
            WriteValue(value, AppendElement(pair), w);
        }
    } else if constexpr (IsHandleField<V>::value) {
        WriteReference(out, v.Get(), w);
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        WriteArray(out);
        for (const auto& item : v)
            WriteValue<typename V::value_type>(item, AppendElement(out), w);
    } else if constexpr (::kavo::detail::IsSharedList<V>::value) {
        if (v) {
            WriteValue(*v, out, w);
        } else {
            WriteNull(out);
        }
    } else if constexpr (FieldRecord<V>) {
        WriteRecord(out, &v, RecordTable<V>(), w);
    } else {
        WriteArray(out);
        for (auto* member : MathMembers(const_cast<V&>(v)))
            WriteValue(*member, AppendElement(out), w);
    }
}

// The document form of a value, for code that has the JSON library.
template <class V, class J = Json>
J WriteValue(const V& v, DocumentWriter& w) {
    J out;
    WriteValue(v, out, w);
    return out;
}

template <class V>
void CopyValue(const V& from, V& to, const CloneMap& map) {
    if constexpr (IsAssetHandle<V>::value) {
        to = from;  // assets are shared, never copied
    } else if constexpr (IsHandleField<V>::value) {
        to = map.Remap(from);
    } else if constexpr (IsPolymorphic<V>::value) {
        using B = typename IsPolymorphic<V>::Base;
        to = from ? std::dynamic_pointer_cast<B>(CopyPolymorphic(*from, map)) : nullptr;
    } else if constexpr (IsDictionary<V>::value) {
        if constexpr (NeedsDeepCopy<typename IsDictionary<V>::Value>()) {
            V copy;
            for (const auto& [key, value] : from) {
                typename IsDictionary<V>::Value item{};
                CopyValue(value, item, map);
                copy.Add(key, std::move(item));
            }
            to = std::move(copy);
        } else {
            to = from;
        }
    } else if constexpr (::kavo::detail::IsStdVector<V>::value) {
        if constexpr (NeedsDeepCopy<typename V::value_type>()) {
            to.resize(from.size());
            for (size_t i = 0; i < from.size(); ++i)
                CopyValue(from[i], to[i], map);
        } else {
            to = from;
        }
    } else if constexpr (::kavo::detail::IsSharedList<V>::value) {
        // The copy holds a list of its own.
        if (!from) {
            to = nullptr;
            return;
        }
        auto items = std::make_shared<typename V::element_type>();
        CopyValue(*from, *items, map);
        to = std::move(items);
    } else if constexpr (FieldRecord<V>) {
        const FieldTable& table = RecordTable<V>();
        for (const SerializedField& field : table.Fields())
            field.codec->Copy(&from, &to, map);
    } else {
        to = from;
    }
}

// The codec of one member variable: reads, writes and copies bound to the member. Only these three small
// functions are compiled per class and member type.
template <class T, class V>
std::unique_ptr<FieldCodec> MemberCodec(V T::*member) {
    return std::make_unique<FieldCodec>(
        [member](const Json& value, void* object, DocumentReader& reader) {
            ReadValue(value, static_cast<T*>(object)->*member, reader);
        },
        [member](const void* object, Json& out, DocumentWriter& writer) {
            WriteValue(static_cast<const T*>(object)->*member, out, writer);
        },
        [member](const void* from, void* to, const CloneMap& map) {
            CopyValue(static_cast<const T*>(from)->*member, static_cast<T*>(to)->*member, map);
        });
}

// The table of a record, described on its first use (in whichever module uses it first).
const FieldTable& RecordFields(const TypeInfo& type, void (*describe)(AfterLoadHooks& afterLoad));

template <class V>
const FieldTable& RecordTable() {
    static const FieldTable& table = RecordFields(TypeOf<V>(), [](AfterLoadHooks& afterLoad) {
        FieldList<V> list(afterLoad);
        V::DescribeFields(list);
    });
    return table;
}

}  // namespace detail

}  // namespace kavo::platform
