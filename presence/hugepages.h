#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace presence {

// An allocator for the large arrays a run reads all over at random (the
// views, the messages, the nodes' states): on Linux it asks for their memory
// in 2 MiB pages (transparent huge pages, where the system grants them), so
// that the translations of a run's gigabytes fit the processor's tables and a
// read far away costs one miss in cache, not two or three. Small arrays and
// other systems take the ordinary allocation.
template <typename T> struct HugePageAllocator {
    using value_type = T;
    static constexpr std::size_t Page = std::size_t(2) << 20;

    HugePageAllocator() = default;
    template <typename U> HugePageAllocator(const HugePageAllocator<U> &) {}

    T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - Page)
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < Page)
            return static_cast<T *>(::operator new(bytes, std::align_val_t(alignof(T))));
        const std::size_t rounded = (bytes + Page - 1) / Page * Page;
        void *p = std::aligned_alloc(Page, rounded);
        if (!p)
            throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE); // advice only: refused, the pages stay small
#endif
        return static_cast<T *>(p);
    }

    void deallocate(T *p, std::size_t n)
    {
        if (n * sizeof(T) < Page)
            ::operator delete(p, std::align_val_t(alignof(T)));
        else
            std::free(p);
    }
};

template <typename T, typename U> bool operator==(const HugePageAllocator<T> &, const HugePageAllocator<U> &)
{
    return true;
}
template <typename T, typename U> bool operator!=(const HugePageAllocator<T> &, const HugePageAllocator<U> &)
{
    return false;
}

template <typename T> using HugeVector = std::vector<T, HugePageAllocator<T>>;

} // namespace presence
