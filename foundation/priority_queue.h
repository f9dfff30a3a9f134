// A max-heap by a three-way comparer, with a membership count for Contains.
//
// Layout: a zero-based array where the parent of n (n >= 1) is n / 2 and the children of n are 2n and
// 2n + 1, so the root (0) has the single child 1. Every element compares >= its children. Indexing and
// enumeration show the raw slots in that order, not sorted.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/errors.h"

namespace kavo {

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class PriorityQueue final {
  public:
    // < 0, 0, > 0 as a is less than, equal to or greater than b.
    using Comparer = std::function<int(const T& a, const T& b)>;

    PriorityQueue() : PriorityQueue(16, nullptr) {}
    explicit PriorityQueue(int capacity) : PriorityQueue(capacity, nullptr) {}
    explicit PriorityQueue(Comparer comparer) : PriorityQueue(16, std::move(comparer)) {}
    // A capacity below 1 raises ArgumentError (the array could never grow from it).
    PriorityQueue(int capacity, Comparer comparer) : comparer(std::move(comparer)) {
        if (capacity < 1) throw ArgumentError("The PriorityQueue capacity must be at least 1.");
        if (!this->comparer)
            this->comparer = [](const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); };
        heap.resize(static_cast<size_t>(capacity));
    }

    int Count() const { return m_count; }
    // The length of the array (grows to twice Count when full).
    int Capacity() const { return static_cast<int>(heap.size()); }

    void Push(T v) {
        if (m_count == static_cast<int>(heap.size())) heap.resize(static_cast<size_t>(m_count) * 2);
        ++fastFinder[v];
        heap[static_cast<size_t>(m_count)] = std::move(v);
        SiftUp(m_count++);
    }

    // The greatest element; InvalidOperationError "The PriorityQueue is empty." when there is none.
    const T& Top() const {
        if (m_count > 0) return heap[0];
        throw InvalidOperationError("The PriorityQueue is empty.");
    }

    T Pop() {
        T v = Top();
        --m_count;
        if (m_count > 0) heap[0] = std::move(heap[static_cast<size_t>(m_count)]);
        heap[static_cast<size_t>(m_count)] = T{};  // the vacated slot lets go of what it held
        if (m_count > 0) SiftDown(0);
        auto it = fastFinder.find(v);
        if (it != fastFinder.end() && --it->second == 0) fastFinder.erase(it);
        return v;
    }

    // Counted: an element queued twice stays contained until both copies are popped.
    bool Contains(const T& v) const { return fastFinder.contains(v); }

    void Clear() {
        for (int i = 0; i < m_count; ++i)
            heap[static_cast<size_t>(i)] = T{};
        m_count = 0;
        fastFinder.clear();
    }

    // The raw slot; ArgumentError outside the array.
    const T& operator[](int index) const {
        if (index < 0 || index >= static_cast<int>(heap.size()))
            throw ArgumentError("Index was outside the bounds of the array.");
        return heap[static_cast<size_t>(index)];
    }

    // The first Count slots in array order.
    const T* begin() const { return heap.data(); }
    const T* end() const { return heap.data() + m_count; }

  private:
    void SiftUp(int n) {
        T v = std::move(heap[static_cast<size_t>(n)]);
        while (n > 0) {
            const int parent = n / 2;
            if (comparer(v, heap[static_cast<size_t>(parent)]) <= 0) break;
            heap[static_cast<size_t>(n)] = std::move(heap[static_cast<size_t>(parent)]);
            n = parent;
        }
        heap[static_cast<size_t>(n)] = std::move(v);
    }

    void SiftDown(int n) {
        T v = std::move(heap[static_cast<size_t>(n)]);
        // At the root the first candidate is the root itself (held in v), so only index 1 can win.
        auto at = [&](int i) -> const T& { return i == n ? v : heap[static_cast<size_t>(i)]; };
        for (int child = n * 2; child < m_count; child = n * 2) {
            if (child + 1 < m_count && comparer(at(child + 1), at(child)) > 0) ++child;
            if (child == n || comparer(v, heap[static_cast<size_t>(child)]) >= 0) break;
            heap[static_cast<size_t>(n)] = std::move(heap[static_cast<size_t>(child)]);
            n = child;
        }
        heap[static_cast<size_t>(n)] = std::move(v);
    }

    Comparer comparer;
    std::vector<T> heap;
    std::unordered_map<T, int, Hash, Eq> fastFinder;  // element -> copies queued
    int m_count = 0;
};

}  // namespace kavo
