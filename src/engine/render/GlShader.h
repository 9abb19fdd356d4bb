#pragma once

namespace bramble {

class Log;

// Compiles and links a GL program from vertex and fragment source; 0 (with the driver's message in
// the log) when either fails. Needs a current GL context. The sources carry no #version line: the
// prelude for the current context (GLSL 3.30 core on desktop GL, GLSL ES 3.00 on OpenGL ES, both
// with the same precision statements) is put in front, so every shader is written once for both.
unsigned LinkShaderProgram(const char* vertexSource, const char* fragmentSource, Log& log);

// The lines put in front of every shader on the current context.
const char* ShaderPrelude();

} // namespace bramble
