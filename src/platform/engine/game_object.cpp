#include "platform/engine/game_object.hpp"

#include <algorithm>

#include "platform/engine/collider.hpp"
#include "platform/engine/scene.hpp"

namespace bm::engine {

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : scene_(scene), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
  // Components go before the transform and children lists they may read.
  components_.clear();
}

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  std::string old = std::move(tag_);
  tag_ = std::move(tag);
  scene_.TagChanged(*this, old);
}

void GameObject::RefreshActiveInHierarchy() {
  const bool was = activeInHierarchy_;
  activeInHierarchy_ = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  if (was != activeInHierarchy_) {
    for (auto& c : components_) {
      if (c->hooks_ & (hooks::kUpdate | hooks::kFixedUpdate)) scene_.SyncHooks(*c);
    }
  }
  for (GameObject* child : children_) child->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  if (!wasActive && activeInHierarchy_) scene_.Awaken(*this);
  scene_.NotifyChanged(*this);
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPosition) {
  if (parent == parent_ || parent == this) return;
  const glm::vec3 worldPos = transform_.position();
  const glm::quat worldRot = transform_.rotation();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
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
  if (!wasActive && activeInHierarchy_) scene_.Awaken(*this);
  OnTransformChanged();
}

Component* GameObject::FindComponent(std::string_view typeName) const {
  for (const auto& c : components_) {
    if (c->TypeName() == typeName) return c.get();
  }
  return nullptr;
}

void GameObject::AttachComponent(std::unique_ptr<Component> owned, uint32_t hooks) {
  Component& c = *owned;
  c.owner_ = this;
  c.hooks_ = hooks;
  // Most objects carry one to three components: one allocation for them all.
  if (components_.empty()) components_.reserve(4);
  components_.push_back(std::move(owned));
  scene_.Register(c, hooks);
  scene_.NotifyChanged(*this);
  if (auto* collider = dynamic_cast<Collider*>(&c)) {
    colliders_.push_back(collider);
    scene_.physics().Add(*collider);
  }
  if (auto* body = dynamic_cast<Rigidbody*>(&c)) {
    scene_.physics().AddBody(*body);
    // Colliders already below this object now move with it.
    std::function<void(GameObject&)> reattach = [&](GameObject& o) {
      for (Collider* col : o.colliders_) {
        scene_.physics().Remove(*col);
        scene_.physics().Add(*col);
      }
      for (GameObject* child : o.children_) reattach(*child);
    };
    reattach(*this);
  }
  scene_.awakeQueue_.push_back({&c, id_});
  if (scene_.buildDepth_ == 0) scene_.AwakeQueued(scene_.awakeQueue_.size() - 1);
}

void GameObject::OnTransformChanged() {
  for (Collider* c : colliders_) scene_.physics().MarkMoved(*c);
  for (GameObject* child : children_) {
    if (!child->colliders_.empty() || !child->children_.empty()) child->OnTransformChanged();
  }
}

}  // namespace bm::engine
