/*
 * Keeps an object's place in the hierarchy, its active state and its list of components, and tells
 * the scene and the physics world when these change. Activation and transform changes travel from
 * an object down through its children. Attaching a component links it into the list, registers it
 * with the scene and physics, and only then lets it awake. The destructor relies on the scene
 * still being alive, since components and names are given back to it.
 */
#include "platform/engine/game_object.hpp"

#include <algorithm>

#include "platform/engine/collider.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

GameObject::GameObject(Scene& scene, ObjectId id, std::string_view name)
    : scene_(scene),
      id_(id),
      name_(scene.names_.Acquire(name)),
      tag_(NameTable::Empty()),
      transform_(*this),
      changeStamp_(scene.NextChangeStamp()) {}

GameObject::~GameObject() {
  // Components go before the transform and children lists they may read, in the order they
  // were added; each leaves the list before it goes.
  while (Component* c = components_) {
    components_ = c->next_;
    delete c;
  }
  transform_.DropMotion();
  scene_.names_.Release(name_);
  scene_.names_.Release(tag_);
}

void GameObject::SetName(std::string_view name) {
  if (name == name_->text) return;
  SharedName* old = name_;
  // Acquired before the old name is released, so the argument may be a view into the old text.
  name_ = scene_.names_.Acquire(name);
  scene_.names_.Release(old);
  MarkChanged();
}

void GameObject::SetTag(std::string_view tag) {
  if (tag == tag_->text) return;
  SharedName* old = tag_;
  tag_ = scene_.names_.Acquire(tag);
  // The scene is passed the old tag's text, so that tag is released only afterwards.
  scene_.TagChanged(*this, old->text);
  scene_.names_.Release(old);
  MarkChanged();
}

// Reads the parent's result, so a parent is settled before its children. A child switched off
// itself stays inactive when its parent comes back on. Only components with per-frame or per-step
// hooks need syncing.
void GameObject::RefreshActiveInHierarchy() {
  const bool was = activeInHierarchy_;
  activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (was != activeInHierarchy_) {
    for (Component* c = components_; c; c = c->next_) {
      if (c->hooks_ & (hooks::kUpdate | hooks::kFixedUpdate)) scene_.SyncHooks(*c);
    }
  }
  for (GameObject* child : children_) child->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  MarkChanged();
  RefreshActiveInHierarchy();
  // Switching an object on below an inactive parent awakens nothing yet; that waits until the
  // whole chain above it is active.
  if (!wasActive && activeInHierarchy_) scene_.Awaken(*this);
  scene_.NotifyChanged(*this);
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
  if (parent == parent_ || parent == this) return;
  // The world pose has to be read while the old parent is still linked, because it depends on the
  // chain of parents.
  const glm::vec3 worldPos = transform_.position();
  const glm::quat worldRot = transform_.rotation();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  MarkChanged();
  if (parent_) {
    // Tiles hold several spawner points: one allocation for the first four instead of three.
    if (parent_->children_.empty()) parent_->children_.reserve(4);
    parent_->children_.push_back(this);
  }
  if (keepWorldPosition) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
  }
  // A new parent: the state kept from before the step belongs to the old one.
  transform_.Snap();
  const bool wasActive = activeInHierarchy_;
  RefreshActiveInHierarchy();
  // Comes after the pose is restored, so an Awake run from here sees the new parent and the final
  // place.
  if (!wasActive && activeInHierarchy_) scene_.Awaken(*this);
  OnTransformChanged();
}

// Compares the exact type name, so a base class's name does not find a derived component; of
// several matches the one added first wins.
Component* GameObject::FindComponent(std::string_view typeName) const {
  for (Component* c = components_; c; c = c->next_) {
    if (c->TypeName() == typeName) return c;
  }
  return nullptr;
}

void GameObject::AttachComponent(std::unique_ptr<Component> owned, uint32_t hooks) {
  Component& c = *owned;
  auto* collider = dynamic_cast<Collider*>(&c);
  // This bit lets later walks over the list use a static_cast instead of a dynamic_cast for each
  // component.
  if (collider) hooks |= hooks::kCollider;
  // The owner is set before any registration, because a collider's bounds and scene are reached
  // through it.
  c.owner_ = this;
  c.hooks_ = hooks;
  // Appended: the list keeps the order the components were added in.
  Component** last = &components_;
  while (*last) last = &(*last)->next_;
  *last = owned.release();
  MarkChanged();
  scene_.Register(c, hooks);
  scene_.NotifyChanged(*this);
  if (collider) {
    hasColliders_ = true;
    scene_.physics().Add(*collider);
  }
  if (auto* body = dynamic_cast<Rigidbody*>(&c)) {
    scene_.physics().AddBody(*body);
    // Colliders already below this object now move with it.
    std::function<void(GameObject&)> reattach = [&](GameObject& o) {
      for (Component* k = o.components_; k; k = k->next_) {
        if (!(k->hooks_ & hooks::kCollider)) continue;
        auto& col = static_cast<Collider&>(*k);
        // Removed and added again so that physics takes them in anew with the body present; the
        // walk starts with this object's own colliders.
        scene_.physics().Remove(col);
        scene_.physics().Add(col);
      }
      for (GameObject* child : o.children_) reattach(*child);
    };
    reattach(*this);
  }
  scene_.awakeQueue_.push_back({&c, id_});
  // During a nested build the entry only waits in the queue. Otherwise the index of the entry just
  // pushed is passed, 3 if three were already waiting.
  if (scene_.buildDepth_ == 0) scene_.AwakeQueued(scene_.awakeQueue_.size() - 1);
}

void GameObject::MarkChanged() { changeStamp_ = scene_.NextChangeStamp(); }

void GameObject::OnTransformChanged() {
  if (hasColliders_) {
    for (Component* c = components_; c; c = c->next_) {
      if (c->hooks_ & hooks::kCollider) scene_.physics().MarkMoved(static_cast<Collider&>(*c));
    }
  }
  for (GameObject* child : children_) {
    // A child without colliders is still visited when it has children, as one of them may have
    // some; only bare leaves are skipped.
    if (child->hasColliders_ || !child->children_.empty()) child->OnTransformChanged();
  }
}

}  // namespace bm::engine
