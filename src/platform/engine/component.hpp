#pragma once
// The base of every behaviour. The scene calls the hooks below; the order is fixed and written
// beside each hook. Components also publish operations by name (timed invocation, the offerwall
// reward, the scenario runner's `call`).
//
// The engine contract, in one place:
// - Awake runs parent before children, and each object's components in the order they were added;
//   OnDestroy runs children first, so every OnDestroy still sees its parent.
// - Only the hooks a class overrides are registered: a component without Update or FixedUpdate
//   costs nothing per frame or step, and the per-frame lists hold only active, enabled components.
// - Inactive objects get no hooks and no contacts; a deactivated object stays until the scene
//   reloads, and Destroy takes effect at the end of the frame.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/object_ref.hpp"

namespace bm::engine {

class Collider;
class GameObject;
class Scene;
class Transform;

// Arguments of an operation invoked by name, as text; the accessors throw OperationError when an
// argument is missing or malformed.
class OperationArgs {
 public:
  explicit OperationArgs(std::vector<std::string> args = {}) : args_(std::move(args)) {}
  size_t size() const { return args_.size(); }
  const std::string& Str(size_t i) const;
  int32_t Int(size_t i) const;
  float Float(size_t i) const;
  bool Bool(size_t i) const;

 private:
  std::vector<std::string> args_;
};

class OperationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Operation = std::function<void(const OperationArgs&)>;

enum class FieldKind { Object, Text, Button, Audio };

// Receives the scene references a component exposes (the scenario runner's dump reads them).
class Inspector {
 public:
  virtual ~Inspector() = default;
  virtual void Field(std::string_view name, const ObjectRef& object, FieldKind kind) = 0;
};

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  // Components are many and small (a long road holds millions), so they come from pools of
  // equal-sized slots, one pool per size, instead of one heap allocation each. A freed slot
  // serves the next component of its size.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align);
  static void operator delete(void* p, std::size_t size, std::align_val_t align) noexcept;
  // Puts the calling thread's free slots in address order, so the components it makes next lie
  // side by side in the order they are made (after a teardown the slots come back in the order
  // they were destroyed, scattered over the pools). The scene calls it after a teardown.
  static void OrderFreeSlots();

  // The component's type name, as used by `call` and in log lines ("GameManager").
  virtual std::string_view TypeName() const = 0;

  // Hooks, in the order the scene calls them:
  // Once, when its object is first active in the hierarchy: inside the call that created the object
  // (nested creation included) or inside the SetActive(true) that first activated it.
  virtual void Awake() {}
  // Once, while active and enabled, before its first physics step or frame.
  virtual void Start() {}
  // Every physics step (0.02 s), before kinematic moves and trigger detection.
  virtual void FixedUpdate() {}
  // Once per new overlap, after the step's moves; `other` is the collider on the other object.
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  // Every frame, after the frame's physics steps.
  virtual void Update() {}
  // When the application gains or loses focus.
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  // When the application is paused or resumed.
  virtual void OnApplicationPause(bool /*paused*/) {}
  // When the object is destroyed (end of frame or scene reload).
  virtual void OnDestroy() {}
  // Reports the scene references this component holds.
  virtual void Inspect(Inspector& /*inspector*/) {}

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  GameObject& gameObject() const { return *owner_; }
  bool attached() const { return owner_ != nullptr; }
  Transform& transform() const;
  Scene& scene() const;

  // Operations by name.
  void RegisterOperation(std::string name, Operation op);
  bool HasOperation(std::string_view name) const;
  // Runs the named operation; throws OperationError when there is none or the arguments are bad.
  void CallOperation(std::string_view name, const OperationArgs& args = OperationArgs{});

  // Runs the named operation after delay seconds of game time (at the end of that frame).
  void Invoke(std::string name, float delaySeconds);
  void CancelInvoke(std::string_view name);
  void CancelAllInvokes();

  // A background task resumed once per frame until it returns true; dropped with the component.
  void StartTask(std::function<bool()> step);

 private:
  friend class GameObject;
  friend class Scene;
  friend class ComponentList;

  using Operations = std::vector<std::pair<std::string, Operation>>;

  GameObject* owner_ = nullptr;
  Component* next_ = nullptr;  // the next component of its object, in the order they were added
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  uint32_t hooks_ = 0;
  uint64_t hookSeq_ = 0;  // registration order of its Update and FixedUpdate hooks
  // Few components publish operations; the others carry no table at all.
  std::unique_ptr<Operations> operations_;
};

namespace hooks {
inline constexpr uint32_t kUpdate = 1;
inline constexpr uint32_t kFixedUpdate = 2;
inline constexpr uint32_t kTrigger = 4;
inline constexpr uint32_t kFocus = 8;
inline constexpr uint32_t kPause = 16;
inline constexpr uint32_t kStart = 32;
// Set by the object, not a hook: the component is a Collider.
inline constexpr uint32_t kCollider = 64;
}  // namespace hooks

}  // namespace bm::engine

// Declares the type name of a component class.
#define BM_COMPONENT(Type)                             \
 public:                                               \
  static constexpr std::string_view kTypeName = #Type; \
  std::string_view TypeName() const override { return kTypeName; }
