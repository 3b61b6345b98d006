#include "platform/engine/scene.hpp"

#include <algorithm>
#include <atomic>
#include <new>

#include "platform/engine/input_tape.hpp"
#include "platform/engine/log.hpp"
#include "platform/engine/pool_poison.hpp"
#include "platform/engine/utf8.hpp"

namespace bm::engine {
namespace {

Scene*& CurrentScene() {
  static Scene* current = nullptr;
  return current;
}

template <class V, class Pred>
void EraseIf(V& v, Pred pred) {
  v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

using pool::Poison;
using pool::Unpoison;

// Each scene's change stamps start 2^40 above the last one's.
uint64_t NextStampRange() {
  static std::atomic<uint64_t> scenes{0};
  return scenes.fetch_add(1, std::memory_order_relaxed) << 40;
}

}  // namespace

Scene::Scene() : changeStamps_(NextStampRange()) { CurrentScene() = this; }

Scene::~Scene() {
  Clear();
  if (CurrentScene() == this) CurrentScene() = nullptr;
}

Scene* Scene::Current() { return CurrentScene(); }

// ---- objects ---------------------------------------------------------------------------------

void* Scene::TakeSlot(uint32_t index) {
  const size_t c = index / kChunkSlots;
  if (c >= chunks_.size()) chunks_.resize(c + 1);
  Chunk& chunk = chunks_[c];
  if (!chunk.slots) {
    chunk.slots.reset(new ObjectSlot[kChunkSlots]);
    Poison(chunk.slots.get(), sizeof(ObjectSlot) * kChunkSlots);
  }
  ++chunk.live;
  ObjectSlot* slot = &chunk.slots[index % kChunkSlots];
  Unpoison(slot, sizeof(ObjectSlot));
  return slot;
}

void Scene::GiveBackSlot(uint32_t index) {
  Chunk& chunk = chunks_[index / kChunkSlots];
  Poison(&chunk.slots[index % kChunkSlots], sizeof(ObjectSlot));
  --chunk.live;
}

void Scene::TrimChunks() {
  for (Chunk& chunk : chunks_) {
    if (!chunk.slots || chunk.live != 0) continue;
    Unpoison(chunk.slots.get(), sizeof(ObjectSlot) * kChunkSlots);
    chunk.slots.reset();
  }
}

GameObject& Scene::CreateObject(std::string_view name, GameObject* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(objects_.size());
    objects_.emplace_back();
    generations_.push_back(0);
  }
  void* slot = TakeSlot(index);
  try {
    objects_[index] = new (slot) GameObject(*this, ObjectId{index, generations_[index]}, name);
  } catch (...) {
    GiveBackSlot(index);
    freeSlots_.push_back(index);
    throw;
  }
  ++liveObjects_;
  GameObject& o = *objects_[index];
  if (parent) o.SetParent(parent, false);
  return o;
}

uint32_t Scene::TakeMotion() {
  if (!freeMotions_.empty()) {
    const uint32_t index = freeMotions_.back();
    freeMotions_.pop_back();
    motions_[index] = Transform::Motion{};
    return index;
  }
  motions_.emplace_back();
  return static_cast<uint32_t>(motions_.size() - 1);
}

void Scene::FreeMotion(uint32_t index) { freeMotions_.push_back(index); }

void Scene::AddListener(SceneListener* listener) {
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void Scene::RemoveListener(SceneListener* listener) { std::erase(listeners_, listener); }

GameObject* Scene::Get(ObjectId id) const {
  if (id.index >= objects_.size()) return nullptr;
  GameObject* o = objects_[id.index];
  if (!o || generations_[id.index] != id.generation) return nullptr;
  return o;
}

GameObject& Scene::Instantiate(const Prefab& prefab, const glm::vec3& position, GameObject* parent) {
  return Instantiate(prefab, position, prefab.rotation, parent);
}

GameObject& Scene::Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                               GameObject* parent) {
  const size_t queueStart = awakeQueue_.size();
  ++buildDepth_;
  GameObject& root = CreateObject(prefab.name, parent);
  root.SetTag(prefab.tag);
  root.transform().SetLocalScale(prefab.scale);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  root.SetActive(prefab.active);
  try {
    if (prefab.build) prefab.build(root);
  } catch (const std::exception& e) {
    log::Error("building a copy of {} failed: {}", prefab.name, e.what());
  }
  --buildDepth_;
  if (buildDepth_ == 0) AwakeQueued(queueStart);
  return root;
}

void Scene::Destroy(GameObject& object) {
  if (object.destroyPending_) return;
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    o.destroyPending_ = true;
    for (GameObject* child : o.children_) mark(*child);
  };
  mark(object);
  destroyQueue_.push_back(&object);
}

void Scene::DontDestroyOnLoad(GameObject& object) {
  if (object.parent()) object.SetParent(nullptr, true);
  object.surviveLoads_ = true;
}

void Scene::DestroyNow(GameObject& object) {
  // Children first, so every OnDestroy still sees its parent.
  while (!object.children_.empty()) DestroyNow(*object.children_.back());
  for (Component* comp = object.components_; comp; comp = comp->next_) {
    if (comp->awoken_) CallHook(*comp, "OnDestroy", [comp] { comp->OnDestroy(); });
  }
  if (object.parent_) {
    auto& siblings = object.parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
    object.parent_ = nullptr;
  }
  // A whole-scene teardown prunes the tag lists once at its end instead (see PruneTags).
  if (!object.tag().empty() && !bulkDestroy_) {
    for (auto& [tag, ids] : tagIndex_) {
      if (tag == object.tag()) std::erase(ids, object.id_);
    }
  }
  for (SceneListener* l : listeners_) l->ObjectDestroyed(object.id_);
  const uint32_t index = object.id_.index;
  ++generations_[index];
  // Out of the table first: while it is destroyed the object reads as gone.
  objects_[index] = nullptr;
  object.~GameObject();
  GiveBackSlot(index);
  freeSlots_.push_back(index);
  --liveObjects_;
  deadEntries_ = true;
}

void Scene::FlushDestroys() {
  while (!destroyQueue_.empty()) {
    std::vector<GameObject*> batch;
    batch.swap(destroyQueue_);
    std::vector<ObjectId> ids;
    ids.reserve(batch.size());
    for (GameObject* o : batch) ids.push_back(o->id());
    for (const ObjectId& id : ids) {
      if (GameObject* o = Get(id)) DestroyNow(*o);
    }
  }
}

void Scene::Flush() {
  FlushDestroys();
  if (reloadRequested_) {
    reloadRequested_ = false;
    Reload();
  }
  if (deadEntries_) Compact();
}

void Scene::PruneTags() {
  // One pass over each list instead of one per destroyed object (which grows with the square of
  // the road's length); the order of the ids that stay is kept.
  for (auto& [tag, ids] : tagIndex_) std::erase_if(ids, [this](const ObjectId& id) { return Get(id) == nullptr; });
}

void Scene::TagChanged(GameObject& o, const std::string& oldTag) {
  if (!oldTag.empty()) {
    for (auto& [tag, ids] : tagIndex_) {
      if (tag == oldTag) std::erase(ids, o.id_);
    }
  }
  if (o.tag().empty()) return;
  for (auto& [tag, ids] : tagIndex_) {
    if (tag == o.tag()) {
      ids.push_back(o.id_);
      return;
    }
  }
  tagIndex_.push_back({o.tag(), {o.id_}});
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
  for (const auto& [t, ids] : tagIndex_) {
    if (t != tag) continue;
    for (const ObjectId& id : ids) {
      GameObject* o = Get(id);
      if (o && o->activeInHierarchy() && !o->destroyPending_) return o;
    }
  }
  return nullptr;
}

GameObject& RequireTagged(const Scene& scene, std::string_view tag) {
  if (GameObject* o = scene.FindWithTag(tag)) return *o;
  throw MissingReference("no active object tagged " + std::string(tag));
}

std::vector<GameObject*> Scene::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& [t, ids] : tagIndex_) {
    if (t != tag) continue;
    for (const ObjectId& id : ids) {
      GameObject* o = Get(id);
      if (o && o->activeInHierarchy() && !o->destroyPending_) out.push_back(o);
    }
  }
  return out;
}

GameObject* Scene::FindByName(std::string_view name, bool includeInactive) const {
  for (GameObject* o : objects_) {
    if (o && !o->destroyPending_ && o->name() == name && (includeInactive || o->activeInHierarchy())) return o;
  }
  return nullptr;
}

// ---- loading ---------------------------------------------------------------------------------

void Scene::Load() {
  GameCodeScope game;
  ++loadCount_;
  const size_t queueStart = awakeQueue_.size();
  ++buildDepth_;
  try {
    if (builder_) builder_(*this);
  } catch (const std::exception& e) {
    --buildDepth_;
    log::Error("building the scene failed: {}", e.what());
    throw;
  }
  --buildDepth_;
  AwakeQueued(queueStart);
}

void Scene::AwakeQueued(size_t queueStart) {
  // Creation hooks may create objects, which queue (and wake) their own past this batch and take
  // them off again, so the batch is walked in place (each entry read before its hook runs, as
  // the queue may grow) and taken off at the end: no copy of it per copied template.
  const size_t queueEnd = awakeQueue_.size();
  for (size_t i = queueStart; i < queueEnd; ++i) {
    const Entry e = awakeQueue_[i];
    GameObject* o = Get(e.owner);
    Component* c = e.component;
    // An object created inactive wakes when it is first shown.
    if (!o || c->awoken_ || !o->activeInHierarchy() || o->destroyPending_) continue;
    c->awoken_ = true;
    CallHook(*c, "Awake", [c] { c->Awake(); });
    QueueStart(*c);
  }
  awakeQueue_.erase(awakeQueue_.begin() + static_cast<std::ptrdiff_t>(queueStart),
                    awakeQueue_.begin() + static_cast<std::ptrdiff_t>(queueEnd));
}

void Scene::Reload() {
  std::vector<ObjectId> doomed;
  for (GameObject* o : objects_) {
    if (o && !o->parent_ && !o->surviveLoads_) doomed.push_back(o->id_);
  }
  bulkDestroy_ = true;
  for (const ObjectId& id : doomed) {
    if (GameObject* o = Get(id)) DestroyNow(*o);
  }
  bulkDestroy_ = false;
  PruneTags();
  destroyQueue_.clear();
  FlushDestroys();
  Compact();
  TrimChunks();
  Component::OrderFreeSlots();
  Load();
}

void Scene::Clear() {
  std::vector<ObjectId> all;
  for (GameObject* o : objects_) {
    if (o && !o->parent_) all.push_back(o->id_);
  }
  bulkDestroy_ = true;
  for (const ObjectId& id : all) {
    if (GameObject* o = Get(id)) DestroyNow(*o);
  }
  bulkDestroy_ = false;
  PruneTags();
  destroyQueue_.clear();
  invocations_.clear();
  tasks_.clear();
  posted_.clear();
  reloadRequested_ = false;
  Compact();
  TrimChunks();
  Component::OrderFreeSlots();
}

void Scene::Awaken(GameObject& root) {
  if (buildDepth_ > 0) {
    // Inside a build: the build's end wakes whatever is active then.
    std::function<void(GameObject&)> queue = [&](GameObject& o) {
      for (Component* c = o.components_; c; c = c->next_) {
        if (!c->awoken_) awakeQueue_.push_back({c, o.id_});
      }
      for (GameObject* child : o.children_) queue(*child);
    };
    queue(root);
    return;
  }
  const ObjectId id = root.id_;
  std::vector<Component*> comps;
  for (Component* c = root.components_; c; c = c->next_) comps.push_back(c);
  for (Component* c : comps) {
    GameObject* o = Get(id);
    if (!o || !o->activeInHierarchy_) return;
    if (!c->awoken_) {
      c->awoken_ = true;
      CallHook(*c, "Awake", [c] { c->Awake(); });
    }
    QueueStart(*c);
  }
  GameObject* o = Get(id);
  if (!o) return;
  std::vector<ObjectId> children;
  for (GameObject* child : o->children_) children.push_back(child->id_);
  for (const ObjectId& cid : children) {
    GameObject* child = Get(cid);
    if (child && child->activeInHierarchy_) Awaken(*child);
  }
}

// ---- hooks -----------------------------------------------------------------------------------

void Scene::CallHook(Component& c, const char* hook, const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    log::Error("{}.{} on {}: {}", c.TypeName(), hook, c.gameObject().name(), e.what());
  }
}

bool Scene::Alive(const Entry& e) const {
  const GameObject* o = Get(e.owner);
  return o && !o->destroyPending_;
}

void Scene::Register(Component& c, uint32_t hooks) {
  const Entry e{&c, c.gameObject().id()};
  if (hooks & (hooks::kUpdate | hooks::kFixedUpdate)) {
    // The newest component comes last, so appending keeps the live lists in order.
    c.hookSeq_ = ++hookSeq_;
    if (c.isActiveAndEnabled()) {
      const Entry live{&c, e.owner, c.hookSeq_};
      if (hooks & hooks::kUpdate) updaters_.push_back(live);
      if (hooks & hooks::kFixedUpdate) fixedUpdaters_.push_back(live);
      ++hookVersion_;
    }
  }
  if (hooks & hooks::kFocus) focusHooks_.push_back(e);
  if (hooks & hooks::kPause) pauseHooks_.push_back(e);
}

void Scene::SyncHooks(Component& c) {
  if (c.hookSeq_ == 0) return;  // not registered yet
  const bool live = c.enabled_ && c.owner_->activeInHierarchy_;
  if (c.hooks_ & hooks::kUpdate) SyncHook(updaters_, c, live);
  if (c.hooks_ & hooks::kFixedUpdate) SyncHook(fixedUpdaters_, c, live);
}

void Scene::SyncHook(std::vector<Entry>& list, Component& c, bool live) {
  // By sequence only: entries of destroyed objects stay until Compact, and their component
  // pointers must not be read.
  auto it =
      std::lower_bound(list.begin(), list.end(), c.hookSeq_, [](const Entry& e, uint64_t seq) { return e.seq < seq; });
  const bool present = it != list.end() && it->seq == c.hookSeq_;
  if (live == present) return;
  if (live) {
    list.insert(it, Entry{&c, c.gameObject().id(), c.hookSeq_});
  } else {
    list.erase(it);
  }
  ++hookVersion_;
}

template <class Call>
void Scene::RunHooks(std::vector<Entry>& list, Call call) {
  // Components added during the phase wait for the next one. The list may change under the
  // hooks; after a change the walk finds its place again by sequence.
  const uint64_t limit = hookSeq_;
  uint64_t version = hookVersion_;
  uint64_t next = 0;
  size_t i = 0;
  for (;;) {
    if (version != hookVersion_) {
      version = hookVersion_;
      i = static_cast<size_t>(
          std::lower_bound(list.begin(), list.end(), next, [](const Entry& e, uint64_t seq) { return e.seq < seq; }) -
          list.begin());
    }
    if (i >= list.size()) break;
    const Entry e = list[i++];
    if (e.seq > limit) break;
    next = e.seq + 1;
    if (!Alive(e) || !e.component->started_ || !e.component->isActiveAndEnabled()) continue;
    call(*e.component);
  }
}

void Scene::QueueStart(Component& c) {
  // Only what has a first-enabled hook, or hooks that wait for it, needs the start phase: the
  // rest (meshes, colliders, most of a road) never queue.
  if (!(c.hooks_ & (hooks::kStart | hooks::kUpdate | hooks::kFixedUpdate))) return;
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  starts_.push_back({&c, c.gameObject().id()});
}

void Scene::RunStarts() {
  // Starts may create objects whose Starts must also run before the next hook.
  for (int round = 0; round < 64 && !starts_.empty(); ++round) {
    startBatch_.clear();
    startBatch_.swap(starts_);
    for (const Entry& e : startBatch_) {
      if (!Alive(e)) continue;
      Component* c = e.component;
      c->startQueued_ = false;
      if (c->started_) continue;
      // Inactive or disabled: dormant until shown or enabled again (which queues it anew).
      if (!c->isActiveAndEnabled()) continue;
      c->started_ = true;
      CallHook(*c, "Start", [c] { c->Start(); });
    }
  }
}

void Scene::RunStep() {
  inStep_ = true;
  input_.BeginStep();
  time_.deltaTime = time_.fixedDeltaTime;
  RunStarts();
  RunHooks(fixedUpdaters_, [this](Component& c) { CallHook(c, "FixedUpdate", [&c] { c.FixedUpdate(); }); });
  physics_.ApplyMoves();
  physics_.Detect(contacts_);
  for (const PhysicsWorld::Contact& contact : contacts_) {
    // Either side may have been switched off by an earlier notification of this step.
    const ObjectId aId = contact.a->gameObject().id();
    const ObjectId bId = contact.b->gameObject().id();
    auto notify = [this](ObjectId target, ObjectId otherId, Collider* other) {
      GameObject* o = Get(target);
      GameObject* otherObject = Get(otherId);
      if (!o || !otherObject || !o->activeInHierarchy() || !otherObject->activeInHierarchy()) return;
      // The object's components as they are now (a notified one may add more); the buffer is
      // kept between steps, and OnTriggerEnter never runs a step of its own.
      triggerScratch_.clear();
      for (Component* c = o->components_; c; c = c->next_) triggerScratch_.push_back(c);
      for (size_t i = 0; i < triggerScratch_.size(); ++i) {
        Component* c = triggerScratch_[i];
        if (!(c->hooks_ & hooks::kTrigger) || !Get(target) || !c->isActiveAndEnabled()) continue;
        CallHook(*c, "OnTriggerEnter", [c, other] { c->OnTriggerEnter(*other); });
      }
    };
    notify(aId, bId, contact.b);
    notify(bId, aId, contact.a);
  }
  ++time_.stepCount;
  inStep_ = false;
  input_.EndStep();
}

void Scene::RunTasks() {
  // The batches live in members and keep their capacity, so a frame with tasks or notifications
  // allocates nothing once the game is running.
  if (!tasks_.empty()) {
    taskBatch_.clear();
    taskBatch_.swap(tasks_);
    taskKeep_.clear();
    for (Task& t : taskBatch_) {
      if (!Get(t.owner)) continue;
      bool done = true;
      try {
        done = t.step();
      } catch (const std::exception& e) {
        // What failed may quote the outside input that made it fail: a short part of it is enough.
        log::Error("background task of {} failed: {}", t.component->TypeName(), text::Shortened(e.what(), 400));
      }
      if (!done) taskKeep_.push_back(std::move(t));
    }
    // Tasks started during this phase were appended to tasks_; they run from the next frame.
    taskKeep_.insert(taskKeep_.end(), std::make_move_iterator(tasks_.begin()), std::make_move_iterator(tasks_.end()));
    tasks_.swap(taskKeep_);
    taskKeep_.clear();
    taskBatch_.clear();
  }
  if (!posted_.empty()) {
    postedDue_.clear();
    size_t kept = 0;
    for (size_t i = 0; i < posted_.size(); ++i) {
      if (posted_[i].due <= time_.time + 1e-9) {
        postedDue_.push_back(std::move(posted_[i]));
      } else {
        if (kept != i) posted_[kept] = std::move(posted_[i]);
        ++kept;
      }
    }
    posted_.erase(posted_.begin() + static_cast<std::ptrdiff_t>(kept), posted_.end());
    // posted_ is in posting order, so (due, seq) is the order a stable sort by due gives.
    std::sort(postedDue_.begin(), postedDue_.end(),
              [](const Posted& a, const Posted& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Posted& p : postedDue_) {
      try {
        p.f();
      } catch (const std::exception& e) {
        log::Error("notification failed: {}", e.what());
      }
    }
    postedDue_.clear();
  }
}

void Scene::RunInvocations() {
  if (invocations_.empty()) return;
  invocationsDue_.clear();
  size_t kept = 0;
  for (size_t i = 0; i < invocations_.size(); ++i) {
    Invocation& inv = invocations_[i];
    if (!Get(inv.owner)) continue;  // its component is gone: the call never happens
    if (inv.due <= time_.time + 1e-9) {
      invocationsDue_.push_back(std::move(inv));
    } else {
      if (kept != i) invocations_[kept] = std::move(inv);
      ++kept;
    }
  }
  invocations_.erase(invocations_.begin() + static_cast<std::ptrdiff_t>(kept), invocations_.end());
  std::sort(invocationsDue_.begin(), invocationsDue_.end(),
            [](const Invocation& a, const Invocation& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (Invocation& inv : invocationsDue_) {
    if (!Get(inv.owner)) continue;
    Component* c = inv.component;
    CallHook(*c, inv.name.c_str(), [c, &inv] { c->CallOperation(inv.name); });
  }
  invocationsDue_.clear();
}

void Scene::Post(std::function<void()> f, double delaySeconds) {
  posted_.push_back({std::move(f), time_.time + std::max(0.0, delaySeconds), ++seq_});
}

void Scene::Compact() {
  auto dead = [this](const Entry& e) { return Get(e.owner) == nullptr; };
  EraseIf(updaters_, dead);
  EraseIf(fixedUpdaters_, dead);
  ++hookVersion_;
  EraseIf(focusHooks_, dead);
  EraseIf(pauseHooks_, dead);
  EraseIf(starts_, dead);
  EraseIf(invocations_, [this](const Invocation& i) { return Get(i.owner) == nullptr; });
  EraseIf(tasks_, [this](const Task& t) { return Get(t.owner) == nullptr; });
  deadEntries_ = false;
}

void Scene::ResetClock() {
  time_ = Time{};
  accumulator_ = 0.0;
  drawAlpha_ = 1.0f;
  input_ = Input{};
}

void Scene::RunFrame(float dt) {
  GameCodeScope game;
  time_.time += static_cast<double>(dt);
  accumulator_ += static_cast<double>(dt);
  const double fixed = static_cast<double>(time_.fixedDeltaTime);
  int steps = 0;
  while (accumulator_ + 1e-9 >= fixed && steps < kMaxStepsPerFrame) {
    accumulator_ -= fixed;
    RunStep();
    ++steps;
  }
  // After a long stall, drop the backlog instead of spiralling.
  if (accumulator_ > fixed) accumulator_ = 0.0;
  drawAlpha_ = static_cast<float>(std::clamp(accumulator_ / fixed, 0.0, 1.0));
  time_.deltaTime = dt;
  RunStarts();
  RunHooks(updaters_, [this](Component& c) { CallHook(c, "Update", [&c] { c.Update(); }); });
  RunTasks();
  RunInvocations();
  FlushDestroys();
  if (reloadRequested_) {
    reloadRequested_ = false;
    Reload();
  }
  if (deadEntries_) Compact();
  input_.EndFrame();
  ++time_.frameCount;
}

void Scene::SetFocus(bool hasFocus) {
  InputTape::Record(TapeEvent::Number(TapeKind::Focus, hasFocus ? 1 : 0));
  GameCodeScope game;
  std::vector<Entry> batch = focusHooks_;
  for (const Entry& e : batch) {
    if (!Alive(e) || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
  }
}

void Scene::SetPaused(bool paused) {
  InputTape::Record(TapeEvent::Number(TapeKind::Pause, paused ? 1 : 0));
  GameCodeScope game;
  std::vector<Entry> batch = pauseHooks_;
  for (const Entry& e : batch) {
    if (!Alive(e) || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

}  // namespace bm::engine
