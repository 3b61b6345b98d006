#include "platform/engine/scene.hpp"

#include <algorithm>

#include "platform/engine/log.hpp"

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

}  // namespace

Scene::Scene() { CurrentScene() = this; }

Scene::~Scene() {
  Clear();
  if (CurrentScene() == this) CurrentScene() = nullptr;
}

Scene* Scene::Current() { return CurrentScene(); }

// ---- objects ---------------------------------------------------------------------------------

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<uint32_t>(objects_.size());
    objects_.emplace_back();
    generations_.push_back(0);
  }
  objects_[index] = std::make_unique<GameObject>(*this, ObjectId{index, generations_[index]}, std::move(name));
  ++liveObjects_;
  GameObject& o = *objects_[index];
  if (parent) o.SetParent(parent, false);
  return o;
}

GameObject* Scene::Get(ObjectId id) const {
  if (id.index >= objects_.size()) return nullptr;
  const auto& o = objects_[id.index];
  if (!o || generations_[id.index] != id.generation) return nullptr;
  return o.get();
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
  for (auto& c : object.components_) {
    Component* comp = c.get();
    if (comp->awoken_) CallHook(*comp, "OnDestroy", [comp] { comp->OnDestroy(); });
  }
  if (object.parent_) {
    auto& siblings = object.parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &object), siblings.end());
    object.parent_ = nullptr;
  }
  if (!object.tag_.empty()) {
    for (auto& [tag, ids] : tagIndex_) {
      if (tag == object.tag_) std::erase(ids, object.id_);
    }
  }
  const uint32_t index = object.id_.index;
  ++generations_[index];
  objects_[index].reset();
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

void Scene::TagChanged(GameObject& o, const std::string& oldTag) {
  if (!oldTag.empty()) {
    for (auto& [tag, ids] : tagIndex_) {
      if (tag == oldTag) std::erase(ids, o.id_);
    }
  }
  if (o.tag_.empty()) return;
  for (auto& [tag, ids] : tagIndex_) {
    if (tag == o.tag_) {
      ids.push_back(o.id_);
      return;
    }
  }
  tagIndex_.push_back({o.tag_, {o.id_}});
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
  for (const auto& o : objects_) {
    if (o && !o->destroyPending_ && o->name_ == name && (includeInactive || o->activeInHierarchy())) return o.get();
  }
  return nullptr;
}

// ---- loading ---------------------------------------------------------------------------------

void Scene::Load() {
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
  // Take the batch first: creation hooks may create objects, which queue (and wake) their own.
  std::vector<Entry> batch(awakeQueue_.begin() + static_cast<std::ptrdiff_t>(queueStart), awakeQueue_.end());
  awakeQueue_.resize(queueStart);
  for (const Entry& e : batch) {
    GameObject* o = Get(e.owner);
    Component* c = e.component;
    // An object created inactive wakes when it is first shown.
    if (!o || c->awoken_ || !o->activeInHierarchy() || o->destroyPending_) continue;
    c->awoken_ = true;
    CallHook(*c, "Awake", [c] { c->Awake(); });
    QueueStart(*c);
  }
}

void Scene::Reload() {
  std::vector<ObjectId> doomed;
  for (const auto& o : objects_) {
    if (o && !o->parent_ && !o->surviveLoads_) doomed.push_back(o->id_);
  }
  for (const ObjectId& id : doomed) {
    if (GameObject* o = Get(id)) DestroyNow(*o);
  }
  destroyQueue_.clear();
  FlushDestroys();
  Compact();
  Load();
}

void Scene::Clear() {
  std::vector<ObjectId> all;
  for (const auto& o : objects_) {
    if (o && !o->parent_) all.push_back(o->id_);
  }
  for (const ObjectId& id : all) {
    if (GameObject* o = Get(id)) DestroyNow(*o);
  }
  destroyQueue_.clear();
  invocations_.clear();
  tasks_.clear();
  posted_.clear();
  reloadRequested_ = false;
  Compact();
}

void Scene::Awaken(GameObject& root) {
  if (buildDepth_ > 0) {
    // Inside a build: the build's end wakes whatever is active then.
    std::function<void(GameObject&)> queue = [&](GameObject& o) {
      for (auto& c : o.components_) {
        if (!c->awoken_) awakeQueue_.push_back({c.get(), o.id_});
      }
      for (GameObject* child : o.children_) queue(*child);
    };
    queue(root);
    return;
  }
  const ObjectId id = root.id_;
  std::vector<Component*> comps;
  for (auto& c : root.components_) comps.push_back(c.get());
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
  if (hooks & hooks::kUpdate) updaters_.push_back(e);
  if (hooks & hooks::kFixedUpdate) fixedUpdaters_.push_back(e);
  if (hooks & hooks::kFocus) focusHooks_.push_back(e);
  if (hooks & hooks::kPause) pauseHooks_.push_back(e);
}

void Scene::QueueStart(Component& c) {
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  starts_.push_back({&c, c.gameObject().id()});
}

void Scene::RunStarts() {
  // Starts may create objects whose Starts must also run before the next hook.
  for (int round = 0; round < 64 && !starts_.empty(); ++round) {
    std::vector<Entry> batch;
    batch.swap(starts_);
    for (const Entry& e : batch) {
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
  input_.BeginStep();
  time_.deltaTime = time_.fixedDeltaTime;
  RunStarts();
  scratch_.assign(fixedUpdaters_.begin(), fixedUpdaters_.end());
  for (const Entry& e : scratch_) {
    if (!Alive(e) || !e.component->started_ || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "FixedUpdate", [c] { c->FixedUpdate(); });
  }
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
      std::vector<Component*> comps;
      for (auto& c : o->components_) comps.push_back(c.get());
      for (Component* c : comps) {
        if (!(c->hooks_ & hooks::kTrigger) || !Get(target) || !c->isActiveAndEnabled()) continue;
        CallHook(*c, "OnTriggerEnter", [c, other] { c->OnTriggerEnter(*other); });
      }
    };
    notify(aId, bId, contact.b);
    notify(bId, aId, contact.a);
  }
  ++time_.stepCount;
  input_.EndStep();
}

void Scene::RunTasks() {
  if (!tasks_.empty()) {
    std::vector<Task> batch;
    batch.swap(tasks_);
    std::vector<Task> keep;
    for (Task& t : batch) {
      if (!Get(t.owner)) continue;
      bool done = true;
      try {
        done = t.step();
      } catch (const std::exception& e) {
        log::Error("background task of {} failed: {}", t.component->TypeName(), e.what());
      }
      if (!done) keep.push_back(std::move(t));
    }
    // Tasks started during this phase were appended to tasks_; they run from the next frame.
    keep.insert(keep.end(), std::make_move_iterator(tasks_.begin()), std::make_move_iterator(tasks_.end()));
    tasks_.swap(keep);
  }
  if (!posted_.empty()) {
    std::vector<Posted> due;
    std::vector<Posted> later;
    for (Posted& p : posted_) (p.due <= time_.time + 1e-9 ? due : later).push_back(std::move(p));
    posted_.swap(later);
    std::stable_sort(due.begin(), due.end(), [](const Posted& a, const Posted& b) { return a.due < b.due; });
    for (Posted& p : due) {
      try {
        p.f();
      } catch (const std::exception& e) {
        log::Error("notification failed: {}", e.what());
      }
    }
  }
}

void Scene::RunInvocations() {
  if (invocations_.empty()) return;
  std::vector<Invocation> due;
  std::vector<Invocation> later;
  for (Invocation& inv : invocations_) {
    if (!Get(inv.owner)) continue;  // its component is gone: the call never happens
    (inv.due <= time_.time + 1e-9 ? due : later).push_back(std::move(inv));
  }
  invocations_.swap(later);
  std::sort(due.begin(), due.end(),
            [](const Invocation& a, const Invocation& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
  for (Invocation& inv : due) {
    if (!Get(inv.owner)) continue;
    Component* c = inv.component;
    CallHook(*c, inv.name.c_str(), [c, &inv] { c->CallOperation(inv.name); });
  }
}

void Scene::Post(std::function<void()> f, double delaySeconds) {
  posted_.push_back({std::move(f), time_.time + std::max(0.0, delaySeconds), ++seq_});
}

void Scene::Compact() {
  auto dead = [this](const Entry& e) { return Get(e.owner) == nullptr; };
  EraseIf(updaters_, dead);
  EraseIf(fixedUpdaters_, dead);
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
  input_ = Input{};
}

void Scene::RunFrame(float dt) {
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
  time_.deltaTime = dt;
  RunStarts();
  scratch_.assign(updaters_.begin(), updaters_.end());
  for (const Entry& e : scratch_) {
    if (!Alive(e) || !e.component->started_ || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "Update", [c] { c->Update(); });
  }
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
  std::vector<Entry> batch = focusHooks_;
  for (const Entry& e : batch) {
    if (!Alive(e) || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
  }
}

void Scene::SetPaused(bool paused) {
  std::vector<Entry> batch = pauseHooks_;
  for (const Entry& e : batch) {
    if (!Alive(e) || !e.component->isActiveAndEnabled()) continue;
    Component* c = e.component;
    CallHook(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

}  // namespace bm::engine
