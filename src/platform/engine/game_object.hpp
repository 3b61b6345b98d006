#pragma once
// A scene object: name, tag, own active flag, parent, transform and components.
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/component.hpp"
#include "platform/engine/name_table.hpp"
#include "platform/engine/object_ref.hpp"
#include "platform/engine/transform.hpp"

namespace bm::engine {

class Collider;
class Scene;

// One of an object's components as its list hands it out; reads like the owning pointer the
// object holds (get(), ->, *).
class ComponentPtr {
 public:
  Component* get() const { return c_; }
  Component* operator->() const { return c_; }
  Component& operator*() const { return *c_; }
  explicit operator bool() const { return c_ != nullptr; }

 private:
  friend class ComponentList;
  Component* c_ = nullptr;
};

// An object's components in the order they were added. The object owns them; the list is a view.
class ComponentList {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ComponentPtr;
    using difference_type = std::ptrdiff_t;
    using pointer = const ComponentPtr*;
    using reference = const ComponentPtr&;

    iterator() = default;
    const ComponentPtr& operator*() const { return at_; }
    const ComponentPtr* operator->() const { return &at_; }
    iterator& operator++() {
      at_.c_ = at_.c_->next_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const iterator& o) const { return at_.c_ == o.at_.c_; }

   private:
    friend class ComponentList;
    explicit iterator(Component* c) { at_.c_ = c; }
    ComponentPtr at_;
  };

  explicit ComponentList(Component* first) : first_(first) {}
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(nullptr); }
  bool empty() const { return first_ == nullptr; }
  size_t size() const {
    size_t n = 0;
    for (const Component* c = first_; c; c = c->next_) ++n;
    return n;
  }

 private:
  Component* first_;
};

class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, std::string_view name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // Names and tags are shared by every object that carries the same text (see NameTable).
  const std::string& name() const { return name_->text; }
  void SetName(std::string_view name);
  const std::string& tag() const { return tag_->text; }
  void SetTag(std::string_view tag);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Showing an object for the first time runs the creation hooks of everything that became active.
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  GameObject* parent() const { return parent_; }
  const std::vector<GameObject*>& children() const { return children_; }
  void SetParent(GameObject* parent, bool keepWorldPosition = true);

  template <class T, class... Args>
  T& AddComponent(Args&&... args);

  template <class T>
  T* GetComponent() const {
    for (Component* c = components_; c; c = c->next_) {
      if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (Component* c = components_; c; c = c->next_) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    return out;
  }
  // Searches this object and its descendants, depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const GameObject* child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  Component* FindComponent(std::string_view typeName) const;
  ComponentList components() const { return ComponentList(components_); }

  Scene& scene() const { return scene_; }
  ObjectId id() const { return id_; }
  ObjectRef ref() const { return ObjectRef(this); }

  bool surviveLoads() const { return surviveLoads_; }
  bool destroyPending() const { return destroyPending_; }

  // Called by Transform when this object moved; moves the colliders below it too.
  void OnTransformChanged();

  // A number that is new after every change of the name, tag, own active flag, parent, local
  // transform or components (one added, or switched on or off), and that no other object of
  // any scene had: the same number means the same object, unchanged. What a component keeps in
  // its own fields (a text's text) is not covered.
  uint64_t changeStamp() const { return changeStamp_; }
  void MarkChanged();

 private:
  friend class Scene;
  friend class Collider;

  void AttachComponent(std::unique_ptr<Component> c, uint32_t hooks);
  void RefreshActiveInHierarchy();
  void AwakeHierarchy();

  Scene& scene_;
  ObjectId id_;
  SharedName* name_;
  SharedName* tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool surviveLoads_ = false;
  bool destroyPending_ = false;
  bool hasColliders_ = false;
  Transform transform_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  // The first component; each links to the next (Component::next_). Owned.
  Component* components_ = nullptr;
  uint64_t changeStamp_;
};

namespace detail {
template <class T, class M>
constexpr bool Overrides(M Component::*) {
  return false;
}
template <class T, class M, class C>
constexpr bool Overrides(M C::*) {
  return true;
}
template <class T>
constexpr uint32_t HooksOf() {
  uint32_t h = 0;
  if (Overrides<T>(&T::Start)) h |= hooks::kStart;
  if (Overrides<T>(&T::Update)) h |= hooks::kUpdate;
  if (Overrides<T>(&T::FixedUpdate)) h |= hooks::kFixedUpdate;
  if (Overrides<T>(&T::OnTriggerEnter)) h |= hooks::kTrigger;
  if (Overrides<T>(&T::OnApplicationFocus)) h |= hooks::kFocus;
  if (Overrides<T>(&T::OnApplicationPause)) h |= hooks::kPause;
  return h;
}
}  // namespace detail

template <class T, class... Args>
T& GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  AttachComponent(std::move(owned), detail::HooksOf<T>());
  return ref;
}

template <class T>
Ref<T>::Ref(T* component) : object_(component ? &component->gameObject() : nullptr), component_(component) {}

// A component the scene must supply on `object`: its absence is a MissingReference, never a
// null access.
template <class T>
T& Require(const GameObject& object) {
  if (T* t = object.GetComponent<T>()) return *t;
  throw MissingReference(std::string(T::kTypeName) + " missing on " + object.name());
}

// The active object tagged `tag`, which the scene must supply: none is a MissingReference.
GameObject& RequireTagged(const Scene& scene, std::string_view tag);

// A component the scene must supply on the active object tagged `tag`.
template <class T>
T& RequireTagged(const Scene& scene, std::string_view tag) {
  return Require<T>(RequireTagged(scene, tag));
}

}  // namespace bm::engine
