// The class table: per class its properties (name, value type, boxed getter and setter, an optional storage
// codec, an optional change event), its events (name → multicast list) and its static functions. A class
// declares them once, beside its definition; the members of its registered base classes are found through
// the type registry's BaseType() chain. Documents, Instantiate, the tree dump, the reflection helpers and
// binding all read these entries.
//
//   void Slider::DescribeFields(FieldList<Slider>& f) {       // documents' builder; MemberList<T> is the
//       f.Event("onValueChanged", &Slider::onValueChanged)     // same without storage
//           .Field("value", &Slider::m_value)                 // stored: documents read and write m_value
//           .Access(&Slider::Value, &Slider::SetValue)        // boxed reads and writes use the accessors
//           .Notifies("onValueChanged");                      // the change event of the property
//   }
//
//   const PropertyInfo* p = MemberTable::FindProperty(slider->GetType(), "value");
//   p->ValueType() == TypeOf<float>();  p->SetValue(slider.get(), Object(0.5f));
//   MemberTable::FindEvent(TypeOf<Slider>(), "onValueChanged")->List<void(float)>(*slider).Add(...);
//
// Boxed values are exact-type: a property of float takes an Object holding a float (null sets the type's
// default); anything else raises CastError naming the property. Numeric conversion is the caller's choice
// (TypeExt converts the way its callers expect). Registration normally runs at static initialisation (or on
// the first use of a record); entries are never freed and their addresses are stable. Lookups may run on
// any thread; declaring members is for the main thread or static initialisation.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/errors.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace kavo {

class EventInfo;
class PropertyInfo;

// A getter, setter or hook of the class table: a plain function and the small state it reads (a member
// pointer, an accessor's member-function pointer, a variable's address). Every declared member has its own
// callable type; unlike std::function, this needs no type information, manager or heap per type, which
// otherwise makes most of the code a class's member declaration compiles to.
template <class Sig>
class MemberAccessor;
template <class R, class... A>
class MemberAccessor<R(A...)> {
  public:
    MemberAccessor() = default;
    MemberAccessor(std::nullptr_t) {}
    template <class F>
    requires(!std::is_same_v<F, MemberAccessor> && std::is_invocable_r_v<R, const F&, A...>)
        MemberAccessor(F f)
        : m_call(&Call<F>) {
        static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= kStateSize &&
                          alignof(F) <= alignof(void*),
                      "an accessor keeps only small, trivially copyable state (member or function pointers)");
        ::new (static_cast<void*>(m_state)) F(f);
    }

    explicit operator bool() const { return m_call != nullptr; }
    R operator()(A... args) const { return m_call(m_state, std::forward<A>(args)...); }

  private:
    static constexpr size_t kStateSize = 2 * sizeof(void*);  // a member-function pointer

    template <class F>
    static R Call(const unsigned char* state, A... args) {
        return (*std::launder(reinterpret_cast<const F*>(state)))(std::forward<A>(args)...);
    }

    alignas(void*) unsigned char m_state[kStateSize] = {};
    R (*m_call)(const unsigned char*, A...) = nullptr;
};

// What a storage layer (documents) attaches to a property to read, write and copy it. The table only keeps
// it; the storage layer knows its own derived type.
class PropertyCodec {
  public:
    virtual ~PropertyCodec() = default;
};

namespace detail {

[[noreturn]] void ThrowNoTarget();
[[noreturn]] void ThrowWrongTarget();
[[noreturn]] void ThrowReadOnly(const PropertyInfo& property);
[[noreturn]] void ThrowWrongValue(const PropertyInfo& property, const Object& value);
[[noreturn]] void ThrowWrongSignature(const EventInfo& event, const TypeInfo& asked);

// A list held by a shared pointer (a value that keeps one list object): boxed as its list, null as null.
template <class V>
struct IsSharedList : std::false_type {};
template <class E, class A>
struct IsSharedList<std::shared_ptr<std::vector<E, A>>> : std::true_type {};

template <class V>
Object Box(const V& v) {
    if constexpr (IsSharedList<V>::value) {
        return v ? Object(*v) : Object();
    } else {
        return Object(v);
    }
}

template <class T>
struct HandleTarget {};
template <class T>
struct HandleTarget<platform::Handle<T>> {
    using Type = T;
};

// The value of `in` as V: exact reads, a null gives V's default, handles and lists of them unbox their
// objects. False when `in` holds something else.
template <class V>
bool Unbox(const Object& in, V& out) {
    if (in.IsNull()) {
        out = V{};
        return true;
    }
    if constexpr (IsHandle<V>::value) {
        auto target = in.RefAs<typename HandleTarget<V>::Type>();
        if (!target) return false;
        out = V(target);
        return true;
    } else if constexpr (IsStdVector<V>::value && !std::is_same_v<V, std::vector<Object>>) {
        const std::vector<Object>* items = in.Items();
        if (!items) return false;
        V result;
        result.reserve(items->size());
        for (const Object& item : *items) {
            typename V::value_type value{};
            if (!Unbox(item, value)) return false;
            result.push_back(std::move(value));
        }
        out = std::move(result);
        return true;
    } else if constexpr (IsSharedList<V>::value) {
        typename V::element_type items;
        if (!Unbox(in, items)) return false;
        out = std::make_shared<typename V::element_type>(std::move(items));
        return true;
    } else {
        return in.TryGet(out);
    }
}

// The instance as T*, or null when it is not one.
template <class T>
void* SelfOf(RefObject* instance) {
    if constexpr (std::is_polymorphic_v<T>) {
        return dynamic_cast<T*>(instance);
    } else {
        return nullptr;  // not a reference class: reached through its storage only
    }
}

}  // namespace detail

// What declares a property, whatever its value type.
struct PropertyDesc {
    std::string name;
    const TypeInfo* declaringType = nullptr;
    bool isStatic = false;
    bool isField = false;
    bool isPublic = true;
    // The instance as the declaring class, or null when it is not one (a static property needs none).
    void* (*self)(RefObject*) = nullptr;
};

// One property of one class.
class PropertyInfo {
  public:
    virtual ~PropertyInfo() = default;
    PropertyInfo(const PropertyInfo&) = delete;
    PropertyInfo& operator=(const PropertyInfo&) = delete;

    const std::string& Name() const { return m_name; }
    const TypeInfo& DeclaringType() const { return *m_declaringType; }
    const TypeInfo& ValueType() const { return *m_valueType; }
    bool IsStatic() const { return m_isStatic; }
    bool IsPublic() const { return m_isPublic; }
    // A member variable read and written as it is (a field), rather than a value behind accessors.
    bool IsField() const { return m_isField; }
    virtual bool CanWrite() const = 0;
    // The event raised when the value really changes, or null.
    const EventInfo* ChangeEvent() const { return m_changeEvent; }
    // What a storage layer attached, or null.
    const PropertyCodec* Codec() const { return m_codec.get(); }

    // The value on `instance` (ignored for a static property). ArgumentError for a null instance or one of
    // another class.
    Object GetValue(const RefObject* instance) const { return GetOn(Self(const_cast<RefObject*>(instance))); }
    // Sets it; CastError for a value of another type, InvalidOperationError for a read-only property.
    void SetValue(RefObject* instance, const Object& value) const { SetOn(Self(instance), value); }

    // The same on a value of the declaring class reached without a RefObject (a record): `self` points to
    // one (null for a static property).
    virtual Object GetOn(const void* self) const = 0;
    virtual void SetOn(void* self, const Object& value) const = 0;

    // Declaration only.
    void SetChangeEvent(const EventInfo* event) { m_changeEvent = event; }
    void SetCodec(std::unique_ptr<PropertyCodec> codec) { m_codec = std::move(codec); }
    void SetIsField(bool isField) { m_isField = isField; }

  protected:
    PropertyInfo(PropertyDesc d, const TypeInfo& valueType);

  private:
    void* Self(RefObject* instance) const;

    std::string m_name;
    const TypeInfo* m_declaringType;
    const TypeInfo* m_valueType;
    bool m_isStatic;
    bool m_isField;
    bool m_isPublic;
    void* (*m_self)(RefObject*);
    const EventInfo* m_changeEvent = nullptr;
    std::unique_ptr<PropertyCodec> m_codec;
};

// A property of value type V, with typed access for callers that know V (binding).
template <class V>
class ValueProperty final : public PropertyInfo {
  public:
    static_assert(!std::is_same_v<V, char>, "a char is not a boxable value");
    using Getter = MemberAccessor<V(const void* self)>;
    using Setter = MemberAccessor<void(void* self, V value)>;

    ValueProperty(PropertyDesc d, Getter get, Setter set)
        : PropertyInfo(std::move(d), TypeOf<V>()), m_get(std::move(get)), m_set(std::move(set)) {}

    bool CanWrite() const override { return static_cast<bool>(m_set); }
    Object GetOn(const void* self) const override { return detail::Box(m_get(self)); }
    void SetOn(void* self, const Object& value) const override {
        if (!m_set) detail::ThrowReadOnly(*this);
        V v{};
        if (!detail::Unbox(value, v)) detail::ThrowWrongValue(*this, value);
        m_set(self, std::move(v));
    }

    V Get(const void* self) const { return m_get(self); }
    void Set(void* self, V value) const {
        if (!m_set) detail::ThrowReadOnly(*this);
        m_set(self, std::move(value));
    }

    // Declaration only: public reads and writes go through these from now on.
    void SetAccessors(Getter get, Setter set) {
        m_get = std::move(get);
        m_set = std::move(set);
    }

  private:
    Getter m_get;
    Setter m_set;
};

// One event of one class: a multicast list member.
class EventInfo {
  public:
    struct Options {
        std::string name;
        const TypeInfo* declaringType = nullptr;
        const TypeInfo* listType = nullptr;  // TypeOf<MulticastDelegate<Sig>>
        void* (*self)(RefObject*) = nullptr;
        MemberAccessor<void*(void* self)> list;
    };
    explicit EventInfo(Options o) : m_o(std::move(o)) {}
    EventInfo(const EventInfo&) = delete;
    EventInfo& operator=(const EventInfo&) = delete;

    const std::string& Name() const { return m_o.name; }
    const TypeInfo& DeclaringType() const { return *m_o.declaringType; }
    // The list's type, MulticastDelegate<Sig>.
    const TypeInfo& ListType() const { return *m_o.listType; }
    template <class Sig>
    bool Is() const {
        return m_o.listType == &TypeOf<MulticastDelegate<Sig>>();
    }

    // The list on `instance`. CastError when the event's signature is not Sig, ArgumentError for an
    // instance of another class.
    template <class Sig>
    MulticastDelegate<Sig>& List(RefObject& instance) const {
        return ListOn<Sig>(Self(instance));
    }
    // The same on a value of the declaring class reached without a RefObject.
    template <class Sig>
    MulticastDelegate<Sig>& ListOn(void* self) const {
        if (!Is<Sig>()) detail::ThrowWrongSignature(*this, TypeOf<MulticastDelegate<Sig>>());
        return *static_cast<MulticastDelegate<Sig>*>(m_o.list(self));
    }

  private:
    void* Self(RefObject& instance) const;

    Options m_o;
};

// A static function taking boxed arguments.
class MethodInfo {
  public:
    using Invoker = std::function<Object(std::span<const Object> args)>;
    MethodInfo(std::string name, const TypeInfo& declaringType, bool isPublic, Invoker invoke)
        : m_name(std::move(name)),
          m_declaringType(&declaringType),
          m_isPublic(isPublic),
          m_invoke(std::move(invoke)) {}
    MethodInfo(const MethodInfo&) = delete;
    MethodInfo& operator=(const MethodInfo&) = delete;

    const std::string& Name() const { return m_name; }
    const TypeInfo& DeclaringType() const { return *m_declaringType; }
    bool IsStatic() const { return true; }
    bool IsPublic() const { return m_isPublic; }
    Object Invoke(std::span<const Object> args) const { return m_invoke(args); }

  private:
    std::string m_name;
    const TypeInfo* m_declaringType;
    bool m_isPublic;
    Invoker m_invoke;
};

// The table itself.
class MemberTable {
  public:
    MemberTable() = delete;

    // Declaration. A name declared twice by one class (properties among properties, events among events)
    // raises InvalidOperationError.
    static PropertyInfo& AddProperty(std::unique_ptr<PropertyInfo> property);
    static EventInfo& AddEvent(std::unique_ptr<EventInfo> event);
    static MethodInfo& AddMethod(std::unique_ptr<MethodInfo> method);

    // What `type` declares itself, in declaration order.
    static std::vector<const PropertyInfo*> DeclaredProperties(const TypeInfo& type);
    static std::vector<const EventInfo*> DeclaredEvents(const TypeInfo& type);
    static std::vector<const MethodInfo*> DeclaredMethods(const TypeInfo& type);

    // The member of that name on `type` or its registered bases, nearest first; null when none.
    static const PropertyInfo* FindProperty(const TypeInfo& type, std::string_view name);
    static const EventInfo* FindEvent(const TypeInfo& type, std::string_view name);
    static const MethodInfo* FindMethod(const TypeInfo& type, std::string_view name);
    // By name and type: null when there is none or it has another type.
    template <class V>
    static const ValueProperty<V>* FindProperty(const TypeInfo& type, std::string_view name) {
        return dynamic_cast<const ValueProperty<V>*>(FindProperty(type, name));
    }
    template <class Sig>
    static const EventInfo* FindEvent(const TypeInfo& type, std::string_view name) {
        const EventInfo* e = FindEvent(type, name);
        return e && e->Is<Sig>() ? e : nullptr;
    }
};

// What a class's member declaration fills in, beside the class:
//   MemberList<Hero> m;
//   m.Field("hp", &Hero::hp).Property("Level", &Hero::Level, &Hero::SetLevel).Event("died", &Hero::died);
template <class T>
class MemberList {
  public:
    MemberList() = default;

    // A member variable: boxed reads and writes go to it directly.
    template <class V>
    MemberList& Field(std::string name, V T::*member) {
        auto p = std::make_unique<ValueProperty<V>>(
            Options(std::move(name), true),
            [member](const void* self) -> V { return static_cast<const T*>(self)->*member; },
            [member](void* self, V v) { static_cast<T*>(self)->*member = std::move(v); });
        m_last = &MemberTable::AddProperty(std::move(p));
        return *this;
    }

    // A value behind a const getter and, optionally, a one-argument setter.
    template <class R, class S = std::nullptr_t>
    MemberList& Property(std::string name, R (T::*getter)() const, S setter = nullptr) {
        using V = std::remove_cvref_t<R>;
        auto p = std::make_unique<ValueProperty<V>>(Options(std::move(name), false), Getter<V>(getter),
                                                    Setter<V>(setter));
        m_last = &MemberTable::AddProperty(std::move(p));
        return *this;
    }

    // The last field is read and written through the class's own accessors (which may clamp, validate and
    // raise the change event); storage still reaches the variable itself.
    template <class R, class S = std::nullptr_t>
    MemberList& Access(R (T::*getter)() const, S setter = nullptr) {
        using V = std::remove_cvref_t<R>;
        auto* p = dynamic_cast<ValueProperty<V>*>(RequireLast("Access"));
        if (!p) ThrowMismatch("its accessors do not take its type");
        p->SetAccessors(Getter<V>(getter), Setter<V>(setter));
        p->SetIsField(false);
        return *this;
    }

    template <class Sig>
    MemberList& Event(std::string name, MulticastDelegate<Sig> T::*member) {
        EventInfo::Options o;
        o.name = std::move(name);
        o.declaringType = &TypeOf<T>();
        o.listType = &TypeOf<MulticastDelegate<Sig>>();
        o.self = &detail::SelfOf<T>;
        o.list = [member](void* self) -> void* { return &(static_cast<T*>(self)->*member); };
        m_events.push_back(&MemberTable::AddEvent(std::make_unique<EventInfo>(std::move(o))));
        return *this;
    }

    // The last property's change event: one declared earlier in this list.
    MemberList& Notifies(std::string_view eventName) {
        PropertyInfo* p = RequireLast("Notifies");
        for (const EventInfo* e : m_events)
            if (e->Name() == eventName) {
                p->SetChangeEvent(e);
                return *this;
            }
        ThrowMismatch("its change event is not declared before it");
    }

    // The property declared last, or null.
    PropertyInfo* Last() const { return m_last; }

  private:
    static PropertyDesc Options(std::string name, bool isField) {
        return {std::move(name), &TypeOf<T>(), false, isField, true, &detail::SelfOf<T>};
    }

    template <class V, class R>
    static typename ValueProperty<V>::Getter Getter(R (T::*getter)() const) {
        return [getter](const void* self) -> V { return (static_cast<const T*>(self)->*getter)(); };
    }
    template <class V, class S>
    static typename ValueProperty<V>::Setter Setter(S setter) {
        if constexpr (std::is_null_pointer_v<S>) {
            return nullptr;
        } else {
            return [setter](void* self, V v) { (static_cast<T*>(self)->*setter)(std::move(v)); };
        }
    }

    PropertyInfo* RequireLast(std::string_view what) const {
        if (!m_last) throw InvalidOperationError(std::string(what) + " needs a property declared before it");
        return m_last;
    }
    [[noreturn]] void ThrowMismatch(std::string_view why) const {
        throw InvalidOperationError(TypeOf<T>().Name() + "." + m_last->Name() + ": " + std::string(why));
    }

    PropertyInfo* m_last = nullptr;
    std::vector<const EventInfo*> m_events;
};

}  // namespace kavo
