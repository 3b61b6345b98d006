#pragma once
// A template ("prefab"): what a copy starts as. build() fills a freshly made root with its children
// and components; creation hooks run after it returns, so references set in build() are in place.
// The template's own active flag, rotation and scale carry over to every copy made afterwards.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <memory>
#include <string>

namespace bm::engine {

class GameObject;

struct Prefab {
  std::string name;
  std::string tag;
  bool active = true;
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::function<void(GameObject& root)> build;
};

using PrefabRef = std::shared_ptr<Prefab>;

inline PrefabRef MakePrefab(std::string name, std::string tag, std::function<void(GameObject&)> build) {
  auto p = std::make_shared<Prefab>();
  p->name = std::move(name);
  p->tag = std::move(tag);
  p->build = std::move(build);
  return p;
}

}  // namespace bm::engine
