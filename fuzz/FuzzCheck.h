#pragma once
#include <cstdio>
#include <cstdlib>

// A property the target must hold: when it fails, the input is kept as a crash with the reason.
inline void FuzzCheck(bool ok, const char* layer, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s broke: %s\n", layer, what);
        std::abort();
    }
}
