#pragma once
#include <optional>
#include <string_view>

namespace bramble {

// Which OpenGL the window's context speaks. Auto asks for desktop OpenGL 3.3 core and falls back to
// OpenGL ES 3.0 where desktop GL is missing (phones, some embedded drivers).
enum class GraphicsApi { Auto, DesktopGL, GLES };

// Sets SDL's attributes for the next context: 3.3 core for desktop GL (and Auto), ES 3.0 for GLES.
void SetGlContextAttributes(GraphicsApi api);

std::string_view GraphicsApiName(GraphicsApi api);

} // namespace bramble
