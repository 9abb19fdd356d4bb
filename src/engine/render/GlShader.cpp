/*
 * Builds linked GL programs from vertex and fragment source. LinkShaderProgram sends both stages
 * through Compile, which puts the text chosen by ShaderPrelude ahead of the caller's source, so
 * the GLSL dialect follows whichever context is current during the call. Failure travels upward as
 * 0, and the driver's text is logged at the step that failed.
 */
#include "engine/render/GlShader.h"
#include "engine/core/Log.h"
#include <epoxy/gl.h>

namespace bramble {

namespace {
// Desktop GLSL accepts precision statements and ignores them; GLSL ES needs them for float in
// fragment shaders, for the shadow sampler, and for int uniforms that both stages share.
const char* kDesktopPrelude = "#version 330 core\n"
                              "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
const char* kEsPrelude = "#version 300 es\n"
                         "precision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";

unsigned Compile(GLenum type, const char* src, Log& log) {
    GLuint s = glCreateShader(type);
    // The prelude goes first because #version has to precede every other statement in a shader.
    const char* parts[2] = {ShaderPrelude(), src};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        log.Error(Str("shader compile failed: ", buf));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

const char* ShaderPrelude() {
    return epoxy_is_desktop_gl() ? kDesktopPrelude : kEsPrelude;
}

unsigned LinkShaderProgram(const char* vs, const char* fs, Log& log) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log), f = Compile(GL_FRAGMENT_SHADER, fs, log);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it once the program holding it is
    // deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        log.Error(Str("shader link failed: ", buf));
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

} // namespace bramble
