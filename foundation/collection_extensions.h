// List, array and dictionary helpers, a list comparer, one shared empty value per type, a dictionary the
// serializer can store, byte-order reversal and random integer ids. Main thread only, except IDHelper.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/shared_static.h"
#include "platform/core/format.h"

namespace kavo {

// A uniform draw in [minInclusive, maxExclusive), the shape of the engine's random range.
using RandomRange = std::function<int(int minInclusive, int maxExclusive)>;
// The process-wide source (seeded from the system's random device; SeedDefaultRandom for tests).
int DefaultRandomRange(int minInclusive, int maxExclusive);
void SeedDefaultRandom(uint64_t seed);

class ListExt {
  public:
    ListExt() = delete;

    // Removes and returns the last element; T's default when empty.
    template <class T>
    static T Pop(std::vector<T>& list) {
        if (list.empty()) return T{};
        T v = std::move(list.back());
        list.pop_back();
        return v;
    }
    // Removes and returns the first element; T's default when empty.
    template <class T>
    static T Shift(std::vector<T>& list) {
        if (list.empty()) return T{};
        T v = std::move(list.front());
        list.erase(list.begin());
        return v;
    }
    // A new array: items, then the list's elements; the list is unchanged.
    template <class T>
    static std::vector<T> Unshift(const std::vector<T>& inst, std::span<const T> items) {
        std::vector<T> out;
        out.reserve(items.size() + inst.size());
        out.insert(out.end(), items.begin(), items.end());
        out.insert(out.end(), inst.begin(), inst.end());
        return out;
    }

    // Removes by moving the last element into `index`. False (and -1) when `index` is not an element's.
    // curMoveItemIndex is `index`, or -1 when the removed element was the last.
    template <class T>
    static bool FastRemoveAt(std::vector<T>& list, int index, int& curMoveItemIndex) {
        curMoveItemIndex = -1;
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
        const size_t last = list.size() - 1;
        if (static_cast<size_t>(index) != last) {
            list[static_cast<size_t>(index)] = std::move(list[last]);
            curMoveItemIndex = index;
        }
        list.pop_back();
        return true;
    }
    template <class T>
    static bool FastRemoveAt(std::vector<T>& list, int index) {
        int moved = -1;
        return FastRemoveAt(list, index, moved);
    }
    template <class T>
    static bool FastRemove(std::vector<T>& list, const T& item) {
        auto it = std::find(list.begin(), list.end(), item);
        return it != list.end() && FastRemoveAt(list, static_cast<int>(it - list.begin()));
    }

    // `index` is in range and the element there is `item` (== : identity for pointers, value otherwise).
    template <class T>
    static bool VerifyIndex(const std::vector<T>& list, int index, const T& item) {
        return index >= 0 && static_cast<size_t>(index) < list.size() &&
               list[static_cast<size_t>(index)] == item;
    }

    // The element, or defValue when `index` is outside the list (negative included).
    template <class T>
    static T SafeGetValue(const std::vector<T>& list, int index, T defValue = T{}) {
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return defValue;
        return list[static_cast<size_t>(index)];
    }
    template <class T>
    static bool SafeSetValue(std::vector<T>& list, int index, T value) {
        if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
        list[static_cast<size_t>(index)] = std::move(value);
        return true;
    }

    // The first index from `start` (clamped to 0) whose element equals `value`, by equalsFun when given.
    // A count above 0 limits the search to indexes below min(count, size). -1 when absent.
    template <class T>
    static int IndexOf(const std::vector<T>& list, const T& value, int start = 0, int count = 0,
                       const std::function<bool(const T&, const T&)>& equalsFun = nullptr) {
        size_t end = list.size();
        if (count > 0) end = std::min(end, static_cast<size_t>(count));
        for (size_t i = static_cast<size_t>(std::max(start, 0)); i < end; ++i) {
            if (equalsFun ? equalsFun(list[i], value) : list[i] == value) return static_cast<int>(i);
        }
        return -1;
    }

    // An element at an index drawn from `random` in [0, size); T's default when empty.
    template <class T>
    static T GetRnd(const std::vector<T>& list, const RandomRange& random) {
        if (list.empty()) return T{};
        return list[static_cast<size_t>(random(0, static_cast<int>(list.size())))];
    }

    // Key -> element; a later element replaces an earlier one with the same key.
    template <class T, class GetKey>
    static auto ToDictionary(const std::vector<T>& list, GetKey getKeyHandler) {
        using K = std::remove_cvref_t<std::invoke_result_t<GetKey&, const T&>>;
        std::unordered_map<K, T> out;
        out.reserve(list.size());
        for (const T& item : list)
            out.insert_or_assign(getKeyHandler(item), item);
        return out;
    }

    // Sorts in place by the key, stable, ascending or descending.
    template <class T, class KeySelector>
    static void OrderSelf(std::vector<T>& source, KeySelector keySelector, bool isDescending = false) {
        if (isDescending) {
            std::stable_sort(source.begin(), source.end(),
                             [&](const T& a, const T& b) { return keySelector(b) < keySelector(a); });
        } else {
            std::stable_sort(source.begin(), source.end(),
                             [&](const T& a, const T& b) { return keySelector(a) < keySelector(b); });
        }
    }

    static bool ContainsByUint(std::span<const uint32_t> list, uint32_t value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    static bool EqualsUInt(uint32_t a, uint32_t b) { return a == b; }
};

class ListExtensions {
  public:
    ListExtensions() = delete;

    // Keeps the first occurrence of each element, in order.
    template <class T, class Hash = std::hash<T>>
    static void RemoveDuplicate(std::vector<T>& list) {
        std::unordered_set<T, Hash> seen;
        seen.reserve(list.size());
        std::erase_if(list, [&](const T& v) { return !seen.insert(v).second; });
    }

    // Fisher-Yates: every order equally likely. (Swapping each element with one drawn from the whole
    // range, as a naive shuffle does, favours some orders.)
    template <class T>
    static void Shuffle(std::span<T> list, const RandomRange& random = DefaultRandomRange) {
        const int n = static_cast<int>(list.size());
        for (int i = n - 1; i > 0; --i) {
            const int j = random(0, i + 1);
            if (j != i) std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }
    template <class T>
    static void Shuffle(std::vector<T>& list, const RandomRange& random = DefaultRandomRange) {
        Shuffle(std::span<T>(list), random);
    }
};

class ArrayExtensions {
  public:
    ArrayExtensions() = delete;

    // A new array of the distinct elements in first-occurrence order.
    template <class T, class Hash = std::hash<T>>
    static std::vector<T> RemoveDuplicate(std::span<const T> array) {
        std::vector<T> out(array.begin(), array.end());
        ListExtensions::RemoveDuplicate<T, Hash>(out);
        return out;
    }
    template <class T>
    static void Shuffle(std::span<T> array, const RandomRange& random = DefaultRandomRange) {
        ListExtensions::Shuffle(array, random);
    }
    // A new array of U; elements that are not U (and null ones) become null.
    template <class T, class U>
    static std::vector<std::shared_ptr<U>> Cast(std::span<const std::shared_ptr<T>> array) {
        std::vector<std::shared_ptr<U>> out;
        out.reserve(array.size());
        for (const auto& item : array)
            out.push_back(std::dynamic_pointer_cast<U>(item));
        return out;
    }
};

class DictionaryExtensions {
  public:
    DictionaryExtensions() = delete;

    // Removes every entry for which filter(key, value) is true. The keys are collected first, in a list of
    // this call's own, so that a filter may use RemoveAll on other dictionaries.
    template <class Map, class Filter>
    static void RemoveAll(Map& dic, Filter filter) {
        std::vector<typename Map::key_type> sweepList;
        for (const auto& [key, value] : dic)
            if (filter(key, value)) sweepList.push_back(key);
        for (const auto& key : sweepList)
            dic.erase(key);
    }
};

template <class T, class Hash = std::hash<T>>
class ListComparer final {
  public:
    static const ListComparer& Default() {
        static const ListComparer defaultComparer;
        return defaultComparer;
    }
    // Same length and equal elements in order.
    bool Equals(const std::vector<T>& x, const std::vector<T>& y) const { return x == y; }
    // The exclusive-or of the elements' hashes; 0 for an empty list.
    size_t GetHashCode(const std::vector<T>& list) const {
        size_t h = 0;
        for (const T& v : list)
            h ^= Hash{}(v);
        return h;
    }
    // As a hasher and an equality for unordered containers keyed by lists.
    size_t operator()(const std::vector<T>& list) const { return GetHashCode(list); }
    bool operator()(const std::vector<T>& x, const std::vector<T>& y) const { return Equals(x, y); }
};

// One instance of T per process, made by its parameterless constructor on first read and never replaced.
// Shared by every caller: read only.
template <class T>
class EmptyValue {
  public:
    static const T& Value() { return detail::SharedInstance<Holder>().g_value; }

  private:
    struct Holder {
        const T g_value{};
    };
};

// A dictionary with the engine serializer's two callbacks: `data` holds the pairs only around
// serialization.
template <class TKey, class TValue, class Hash = std::hash<TKey>, class Eq = std::equal_to<TKey>>
class SerializableDictionary final : public std::unordered_map<TKey, TValue, Hash, Eq> {
  public:
    struct KeyValuePair {
        TKey Key;
        TValue Value;
        friend bool operator==(const KeyValuePair&, const KeyValuePair&) = default;
    };

    std::optional<std::vector<KeyValuePair>> data;

    // Before the engine writes the object: the current pairs in enumeration order.
    void OnBeforeSerialize() {
        std::vector<KeyValuePair> pairs;
        pairs.reserve(this->size());
        for (const auto& [k, v] : *this)
            pairs.push_back({k, v});
        data = std::move(pairs);
    }

    // After the engine read the object: the dictionary is rebuilt from `data`, which is then dropped. A
    // repeated key is logged and its later pairs skipped, so the pairs after it are still kept.
    void OnAfterDeserialize() {
        this->clear();
        if (data) {
            for (auto& pair : *data) {
                if (!this->try_emplace(pair.Key, pair.Value).second) LogDuplicateKey(pair.Key);
            }
        }
        data.reset();
    }

  private:
    static void LogDuplicateKey(const TKey& key);
};

namespace detail {
void LogDictionaryError(const std::string& text);
}

template <class TKey, class TValue, class Hash, class Eq>
void SerializableDictionary<TKey, TValue, Hash, Eq>::LogDuplicateKey(const TKey& key) {
    detail::LogDictionaryError(Format("An item with the same key has already been added. Key: {0}", key));
}

class Endian {
  public:
    Endian() = delete;
    static constexpr uint16_t ReverseBytes(uint16_t value) { return __builtin_bswap16(value); }
    static constexpr uint32_t ReverseBytes(uint32_t value) { return __builtin_bswap32(value); }
    static constexpr uint64_t ReverseBytes(uint64_t value) { return __builtin_bswap64(value); }
};

class IDHelper {
  public:
    IDHelper() = delete;
    // A new id from IdSource::Default(): never 0 and never one still held. Release it when done with it.
    static int32_t GetGuid();
    static void Release(int32_t id);
};

}  // namespace kavo
