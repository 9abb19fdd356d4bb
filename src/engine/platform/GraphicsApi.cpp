/*
 * Turns a GraphicsApi value into the SDL attributes that the next window and context will ask for,
 * and into a name for log lines.
 */
#include "engine/platform/GraphicsApi.h"
#include <SDL.h>

namespace bramble {

// SDL keeps these values for later windows too, so trying another API means calling this again
// first.
void SetGlContextAttributes(GraphicsApi api) {
    bool es = api == GraphicsApi::GLES;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
}

std::string_view GraphicsApiName(GraphicsApi api) {
    switch (api) {
    case GraphicsApi::DesktopGL:
        return "OpenGL 3.3";
    case GraphicsApi::GLES:
        return "OpenGL ES 3.0";
    case GraphicsApi::Auto:
        break;
    }
    return "OpenGL (automatic)";
}

} // namespace bramble
