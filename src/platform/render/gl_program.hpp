#pragma once
// A linked GLSL program with cached uniform locations. Needs a current OpenGL 3.3 core or
// OpenGL ES 3.0 context; sources are written without a #version line (see kShaderPrelude).
#include "platform/render/gl.hpp"
#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace bm::render {

class GlProgram {
 public:
  GlProgram() = default;
  // Compiles and links; throws std::runtime_error with the driver's log on failure.
  GlProgram(const char* vertexSource, const char* fragmentSource);
  ~GlProgram();
  GlProgram(GlProgram&& other) noexcept;
  GlProgram& operator=(GlProgram&& other) noexcept;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;

  void Use() const { glUseProgram(id_); }
  GLuint id() const { return id_; }

  void Set(const char* name, int v);
  void Set(const char* name, float v);
  void Set(const char* name, const glm::vec2& v);
  void Set(const char* name, const glm::vec3& v);
  void Set(const char* name, const glm::vec4& v);
  void Set(const char* name, const glm::mat3& v);
  void Set(const char* name, const glm::mat4& v);

 private:
  GLint Location(const char* name);

  // Looked up by the caller's text without making a string of it: a frame sets many uniforms.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  GLuint id_ = 0;
  std::unordered_map<std::string, GLint, NameHash, std::equal_to<>> locations_;
};

}  // namespace bm::render
