#pragma once
// What the front end draws: meshes, 3D texts, particle effects and the camera. Headless runs keep
// them as plain data.
#include <glm/glm.hpp>

#include <string>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/mesh.hpp"

namespace bm::engine {

// The window's size in pixels (540 x 960 portrait by default; the desktop front end updates it).
struct Screen {
  static inline int width = 540;
  static inline int height = 960;
  // Whether the player can touch the screen (a phone can; the desktop front end asks the system).
  static inline bool touch = true;
};

class MeshRenderer : public Component {
  BM_COMPONENT(MeshRenderer)
 public:
  MeshPtr mesh;
  glm::vec4 tint{1.0f};
};

class TextMesh : public Component {
  BM_COMPONENT(TextMesh)
 public:
  std::string text;
  glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
  float characterSize = 1.0f;
  // Drawing only: a text with a lifetime fades out over it, counted from startTime (game time at
  // creation). 0 keeps it fully drawn.
  float lifetime = 0.0f;
  double startTime = 0.0;

  void Awake() override;
};

struct Material {
  std::string name;
  glm::vec4 color{1.0f};
};

// A burst or stream of small pieces; the renderer animates it from its start time.
class ParticleRenderer : public Component {
  BM_COMPONENT(ParticleRenderer)
 public:
  Material material;
  MeshPtr pieceMesh;  // drawn per particle; a small cube when empty
  int count = 12;
  float speed = 4.0f;
  float lifetime = 1.0f;
  float gravity = 9.8f;
  bool loop = false;
  double startTime = 0.0;  // game time at creation
  uint32_t seed = 1;
  // Drawn-only looks: pieces take these colours in turn (empty: the material's); thrown along
  // `direction` within `spread` (zero: outward and up); `size` scales every piece. A looping
  // effect staggers its pieces, so it streams instead of pulsing.
  std::vector<glm::vec4> colors;
  glm::vec3 direction{0.0f};
  float spread = 0.3f;
  float size = 1.0f;

  void Awake() override;
};

class GameObject;

// The main colours of the meshes on `object` and below it (hidden ones too), most used first, at
// most `max`: debris takes the colours of what broke.
std::vector<glm::vec4> MeshColours(const GameObject& object, size_t max = 4);

class Camera : public Component {
  BM_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 220.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;  // half the view height in world units

  // World point for a screen point (x, y in pixels from the bottom left, z = depth from the camera).
  glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
  glm::mat4 ViewMatrix() const;
  // The view the front end draws this frame: from the camera's drawn (interpolated) transform.
  glm::mat4 DrawnViewMatrix() const;

  // Feedback the front end adds to the drawn view only; nothing of the game reads it back.
  float fieldOfViewKick = 0.0f;  // extra degrees of view (a boost widens it)
  // A shake of `amplitude` world units that dies away over `seconds` of game time from now.
  void Shake(float seconds, float amplitude);
  // The whole view tinted by `color`, fading out over `seconds` of game time from now.
  void Flash(const glm::vec4& color, float seconds);
  glm::vec3 ShakeOffset(double now) const;
  glm::vec4 FlashColor(double now) const;

  glm::mat4 ProjectionMatrix(float aspect) const;

 private:
  double shakeStart_ = -1.0, flashStart_ = -1.0;
  float shakeSeconds_ = 0.0f, shakeAmplitude_ = 0.0f, flashSeconds_ = 0.0f;
  glm::vec4 flashColor_{0.0f};
};

}  // namespace bm::engine
