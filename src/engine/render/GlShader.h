#pragma once

namespace bramble {

class Log;

// Compiles and links a GL program from vertex and fragment source; 0 (with the driver's message in
// the log) when either fails. Needs a current GL context.
unsigned LinkShaderProgram(const char* vertexSource, const char* fragmentSource, Log& log);

} // namespace bramble
