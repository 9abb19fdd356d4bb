// Linked into the test programs that open a GL window. Mesa loads its driver with dlopen and
// unloads it at exit, after which the leak checker cannot name the driver's own process-lifetime
// allocations, so its suppressions miss them. Keeping the driver loaded lets them match.
#include <dlfcn.h>
#include <initializer_list>

namespace {
struct PinGlDriver {
    PinGlDriver() {
        for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
    }
} pin;
} // namespace
