// For the few small functions every prompt and result goes through. GCC takes main() for
// code run once, compiles it for size and leaves calls there even in the loop of a dialogue.
#pragma once

#if defined(__GNUC__)
#define CONSOLE_ALWAYS_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define CONSOLE_ALWAYS_INLINE __forceinline
#else
#define CONSOLE_ALWAYS_INLINE inline
#endif
