// Whether this build has the address sanitizer, which reserves more address
// space than any limit of the tests leaves, and whose allocator ends the
// process itself where memory cannot be had.
#pragma once

namespace kx::testing {

inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace kx::testing
