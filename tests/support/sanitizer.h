#pragma once
// What the tests need to know of AddressSanitizer: whether it is on, and a way to look at the bytes
// the allocator keeps poisoned (block headers, free blocks, guard words) when a test checks the
// allocator's own bookkeeping.

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define OZ_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OZ_TEST_ASAN 1
#endif
#endif

#ifdef OZ_TEST_ASAN
#define OZ_TEST_UNCHECKED __attribute__((no_sanitize("address")))
#else
#define OZ_TEST_UNCHECKED
#endif

// Byte by byte through volatile pointers, so no checked library copy stands in for the loop.
OZ_TEST_UNCHECKED inline void RawCopy(void* to, const void* from, size_t n)
{
    auto* d = static_cast<volatile uint8_t*>(to);
    const auto* s = static_cast<const volatile uint8_t*>(from);
    for (size_t i = 0; i < n; i++)
        d[i] = s[i];
}

OZ_TEST_UNCHECKED inline bool RawEqual(const void* a, const void* b, size_t n)
{
    const auto* x = static_cast<const volatile uint8_t*>(a);
    const auto* y = static_cast<const volatile uint8_t*>(b);
    for (size_t i = 0; i < n; i++)
        if (x[i] != y[i]) return false;
    return true;
}
