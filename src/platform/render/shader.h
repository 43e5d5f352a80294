// GL shader programs from files: content/shaders/<name>.vert and <name>.frag.
//
// A shader that does not compile or link gives an error that names the file and the line, as
// "content/shaders/mesh.frag:12: error: ...", so an author finds the fault without guessing.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class ShaderProgram {
 public:
  // Reads and builds content/shaders/<name>.vert + .frag. Null with `error` on a missing file or a
  // compile or link error. `defines` ("#define STYLE 2\n" and the like) goes into both sources right
  // after their #version line; errors keep the files' own line numbers.
  static std::unique_ptr<ShaderProgram> Load(std::string_view name, std::string& error,
                                             std::string_view defines = {});
  // Builds from source texts; `vertexFile` and `fragmentFile` are the names errors show.
  static std::unique_ptr<ShaderProgram> Build(const std::string& vertexFile, const std::string& vertexSource,
                                              const std::string& fragmentFile, const std::string& fragmentSource,
                                              std::string& error);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  void Use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }
  // The location of a uniform, looked up once (-1 when the program has none of that name).
  GLint Uniform(const char* name);

 private:
  explicit ShaderProgram(GLuint id) : id_(id) {}
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint> uniforms_;
};

// Rewrites a GL compiler log so that every message starts with "<file>:<line>: ". The drivers write
// "0:12(5): error: ..." (Mesa) or "0(12) : error ..." (others); lines of neither form keep "<file>: ".
std::string FormatShaderLog(const std::string& file, const std::string& log);

}  // namespace engine
