// A dictionary that keeps its entries in insertion order: iteration, dumps and documents see them in the
// order they were added. Keys are hashed (std::hash; enumerations and texts included). Removing an entry
// keeps the order of the others.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace kavo {

template <class K, class V>
class OrderedDictionary {
  public:
    using Entry = std::pair<K, V>;

    OrderedDictionary() = default;

    size_t Count() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    bool ContainsKey(const K& key) const { return m_index.find(key) != m_index.end(); }
    // Adds an entry at the end; ArgumentError when the key is there already.
    void Add(K key, V value) {
        if (!TryAdd(std::move(key), std::move(value)))
            throw ArgumentError("An item with the same key has already been added");
    }
    // Adds an entry at the end; false (and nothing changed) when the key is there already.
    bool TryAdd(K key, V value) {
        if (ContainsKey(key)) return false;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(std::move(key), std::move(value));
        return true;
    }
    // Replaces the value of a key in place, or adds it at the end.
    void Set(K key, V value) {
        if (V* existing = Find(key)) {
            *existing = std::move(value);
            return;
        }
        TryAdd(std::move(key), std::move(value));
    }
    V* Find(const K& key) {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    const V* Find(const K& key) const { return const_cast<OrderedDictionary*>(this)->Find(key); }
    // The value of a key; ArgumentError when it is not there.
    const V& At(const K& key) const {
        if (const V* v = Find(key)) return *v;
        throw ArgumentError("The given key was not present in the dictionary");
    }
    bool Remove(const K& key) {
        auto it = m_index.find(key);
        if (it == m_index.end()) return false;
        const size_t at = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : m_index)
            if (i > at) --i;
        return true;
    }
    void Clear() {
        m_entries.clear();
        m_index.clear();
    }

    friend bool operator==(const OrderedDictionary& a, const OrderedDictionary& b) {
        return a.m_entries == b.m_entries;
    }

  private:
    std::vector<Entry> m_entries;
    std::unordered_map<K, size_t> m_index;
};

}  // namespace kavo
