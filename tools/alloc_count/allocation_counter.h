// Counts heap allocations, for tests and the runner's steady-frame check. Linking this library replaces the
// program's global operator new and delete (with malloc and free); they count only while an
// AllocationCounter is alive.
#pragma once

#include <cstddef>

namespace kavo::tools {

// Counts the allocations made between construction and Count(). One at a time.
class AllocationCounter {
  public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Stops counting and gives the number of blocks allocated.
    long Count();
    // The bytes those blocks asked for (valid after Count()).
    std::size_t Bytes() const;
};

}  // namespace kavo::tools
