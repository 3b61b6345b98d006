#pragma once
// A linked GLSL program with cached uniform locations. Needs a current OpenGL 3.3 core or
// OpenGL ES 3.0 context; sources are written without a #version line (see kShaderPrelude).
#include <glm/glm.hpp>
#include "platform/render/gl_state.hpp"

#include <array>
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

  // Lets go of the program without deleting it: it went with a lost context.
  void Forget();

  void Use() const { gl::UseProgram(id_); }
  GLuint id() const { return id_; }

  void Set(const char* name, int v);
  void Set(const char* name, float v);
  void Set(const char* name, const glm::vec2& v);
  void Set(const char* name, const glm::vec3& v);
  void Set(const char* name, const glm::vec4& v);
  void Set(const char* name, const glm::mat3& v);
  void Set(const char* name, const glm::mat4& v);

 private:
  // A uniform's location and the value last sent to it: a value already there is not sent again.
  struct Uniform {
    GLint location = -1;
    int size = 0;  // floats or ints held in value
    std::array<float, 16> value{};
  };
  Uniform& Find(const char* name);
  // True when the uniform must be sent (its value changed); keeps the new value.
  bool Changed(Uniform& u, const float* v, int n);

  // Looked up by the caller's text without making a string of it: a frame sets many uniforms.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  GLuint id_ = 0;
  std::unordered_map<std::string, Uniform, NameHash, std::equal_to<>> uniforms_;
};

}  // namespace bm::render
