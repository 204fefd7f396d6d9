#pragma once

// Whether the system offers the POSIX file calls. Where it does, the input is
// mapped instead of copied and outputs are written without a stream layer;
// elsewhere the standard streams do both, with the same results.
#if __has_include(<fcntl.h>) && __has_include(<sys/mman.h>) && __has_include(<sys/stat.h>) && \
    __has_include(<unistd.h>)
#define TARNEX_POSIX_FILES 1
#else
#define TARNEX_POSIX_FILES 0
#endif
