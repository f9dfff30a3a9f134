// Lists that are valid for one frame only: AutoListPool::Get<T>() hands out a cleared list that stays the
// caller's until the end of the current frame's late update; the caller neither returns nor keeps it.
// RecycleAll() is the per-frame step that clears them; the engine-side driver runs it in the late update.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "foundation/shared_static.h"

namespace kavo {

class Recycler {
  public:
    virtual ~Recycler() = default;
    bool Dirty = false;
    virtual void Recycle() = 0;
};

class AutoListPool {
  public:
    // The per-type store of per-frame lists. Lists are never freed: the store grows to the largest number
    // of lists used in one frame, and a list keeps its address for the life of the process.
    template <class T>
    class ListPool final : public Recycler {
      public:
        ListPool() {
            m_pool.reserve(5);
            Register(this);
        }

        std::vector<T>& Get() {
            if (m_index == m_pool.size()) m_pool.push_back(std::make_unique<std::vector<T>>());
            auto& list = *m_pool[m_index];
            Dirty = true;
            ++m_index;
            g_dirty = true;
            list.clear();
            return list;
        }

        void Recycle() override {
            if (m_index == 0) return;
            for (auto& list : m_pool)
                list->clear();
            m_index = 0;
            Dirty = false;
        }

      private:
        std::vector<std::unique_ptr<std::vector<T>>> m_pool;
        size_t m_index = 0;  // lists handed out since the last recycle
    };

    template <class T>
    static std::vector<T>& Get() {
        static ListPool<T>& pool = detail::SharedInstance<ListPool<T>>();
        return pool.Get();
    }

    // The late-update step: when some list was handed out since the last run, recycles every dirty
    // store in registration order.
    static void RecycleAll();

  private:
    static void Register(Recycler* recycler);

    static bool g_dirty;
};

}  // namespace kavo
