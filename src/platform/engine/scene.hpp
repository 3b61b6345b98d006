#pragma once
// The scene: every object, the frame loop, timed invocations, background tasks and scene reloads.
//
// One frame, in this order:
//   1. the physics steps the accumulated time allows (at most kMaxStepsPerFrame), each:
//      pending Start hooks, FixedUpdate hooks, kinematic moves, trigger detection and then the
//      OnTriggerEnter notifications (in a fixed order);
//   2. pending Start hooks, then Update hooks;
//   3. background tasks (one resumption each) and posted callbacks;
//   4. due timed invocations;
//   5. destroys requested during the frame, then a requested scene reload.
// Hooks run in the order their components were added; a hook's list is read as it was when the
// phase began, so creating or destroying objects inside a hook is safe. The Update and FixedUpdate
// lists hold only components that are active and enabled (switched-off ones cost nothing per
// step), and a component switched on during a phase still runs in it if its turn is yet to come.
// An exception thrown by a hook is logged against that hook and the frame goes on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.hpp"
#include "platform/engine/input.hpp"
#include "platform/engine/physics_world.hpp"
#include "platform/engine/prefab.hpp"

namespace bm::engine {

// Told at once of every object that got a component, was switched on or off, or was destroyed:
// what keeps its own index of the scene (the renderer's) follows it without rescanning. Calls come
// in the order of the changes; a listener must not change the scene from them.
class SceneListener {
 public:
  virtual ~SceneListener() = default;
  virtual void ObjectChanged(ObjectId id) = 0;
  virtual void ObjectDestroyed(ObjectId id) = 0;
};

struct Time {
  float deltaTime = 1.0f / 60.0f;  // of the frame, or of the step inside a physics step
  float fixedDeltaTime = 0.02f;
  double time = 0.0;       // game seconds since the process started
  int64_t frameCount = 0;  // frames finished
  int64_t stepCount = 0;   // physics steps finished
  int targetFrameRate = -1;
};

class Scene {
 public:
  static constexpr int kMaxStepsPerFrame = 8;
  using Builder = std::function<void(Scene&)>;

  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene of this process (the last one constructed that is still alive).
  static Scene* Current();

  // Building.
  void SetBuilder(Builder builder) { builder_ = std::move(builder); }
  // Builds the scene now from the builder; creation hooks run once the builder has returned.
  void Load();
  // Rebuilds the scene at the end of the current frame (or at once between frames via Flush).
  void RequestReload() { reloadRequested_ = true; }
  bool reloadRequested() const { return reloadRequested_; }
  int loadCount() const { return loadCount_; }
  // The next of the numbers GameObject::changeStamp() hands out; no two scenes share one.
  uint64_t NextChangeStamp() { return ++changeStamps_; }
  // The latest of them: the same value later means no object of this scene was made or changed
  // since (a destroy marks nothing; the object then reads as gone or pending).
  uint64_t lastChangeStamp() const { return changeStamps_; }

  GameObject& CreateObject(std::string_view name, GameObject* parent = nullptr);
  // Copies a template at a position and rotation, with or without a parent; creation hooks of the
  // copy run before this returns.
  GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr);
  // As above with the template's own rotation.
  GameObject& Instantiate(const Prefab& prefab, const glm::vec3& position, GameObject* parent = nullptr);
  // Destroys at the end of the frame (children too).
  void Destroy(GameObject& object);
  void DontDestroyOnLoad(GameObject& object);

  // Lookups. Find by tag sees active objects only.
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  GameObject* FindByName(std::string_view name, bool includeInactive = true) const;
  GameObject* Get(ObjectId id) const;
  template <class F>
  void ForEachObject(F&& f) const {
    for (GameObject* o : objects_) {
      if (o && !o->destroyPending_) f(*o);
    }
  }
  size_t objectCount() const { return liveObjects_; }

  // The listener must be removed before it goes; the scene must outlive it.
  void AddListener(SceneListener* listener);
  void RemoveListener(SceneListener* listener);

  // The loop.
  void RunFrame(float dt);
  // Runs destroys and a requested reload now (used between frames by tools).
  void Flush();

  void SetFocus(bool hasFocus);
  void SetPaused(bool paused);

  // The running physics step's number while one runs, else -1 (transforms keep their state
  // from before the step, so the front end can draw between the last two).
  int64_t motionStep() const { return inStep_ ? time_.stepCount : -1; }
  // How far the clock is past the latest physics step, in steps (0 to 1): where between the
  // last two physics states this frame is drawn.
  float drawAlpha() const { return drawAlpha_; }

  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  PhysicsWorld& physics() { return physics_; }

  // Calls f during the background phase of the next frame (or after delay seconds of game time).
  // Not tied to a component: used by platform services to deliver notifications on the main thread.
  void Post(std::function<void()> f, double delaySeconds = 0.0);

  // Destroys every object, survivors included (a new process starts from nothing).
  void Clear();
  // Puts the clock back to the start of a process.
  void ResetClock();

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;

  // The motion table (see Transform::Motion): records are reused, so once the moving objects
  // have theirs, a step allocates nothing.
  uint32_t TakeMotion();
  void FreeMotion(uint32_t index);
  Transform::Motion& motion(uint32_t index) { return motions_[index]; }
  const Transform::Motion& motion(uint32_t index) const { return motions_[index]; }

  // Objects live in chunks of slots: slot i is in chunk i / kChunkSlots, so an object never moves
  // and each costs its own size, with no allocation of its own. A chunk is made when one of its
  // slots is first used, and given back after a reload or clear that left it empty.
  static constexpr uint32_t kChunkSlots = 1024;
  struct alignas(GameObject) ObjectSlot {
    std::byte bytes[sizeof(GameObject)];
  };
  struct Chunk {
    std::unique_ptr<ObjectSlot[]> slots;
    uint32_t live = 0;
  };
  void* TakeSlot(uint32_t index);
  void GiveBackSlot(uint32_t index);
  void TrimChunks();

  struct Entry {
    Component* component;
    ObjectId owner;
    uint64_t seq = 0;  // the component's hookSeq_ in the Update and FixedUpdate lists
  };
  struct Invocation {
    Component* component;
    ObjectId owner;
    std::string name;
    double due;
    uint64_t seq;
  };
  struct Task {
    Component* component;
    ObjectId owner;
    std::function<bool()> step;
  };
  struct Posted {
    std::function<void()> f;
    double due;
    uint64_t seq;
  };

  bool Alive(const Entry& e) const;
  void Register(Component& c, uint32_t hooks);
  void QueueStart(Component& c);
  // Puts c into or out of the Update and FixedUpdate lists as it is now switched on or off.
  void SyncHooks(Component& c);
  void SyncHook(std::vector<Entry>& list, Component& c, bool live);
  // Calls `call` for each component of a live list that was added before the phase began and is
  // alive, started, active and enabled when its turn comes.
  template <class Call>
  void RunHooks(std::vector<Entry>& list, Call call);
  void RunStarts();
  void RunStep();
  void RunTasks();
  void RunInvocations();
  void FlushDestroys();
  void DestroyNow(GameObject& object);
  void Reload();
  void Compact();
  void TagChanged(GameObject& o, const std::string& oldTag);
  void PruneTags();
  void CallHook(Component& c, const char* hook, const std::function<void()>& f);
  void AwakeQueued(size_t queueStart);
  void Awaken(GameObject& root);
  void NotifyChanged(const GameObject& o) {
    for (SceneListener* l : listeners_) l->ObjectChanged(o.id());
  }

  // First: the objects' names point into it, and it must outlive them.
  NameTable names_;
  std::vector<Chunk> chunks_;
  std::vector<GameObject*> objects_;  // by slot; null when the slot is free
  std::vector<uint32_t> generations_;
  std::vector<uint32_t> freeSlots_;
  size_t liveObjects_ = 0;
  std::vector<Transform::Motion> motions_;
  std::vector<uint32_t> freeMotions_;
  std::vector<std::pair<std::string, std::vector<ObjectId>>> tagIndex_;

  // updaters_ and fixedUpdaters_: live components only, in registration order.
  std::vector<Entry> updaters_, fixedUpdaters_, focusHooks_, pauseHooks_, starts_;
  uint64_t hookSeq_ = 0;
  uint64_t hookVersion_ = 0;  // bumped whenever a live list changes
  std::vector<Component*> triggerScratch_;
  // Per-frame working lists, kept for their capacity.
  std::vector<Entry> startBatch_;
  std::vector<Task> taskBatch_, taskKeep_;
  std::vector<Posted> postedDue_;
  std::vector<Invocation> invocationsDue_;
  std::vector<Invocation> invocations_;
  std::vector<Task> tasks_;
  std::vector<Posted> posted_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<PhysicsWorld::Contact> contacts_;
  std::vector<Entry> awakeQueue_;
  int buildDepth_ = 0;
  uint64_t seq_ = 0;
  bool reloadRequested_ = false;
  bool deadEntries_ = false;
  bool bulkDestroy_ = false;  // Reload or Clear is tearing the scene down
  int loadCount_ = 0;
  uint64_t changeStamps_;  // each scene counts in a range of its own

  std::vector<SceneListener*> listeners_;
  Builder builder_;
  Time time_;
  Input input_;
  PhysicsWorld physics_;
  double accumulator_ = 0.0;
  float drawAlpha_ = 1.0f;
  bool inStep_ = false;
};

}  // namespace bm::engine
