// A read-only view of objects the engine owns (children, components, scene roots), yielding raw pointers:
// a borrow for the current call. Copy what must outlive a change of the list into handles.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace kavo::platform {

// Lets callers walk, index and count a vector of shared pointers as if it held raw pointers.
// Iterator wraps the vector's const iterator and calls get() at each dereference, so reading takes
// no share in ownership and changes no reference count. The view stores only the vector's address:
// it sees later additions and removals, while its iterators are invalidated by them just as the
// vector's own are.
template <class T>
class ObjectList {
  public:
    using Storage = std::vector<std::shared_ptr<T>>;

    class Iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        using pointer = T* const*;
        using reference = T*;

        Iterator() = default;
        explicit Iterator(typename Storage::const_iterator at) : m_at(at) {}
        // Yields the pointer by value, since the vector holds no T* object that a reference could
        // name.
        T* operator*() const { return m_at->get(); }
        T* operator[](difference_type n) const { return m_at[n].get(); }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        Iterator operator++(int) { return Iterator(m_at++); }
        Iterator& operator--() {
            --m_at;
            return *this;
        }
        Iterator operator--(int) { return Iterator(m_at--); }
        Iterator& operator+=(difference_type n) {
            m_at += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            m_at -= n;
            return *this;
        }
        friend Iterator operator+(Iterator i, difference_type n) { return i += n; }
        friend Iterator operator+(difference_type n, Iterator i) { return i += n; }
        friend Iterator operator-(Iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.m_at - b.m_at; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) = default;

      private:
        typename Storage::const_iterator m_at;
    };

    // Keeps the address of `items`, so the vector must outlive the view.
    explicit ObjectList(const Storage& items) : m_items(&items) {}

    Iterator begin() const { return Iterator(m_items->begin()); }
    Iterator end() const { return Iterator(m_items->end()); }
    size_t size() const { return m_items->size(); }
    bool empty() const { return m_items->empty(); }
    // No bounds check: `i` must be below size(), and front() and back() need a list that is not
    // empty.
    T* operator[](size_t i) const { return (*m_items)[i].get(); }
    T* front() const { return m_items->front().get(); }
    T* back() const { return m_items->back().get(); }

  private:
    const Storage* m_items;
};

}  // namespace kavo::platform
