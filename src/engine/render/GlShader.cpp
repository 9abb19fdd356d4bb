#include "engine/render/GlShader.h"
#include "engine/core/Log.h"
#include <epoxy/gl.h>

namespace bramble {

namespace {
unsigned Compile(GLenum type, const char* src, Log& log) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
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

unsigned LinkShaderProgram(const char* vs, const char* fs, Log& log) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, log), f = Compile(GL_FRAGMENT_SHADER, fs, log);
    if (!v || !f) return 0;
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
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
