#pragma once
#include <dlfcn.h>
#include <fstream>
#include <string>

namespace bramble::test {

// The GL driver and the desktop bus keep a few allocations for the life of the process and the
// driver is unloaded before the leak check runs, which then cannot even name it. Pinning the
// loaded graphics libraries keeps them named, so the suppressions below can match them.
inline void PinGraphicsLibraries() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        std::string path = line.substr(slash);
        if (path.find("/dri/") == std::string::npos && path.find("libgallium") == std::string::npos &&
            path.find("libLLVM") == std::string::npos && path.find("mesa") == std::string::npos)
            continue;
        if (void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(h);
    }
}

} // namespace bramble::test
