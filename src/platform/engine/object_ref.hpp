#pragma once
// Checked references to scene objects and their components. A reference to an object that has been
// destroyed (or a reference never set) reads as null; using it through -> throws MissingReference,
// which the engine logs against the hook that ran, as a missing scene reference would be.
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace bm::engine {

class GameObject;
class Scene;

struct ObjectId {
  uint32_t index = std::numeric_limits<uint32_t>::max();
  uint32_t generation = 0;
  bool operator==(const ObjectId&) const = default;
};

class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A component's process-wide single instance (`T::instance`-style statics), or MissingReference
// when none is registered, so a scene without it fails loudly instead of dereferencing null.
template <class T>
T& SharedInstance(T* instance) {
  if (!instance) throw MissingReference(std::string(T::kTypeName) + " has no instance in the scene");
  return *instance;
}

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const GameObject* object);  // NOLINT: implicit, a reference is made from an object
  ObjectRef(std::nullptr_t) {}          // NOLINT

  GameObject* get() const;
  GameObject* operator->() const;
  GameObject& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const ObjectRef& o) const { return scene_ == o.scene_ && id_ == o.id_; }

  ObjectId id() const { return id_; }

 private:
  Scene* scene_ = nullptr;
  ObjectId id_{};
};

// A component reached through its object's reference: null once the object is gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT
  Ref(T* component);      // NOLINT: defined in game_object.hpp

  T* get() const { return object_.get() ? component_ : nullptr; }
  T* operator->() const {
    if (T* c = get()) return c;
    throw MissingReference("missing component reference");
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  const ObjectRef& object() const { return object_; }

 private:
  ObjectRef object_;
  T* component_ = nullptr;
};

}  // namespace bm::engine
