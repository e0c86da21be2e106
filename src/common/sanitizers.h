#pragma once
// Whether this build runs under AddressSanitizer or ThreadSanitizer, as GCC (__SANITIZE_*)
// and clang (__has_feature) each say it.

#if defined(__SANITIZE_ADDRESS__)
#define TARVOKE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOKE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define TARVOKE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVOKE_THREAD_SANITIZER 1
#endif
#endif
