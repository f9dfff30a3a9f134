/*
 * Replaces global operator new and delete so that the forms defined here go through malloc and
 * free, with Allocate adding to process-wide totals while a flag is set. An AllocationCounter
 * zeroes the totals before it raises the flag, and Count() or the destructor lowers it. The totals
 * are shared by all threads and counters.
 */
#include "tools/alloc_count/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
std::atomic<std::size_t> g_bytes{0};

void* Allocate(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        g_bytes.fetch_add(size, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte; g_bytes still adds 0 for it.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

namespace kavo::tools {

AllocationCounter::AllocationCounter() {
    g_allocations = 0;
    g_bytes = 0;
    g_counting = true;
}

AllocationCounter::~AllocationCounter() {
    g_counting = false;
}

long AllocationCounter::Count() {
    // Stops first, so that what the caller allocates afterwards stays out of both totals.
    g_counting = false;
    return g_allocations;
}

std::size_t AllocationCounter::Bytes() const {
    return g_bytes;
}

}  // namespace kavo::tools

// Every form that pairs with free(), so that no allocation and release meet different allocators.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program, so bad_alloc becomes null
    // here.
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
