// Combinators over tasks.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

#include "platform/async/task.h"
#include "platform/async/task_completion_source.h"

namespace kavo {

// Completes when every task has finished, with their results in order. If any faulted, it faults with the
// error of the first one (in order) once all have finished.
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    std::vector<T> results;
    results.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            results.push_back(co_await std::move(task));
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return results;
}

inline Task<void> WhenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

namespace detail {
template <class T>
Task<void> WatchForAny(Task<T> task, std::size_t index, TaskCompletionSource<std::size_t> winner) {
    try {
        co_await task;
    } catch (...) {
    }
    winner.TrySetResult(index);
}
}  // namespace detail

// Completes with the index of the first task to finish (successfully or not; the lowest index when some
// already have). The tasks stay with the caller, who reads the winner's result from them. Empty input
// throws ArgumentError.
template <class T>
Task<std::size_t> WhenAny(const std::vector<Task<T>>& tasks) {
    if (tasks.empty()) throw ArgumentError("WhenAny needs at least one task.");
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i].IsCompleted()) return Task<std::size_t>::FromResult(i);
    }
    TaskCompletionSource<std::size_t> winner;
    for (std::size_t i = 0; i < tasks.size(); ++i)
        detail::WatchForAny(tasks[i].Share(), i, winner).Forget();
    return winner.GetTask();
}

}  // namespace kavo
