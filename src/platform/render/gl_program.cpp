/*
 * Builds a linked program from two shader sources and sets its uniforms, leaving out uploads of
 * values it already holds. Construction ends with a linked program or throws with the driver's
 * log, after deleting the objects it made. Each Set finds the name's slot, asks Changed whether
 * the value is new, and only then calls OpenGL. The remembered values hold true only while
 * uniforms are written through Set alone.
 */
#include "platform/render/gl_program.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace bm::render {
namespace {

std::string InfoLog(GLuint object, bool isProgram) {
  GLint length = 0;
  if (isProgram) {
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  } else {
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  }
  // The length OpenGL reports includes the terminating null, so 1 means an empty log.
  if (length <= 1) return {};
  std::string log(static_cast<size_t>(length), '\0');
  if (isProgram) {
    glGetProgramInfoLog(object, length, nullptr, log.data());
  } else {
    glGetShaderInfoLog(object, length, nullptr, log.data());
  }
  return log;
}

GLuint Compile(GLenum type, const char* source) {
  const GLuint shader = glCreateShader(type);
  // The sources carry no #version: the prelude names the desktop's or the browser's language.
  const char* parts[] = {kShaderPrelude, source};
  // Null lengths tell OpenGL that both parts end in a null character.
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = InfoLog(shader, false);
    glDeleteShader(shader);
    throw std::runtime_error(std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                             " shader does not compile: " + log);
  }
  return shader;
}

}  // namespace

GlProgram::GlProgram(const char* vertexSource, const char* fragmentSource) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = Compile(GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // Nothing owns the vertex shader yet, so it would leak if the fragment shader failed to
    // compile.
    glDeleteShader(vs);
    throw;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // An attached shader is only marked here and goes when the program does. Doing it before the
  // link check covers the failure path too.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    const std::string log = InfoLog(id_, true);
    // The destructor does not run for a constructor that throws, so the program has to be deleted
    // here.
    glDeleteProgram(id_);
    id_ = 0;
    throw std::runtime_error("shader program does not link: " + log);
  }
}

GlProgram::~GlProgram() { gl::DeleteProgram(id_); }

// Lets go of the id without deleting the program. The slots go as well, since their locations and
// values belong to that id.
void GlProgram::Forget() {
  id_ = 0;
  uniforms_.clear();
}

// The source is left with id 0, so two objects never delete the same program.
GlProgram::GlProgram(GlProgram&& other) noexcept
    : id_(std::exchange(other.id_, 0)), uniforms_(std::move(other.uniforms_)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
  // Without this test, moving an object onto itself would delete its own program.
  if (this != &other) {
    gl::DeleteProgram(id_);
    id_ = std::exchange(other.id_, 0);
    uniforms_ = std::move(other.uniforms_);
  }
  return *this;
}

GlProgram::Uniform& GlProgram::Find(const char* name) {
  auto it = uniforms_.find(std::string_view(name));
  if (it != uniforms_.end()) return it->second;
  Uniform u;
  // A name the program lacks gets location -1 and is remembered too, so it is looked up once and
  // Changed then turns it away.
  u.location = glGetUniformLocation(id_, name);
  return uniforms_.emplace(name, u).first->second;
}

bool GlProgram::Changed(Uniform& u, const float* v, int n) {
  if (u.location < 0) return false;
  // Compared by bits and by count: 0.0 and -0.0 count as different, which costs one upload at
  // most.
  if (u.size == n && std::memcmp(u.value.data(), v, sizeof(float) * static_cast<size_t>(n)) == 0) return false;
  std::memcpy(u.value.data(), v, sizeof(float) * static_cast<size_t>(n));
  u.size = n;
  ++gl::Counters().uniformUploads;
  return true;
}

// Uniforms belong to the program: it must be the one in use when they are set.
void GlProgram::Set(const char* name, int v) {
  Uniform& u = Find(name);
  float f;
  std::memcpy(&f, &v, sizeof f);  // kept by its bits: an int uniform has its own slot
  if (Changed(u, &f, 1)) glUniform1i(u.location, v);
}
void GlProgram::Set(const char* name, float v) {
  Uniform& u = Find(name);
  if (Changed(u, &v, 1)) glUniform1f(u.location, v);
}
void GlProgram::Set(const char* name, const glm::vec2& v) {
  Uniform& u = Find(name);
  if (Changed(u, glm::value_ptr(v), 2)) glUniform2fv(u.location, 1, glm::value_ptr(v));
}
void GlProgram::Set(const char* name, const glm::vec3& v) {
  Uniform& u = Find(name);
  if (Changed(u, glm::value_ptr(v), 3)) glUniform3fv(u.location, 1, glm::value_ptr(v));
}
void GlProgram::Set(const char* name, const glm::vec4& v) {
  Uniform& u = Find(name);
  if (Changed(u, glm::value_ptr(v), 4)) glUniform4fv(u.location, 1, glm::value_ptr(v));
}
void GlProgram::Set(const char* name, const glm::mat3& v) {
  Uniform& u = Find(name);
  // Not transposed: glm stores matrices by column, as OpenGL expects.
  if (Changed(u, glm::value_ptr(v), 9)) glUniformMatrix3fv(u.location, 1, GL_FALSE, glm::value_ptr(v));
}
void GlProgram::Set(const char* name, const glm::mat4& v) {
  Uniform& u = Find(name);
  if (Changed(u, glm::value_ptr(v), 16)) glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(v));
}

}  // namespace bm::render
