/*
 * References hold a scene and an id instead of an object pointer, so each use looks the object up
 * again; one made from null has no scene.
 */
#include "platform/engine/object_ref.hpp"

#include "platform/engine/game_object.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

ObjectRef::ObjectRef(const GameObject* object) {
  if (object) {
    scene_ = &object->scene();
    id_ = object->id();
  }
}

GameObject* ObjectRef::get() const { return scene_ ? scene_->Get(id_) : nullptr; }

GameObject* ObjectRef::operator->() const {
  if (GameObject* o = get()) return o;
  throw MissingReference(scene_ ? "reference to a destroyed object" : "scene reference not set");
}

}  // namespace bm::engine
