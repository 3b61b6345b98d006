/*
 * Supplies the numbers behind drawing: ranked mesh colours, effect start times, and the camera's
 * matrices, shake and flash. Awake, Shake and Flash stamp the scene's game time; ShakeOffset and
 * FlashColor derive their strength from the time passed in, so nothing needs a per-frame update.
 * ScreenToWorldPoint reverses the same projection settings that ProjectionMatrix uses, but from
 * the game transform, not the drawn one.
 */
#include "platform/engine/renderers.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

namespace {

using ColourCounts = std::map<std::array<int, 3>, std::pair<double, glm::vec4>>;

// By surface area: the body panels, not the many small vertices of wheels and trim.
void CountColours(const GameObject& o, ColourCounts& counts) {
  for (const MeshRenderer* r : o.GetComponents<MeshRenderer>()) {
    if (!r->mesh) continue;
    const auto& vs = r->mesh->vertices;
    const auto& is = r->mesh->indices;
    for (size_t t = 0; t + 2 < is.size(); t += 3) {
      // A triangle with an index past the vertices is skipped; the loop bound already drops an
      // incomplete last triple.
      if (is[t] >= vs.size() || is[t + 1] >= vs.size() || is[t + 2] >= vs.size()) continue;
      const MeshVertex& a = vs[is[t]];
      const double area =
          0.5 * glm::length(glm::cross(vs[is[t + 1]].position - a.position, vs[is[t + 2]].position - a.position));
      const glm::vec4 c = a.color * r->tint;
      // Shades of one colour (lit faces, gradients) count as one.
      const std::array<int, 3> key{static_cast<int>(c.r * 8.0f), static_cast<int>(c.g * 8.0f),
                                   static_cast<int>(c.b * 8.0f)};
      // The first shade to give a bucket weight represents it: reds of 0.55 and 0.60 both scale to
      // 4 and share a bucket, while 0.63 gives 5.
      auto& [weight, colour] = counts[key];
      if (weight == 0.0) colour = glm::vec4(glm::vec3(c), 1.0f);
      // Paint over tyres and glass: vivid colours weigh more than greys and near-black.
      const float vivid = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
      // Per unit of area, pure red weighs 1.2 * 1.2 = 1.44 and mid grey 0.2 * 0.7 = 0.14, so grey
      // needs about ten times the surface to tie.
      weight += area * (0.2 + vivid) * (0.2 + std::max({c.r, c.g, c.b}));
    }
  }
  for (const GameObject* child : o.children()) CountColours(*child, counts);
}

}  // namespace

std::vector<glm::vec4> MeshColours(const GameObject& object, size_t max) {
  ColourCounts counts;
  CountColours(object, counts);
  std::vector<std::pair<double, glm::vec4>> ranked;
  for (const auto& [key, entry] : counts) ranked.push_back(entry);
  // Equal weights keep the map's key order, so the same meshes give the same ranking.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<glm::vec4> out;
  for (size_t i = 0; i < ranked.size() && i < max; ++i) out.push_back(ranked[i].second);
  return out;
}

void ParticleRenderer::Awake() {
  startTime = scene().time().time;
  // The unsigned product wraps, spreading neighbouring slot indices over distant seeds; an object
  // reusing a slot gets the same seed again.
  seed = gameObject().id().index * 2654435761u + 1u;
}

// An object created inactive wakes when first shown, so its fade counts from then.
void TextMesh::Awake() { startTime = scene().time().time; }

glm::mat4 Camera::ViewMatrix() const {
  // Left-handed: x right, y up, z into the screen, as the world is laid out.
  const Transform& t = gameObject().transform();
  const glm::vec3 eye = t.position();
  return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::DrawnViewMatrix() const {
  // Columns 1, 2 and 3 hold up, forward and position; the axes carry the object's scale, hence the
  // normalising.
  const glm::mat4 m = gameObject().transform().drawnLocalToWorld();
  const glm::vec3 eye(m[3]);
  return glm::lookAtLH(eye, eye + glm::normalize(glm::vec3(m[2])), glm::normalize(glm::vec3(m[1])));
}

// A new shake replaces the one in progress; amplitudes do not add up.
void Camera::Shake(float seconds, float amplitude) {
  shakeStart_ = scene().time().time;
  shakeSeconds_ = seconds;
  shakeAmplitude_ = amplitude;
}

void Camera::Flash(const glm::vec4& color, float seconds) {
  flashStart_ = scene().time().time;
  flashSeconds_ = seconds;
  flashColor_ = color;
}

glm::vec3 Camera::ShakeOffset(double now) const {
  const double age = now - shakeStart_;
  // A start of -1 means no shake yet. Testing the duration here also keeps the division below from
  // dividing by zero.
  if (shakeStart_ < 0.0 || shakeSeconds_ <= 0.0f || age < 0.0 || age >= shakeSeconds_) return glm::vec3(0.0f);
  const auto t = static_cast<float>(age);
  // Squaring the fade makes the shake die quickly: halfway through, a quarter of the amplitude is
  // left.
  const float fade = 1.0f - t / shakeSeconds_;
  const float a = shakeAmplitude_ * fade * fade;
  // Incommensurate frequencies: an irregular rattle rather than a wobble.
  return a * glm::vec3(std::sin(t * 71.0f), std::sin(t * 53.0f + 1.3f) * 0.7f, std::sin(t * 37.0f + 2.1f) * 0.3f);
}

glm::vec4 Camera::FlashColor(double now) const {
  const double age = now - flashStart_;
  if (flashStart_ < 0.0 || flashSeconds_ <= 0.0f || age < 0.0 || age >= flashSeconds_) return glm::vec4(0.0f);
  const float fade = 1.0f - static_cast<float>(age) / flashSeconds_;
  return {glm::vec3(flashColor_), flashColor_.a * fade * fade};
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  if (orthographic) {
    const float h = orthographicSize;
    return glm::orthoLH_NO(-h * aspect, h * aspect, -h, h, nearClip, farClip);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
  const float w = static_cast<float>(Screen::width);
  const float h = static_cast<float>(Screen::height);
  const Transform& t = gameObject().transform();
  // Pixels map to -1..1 from the bottom left: at width 540, x = 0 gives -1, 270 gives 0 and 540
  // gives 1.
  const float nx = (screen.x / w) * 2.0f - 1.0f;
  const float ny = (screen.y / h) * 2.0f - 1.0f;
  if (orthographic) {
    const float aspect = w / h;
    return t.position() + t.right() * (nx * orthographicSize * aspect) + t.up() * (ny * orthographicSize) +
           t.forward() * screen.z;
  }
  // Perspective: the point lies on the ray through the pixel at distance z along the view axis,
  // so depth 0 is the camera itself.
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = w / h;
  // Left unnormalised on purpose of depth: its forward part is 1, so scaling by z moves exactly z
  // along the view axis. With a 60 degree view, the top edge at depth 10 lies about 5.77 above the
  // centre.
  const glm::vec3 dir = t.forward() + t.right() * (nx * tanHalf * aspect) + t.up() * (ny * tanHalf);
  return t.position() + dir * screen.z;
}

}  // namespace bm::engine
