// Linked into the test programs that open a GL window. Mesa and the X libraries SDL opens are
// loaded with dlopen and unloaded at exit, after which the leak checker can neither name them nor
// see the pointers they held, and reports their process-lifetime allocations. Keeping them mapped
// lets tests/lsan.supp match what really is theirs.
#include <dlfcn.h>
#include <initializer_list>

namespace {
struct PinGlDriver {
    PinGlDriver() {
        for (const char* lib : {"libGLX_mesa.so.0", "libGL.so.1", "libGLdispatch.so.0", "libX11.so.6", "libxcb.so.1",
                                "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2", "libXfixes.so.3",
                                "libXss.so.1", "libXinerama.so.1", "libxkbcommon.so.0", "libdbus-1.so.3",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    }
} pin;
} // namespace
