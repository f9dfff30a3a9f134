// A dictionary that keeps its entries in insertion order: iteration, dumps and documents see them in the
// order they were added. Removing an entry keeps the order of the others.
//
// Most dictionaries hold a handful of entries (a bind's selection, a table of a few data), and many of them
// sit in objects that are walked often: a small one finds keys by comparing them in order and carries
// only a null index pointer; from kIndexedFrom entries on, keys are hashed (std::hash; enumerations and
// texts included) in an index made then.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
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

    static constexpr size_t kIndexedFrom = 9;

    OrderedDictionary() = default;
    OrderedDictionary(const OrderedDictionary& o)
        : m_entries(o.m_entries), m_index(o.m_index ? std::make_unique<Index>(*o.m_index) : nullptr) {}
    OrderedDictionary& operator=(const OrderedDictionary& o) {
        if (this != &o) *this = OrderedDictionary(o);
        return *this;
    }
    OrderedDictionary(OrderedDictionary&& o) noexcept
        : m_entries(std::exchange(o.m_entries, {})), m_index(std::move(o.m_index)) {}
    OrderedDictionary& operator=(OrderedDictionary&& o) noexcept {
        m_entries = std::exchange(o.m_entries, {});
        m_index = std::move(o.m_index);
        return *this;
    }

    size_t Count() const { return m_entries.size(); }
    bool IsEmpty() const { return m_entries.empty(); }
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }
    auto begin() { return m_entries.begin(); }
    auto end() { return m_entries.end(); }
    const std::vector<Entry>& Entries() const { return m_entries; }

    bool ContainsKey(const K& key) const { return IndexOf(key) < m_entries.size(); }
    // Adds an entry at the end; ArgumentError when the key is there already.
    void Add(K key, V value) {
        if (!TryAdd(std::move(key), std::move(value)))
            throw ArgumentError("An item with the same key has already been added");
    }
    // Adds an entry at the end; false (and nothing changed) when the key is there already.
    bool TryAdd(K key, V value) {
        if (ContainsKey(key)) return false;
        if (m_index) {
            const auto slot = m_index->emplace(key, m_entries.size()).first;
            try {
                m_entries.emplace_back(std::move(key), std::move(value));
            } catch (...) {
                m_index->erase(slot);
                throw;
            }
        } else if (m_entries.size() + 1 >= kIndexedFrom) {
            // The index is made aside, so that a failure leaves the dictionary as it was.
            auto index = MakeIndex();
            index->emplace(key, m_entries.size());
            m_entries.emplace_back(std::move(key), std::move(value));
            m_index = std::move(index);
        } else {
            m_entries.emplace_back(std::move(key), std::move(value));
        }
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
        const size_t at = IndexOf(key);
        return at < m_entries.size() ? &m_entries[at].second : nullptr;
    }
    const V* Find(const K& key) const { return const_cast<OrderedDictionary*>(this)->Find(key); }
    // The value of a key; ArgumentError when it is not there.
    const V& At(const K& key) const {
        if (const V* v = Find(key)) return *v;
        throw ArgumentError("The given key was not present in the dictionary");
    }
    bool Remove(const K& key) {
        const size_t at = IndexOf(key);
        if (at >= m_entries.size()) return false;
        if (m_index) {
            m_index->erase(key);
            for (auto& [k, i] : *m_index)
                if (i > at) --i;
        }
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    void Clear() {
        m_entries.clear();
        m_index.reset();
    }

    friend bool operator==(const OrderedDictionary& a, const OrderedDictionary& b) {
        return a.m_entries == b.m_entries;
    }

  private:
    using Index = std::unordered_map<K, size_t>;

    // The position of a key, or Count() when it is not there.
    size_t IndexOf(const K& key) const {
        if (m_index) {
            auto it = m_index->find(key);
            return it == m_index->end() ? m_entries.size() : it->second;
        }
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key) return i;
        return m_entries.size();
    }
    std::unique_ptr<Index> MakeIndex() const {
        auto index = std::make_unique<Index>();
        index->reserve(m_entries.size() + 1);
        for (size_t i = 0; i < m_entries.size(); ++i)
            index->emplace(m_entries[i].first, i);
        return index;
    }

    std::vector<Entry> m_entries;
    std::unique_ptr<Index> m_index;  // from kIndexedFrom entries on
};

}  // namespace kavo
