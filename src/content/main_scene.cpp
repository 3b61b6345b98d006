#include "content/main_scene.hpp"

namespace bm::content {

void BuildMainScene(engine::Scene& scene) {
  // The camera alone until the screens and the road are laid out.
  auto& camera = scene.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
}

}  // namespace bm::content
