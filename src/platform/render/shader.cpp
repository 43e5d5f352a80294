/*
 * Turns a vertex and a fragment source file into a linked GL program and rewrites driver logs so
 * that they point into those files. Load checks and reads both files, puts the defines in and
 * passes the texts to Build, which compiles each stage and links them. The first step to fail
 * fills `error` and ends the build with null, so a broken vertex shader hides errors in the
 * fragment shader.
 */
#include "platform/render/shader.h"

#include <regex>
#include <sstream>
#include <vector>

#include "platform/core/content.h"

namespace engine {

// Goes line by line and drops blank lines. For file "a.frag", "0:12(5): error: x" becomes
// "a.frag:12: error: x", and "0(12) : error x" becomes "a.frag:12: error x".
std::string FormatShaderLog(const std::string& file, const std::string& log) {
  static const std::regex mesa(R"(^\s*\d+:(\d+)\(\d+\):\s*(.*)$)");
  static const std::regex other(R"(^\s*\d+\((\d+)\)\s*:\s*(.*)$)");
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line)) {
    // getline splits at '\n' only, so a CRLF log would leave '\r' on the end of each message.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::smatch m;
    if (!out.empty()) out += '\n';
    if (std::regex_match(line, m, mesa) || std::regex_match(line, m, other))
      out += file + ":" + m[1].str() + ": " + m[2].str();
    else
      out += file + ": " + line;
  }
  return out.empty() ? file + ": failed without a message" : out;
}

namespace {
// `defines` after the first line when that is the #version line (GLSL wants it first), and a #line
// directive so the compiler counts the file's lines as the file does.
std::string WithDefines(const std::string& source, std::string_view defines) {
  // With no defines the source stays untouched, without even a #line directive.
  if (defines.empty()) return source;
  std::size_t at = 0;
  int line = 1;
  // rfind from position 0 tests the prefix only, so a #version after a comment or blank line does
  // not count and the defines go first.
  if (source.rfind("#version", 0) == 0) {
    const std::size_t end = source.find('\n');
    at = end == std::string::npos ? source.size() : end + 1;
    line = 2;
  }
  std::string out = source.substr(0, at);
  if (at > 0 && out.back() != '\n') out += '\n';
  out += defines;
  if (out.back() != '\n') out += '\n';
  out += "#line " + std::to_string(line) + "\n";
  out += source.substr(at);
  return out;
}

GLuint Compile(GLenum type, const std::string& file, const std::string& source, std::string& error) {
  GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so log.data() is a terminated string even when the driver reports
  // length 0.
  std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(s, length, nullptr, log.data());
  error = FormatShaderLog(file, log.data());
  glDeleteShader(s);
  return 0;
}
}  // namespace

std::unique_ptr<ShaderProgram> ShaderProgram::Build(const std::string& vertexFile, const std::string& vertexSource,
                                                    const std::string& fragmentFile,
                                                    const std::string& fragmentSource, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertexFile, vertexSource, error);
  if (!vs) return nullptr;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentFile, fragmentSource, error);
  if (!fs) {
    glDeleteShader(vs);
    return nullptr;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // An attached shader is only marked for deletion here; GL frees it along with the program, so
  // neither exit below has to.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(p, length, nullptr, log.data());
    // A link error belongs to neither file alone, so the label joins both names.
    error = FormatShaderLog(vertexFile + " + " + fragmentFile, log.data());
    glDeleteProgram(p);
    return nullptr;
  }
  return std::unique_ptr<ShaderProgram>(new ShaderProgram(p));
}

std::unique_ptr<ShaderProgram> ShaderProgram::Load(std::string_view name, std::string& error,
                                                   std::string_view defines) {
  std::string sources[2];
  std::string files[2];
  const char* extensions[2] = {".vert", ".frag"};
  for (int i = 0; i < 2; ++i) {
    const std::string relative = "shaders/" + std::string(name) + extensions[i];
    files[i] = (ContentDirectory() / relative).string();
    // Checked before any lookup, since `name` may hold ".." parts.
    if (!IsSafeContentPath(relative)) {
      error = "shader name '" + std::string(name) + "' leaves the content directory";
      return nullptr;
    }
    auto file = FindContentFile(relative);
    if (!file) {
      error = files[i] + ": no such shader file";
      return nullptr;
    }
    if (!ReadTextFile(*file, sources[i], error)) return nullptr;
    sources[i] = WithDefines(sources[i], defines);
  }
  return Build(files[0], sources[0], files[1], sources[1], error);
}

ShaderProgram::~ShaderProgram() {
  if (id_) glDeleteProgram(id_);
}

// A result of -1 is stored too, so a missing name asks GL only once. Locations stay fixed after
// linking, which keeps the stored values valid.
GLint ShaderProgram::Uniform(const char* name) {
  auto it = uniforms_.find(name);
  if (it != uniforms_.end()) return it->second;
  const GLint loc = glGetUniformLocation(id_, name);
  uniforms_.emplace(name, loc);
  return loc;
}

}  // namespace engine
