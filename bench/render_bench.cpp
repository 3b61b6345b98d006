// The desktop renderer's frame on the real scene while a car cruises the road
// (GameRig::StartCruise), alone, with smashes in sight and under the consent screen, at each
// multisampling; the floor the same machine needs for the same triangles; a windowed run of ten
// game seconds; and the heap allocations of a whole desktop frame: events, the game frame and
// the draw.
// Without a display every benchmark here is skipped with the reason.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/front_end.hpp"
#include "platform/desktop/game_window.hpp"
#include "platform/engine/mesh_builder.hpp"
#include "platform/engine/render_stats.hpp"
#include "platform/engine/renderers.hpp"
#include "platform/render/gl_program.hpp"
#include "platform/render/mesh_cache.hpp"
#include "platform/render/mesh_shader.hpp"
#include "platform/sdk/consent_tool.hpp"
#include "support/alloc_counter.hpp"
#include "support/floor_scene.hpp"
#include "support/game_rig.hpp"

namespace bm::bench {
namespace {

// What else is in sight while the car cruises.
enum class Extra { None, Smashes, Consent };

struct Drawn {
  explicit Drawn(int32_t level, int msaa = 4, Extra extra = Extra::None, bool timePasses = false)
      : rig(RigOptions{.distanceLevel = level}), extra(extra) {
    desktop::FrontEndOptions options;
    options.hidden = true;
    options.vsync = false;
    options.sound = false;
    options.msaa = msaa;
    options.timePasses = timePasses;
    front = desktop::FrontEnd::Open(rig.scene(), options, &why);
    if (!front) return;
    from = rig.StartCruise();
    // One lap of the stretch first: every mesh on it is uploaded and the buffers reach their
    // working size before anything is counted.
    Restart();
    for (int i = 0; i < 100000 && !rig.PastStretch(from); ++i) Frame();
    Restart();
  }
  // Back at the start of the stretch; two seconds of frames let the renderer's index, mesh
  // uploads and buffers settle.
  void Restart() {
    rig.PutCarAt(from);
    for (int i = 0; i < 120; ++i) Frame();
  }
  void Frame() {
    front->PumpEvents();
    Step();
    front->Draw();
  }
  // One game frame, with the extra in sight kept up.
  void Step() {
    rig.Frames(1);
    ++frames;
    if (extra == Extra::Smashes && frames % 12 == 0) Smash();
    if (extra == Extra::Consent && sdk::ConsentTool::Instance().screen().kind == sdk::ConsentTool::ScreenKind::None)
      ShowConsent();
  }
  // A smash ahead of the car as the game shows one: a burst of pieces and a points label, gone
  // after two seconds.
  void Smash() {
    engine::Scene& scene = rig.scene();
    const glm::vec3 car = rig.car().transform().position();
    for (const engine::ObjectId id : smashes) {
      if (engine::GameObject* old = scene.Get(id)) scene.Destroy(*old);
    }
    smashes.clear();
    for (int side = 0; side < 2; ++side) {
      auto& burst = scene.CreateObject("bench smash");
      burst.transform().SetPosition({car.x - 1.5f + 3.0f * static_cast<float>(side), 0.5f, car.z + 8.0f});
      auto& p = burst.AddComponent<engine::ParticleRenderer>();
      p.count = 28;
      p.speed = 7.0f;
      p.lifetime = 1.6f;
      p.material.color = glm::vec4(0.55f, 0.60f, 0.70f, 1.0f);
      smashes.push_back(burst.id());
      auto& label = scene.CreateObject("bench label");
      label.transform().SetPosition({car.x, 2.0f, car.z + 8.0f});
      auto& text = label.AddComponent<engine::TextMesh>();
      text.text = std::to_string(5 + side * 5);
      text.characterSize = 1.2f;
      text.lifetime = 2.0f;
      smashes.push_back(label.id());
    }
  }
  void ShowConsent() {
    sdk::ConsentTool::Instance().SetAnswer(settings::ConsentAnswer::Ask);
    sdk::ConsentTool::Instance().ForceDisplayUI();
  }

  GameRig rig;
  Extra extra;
  int64_t frames = 0;
  std::vector<engine::ObjectId> smashes;  // the last smash's objects
  std::string why;
  std::unique_ptr<desktop::FrontEnd> front;
  float from = 0.0f;
};

// The pass times summed over the measured frames: one frame's alone swings with the machine.
struct PassTimes {
  double scene = 0.0, interface = 0.0, present = 0.0;
  int64_t frames = 0;
  void Add() {
    if (const std::optional<engine::RenderStats> s = engine::LastRenderStats()) {
      scene += s->sceneMs;
      interface += s->interfaceMs;
      present += s->presentMs;
      ++frames;
    }
  }
};

// The renderer's own counts of the last frame drawn, and the mean pass times.
void AddStats(benchmark::State& state, const PassTimes& passes) {
  const std::optional<engine::RenderStats> s = engine::LastRenderStats();
  if (!s) return;
  state.counters["draw_calls"] = static_cast<double>(s->drawCalls);
  state.counters["triangles"] = static_cast<double>(s->triangles);
  state.counters["state_changes"] = static_cast<double>(s->stateChanges);
  state.counters["uniform_uploads"] = static_cast<double>(s->uniformUploads);
  const double n = static_cast<double>(std::max<int64_t>(passes.frames, 1));
  state.counters["scene_ms"] = passes.scene / n;
  state.counters["interface_ms"] = passes.interface / n;
  state.counters["present_ms"] = passes.present / n;
}

// One desktop frame after another while the car cruises: the time is the draw alone (the 3D scene
// through the index, the canvas, the overlays, the present); the heap allocations are counted over
// the whole frame (events, the game frame and the draw).
void BM_RenderedFrame(benchmark::State& state) {
  Drawn d(static_cast<int32_t>(state.range(0)), static_cast<int>(state.range(1)), static_cast<Extra>(state.range(2)),
          true);
  if (!d.front) {
    state.SkipWithError(("no display: " + d.why).c_str());
    return;
  }
  uint64_t allocations = 0;
  int64_t measured = 0;
  PassTimes passes;
  for (auto _ : state) {
    AllocationWindow window;
    d.front->PumpEvents();
    d.Step();
    const auto start = std::chrono::steady_clock::now();
    d.front->Draw();
    const auto end = std::chrono::steady_clock::now();
    allocations += window.count();
    passes.Add();
    ++measured;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (d.rig.PastStretch(d.from)) d.Restart();
  }
  state.counters["objects"] = static_cast<double>(d.rig.scene().objectCount());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(measured, 1));
  state.counters["allocs"] = static_cast<double>(allocations);
  state.counters["frames"] = static_cast<double>(measured);
  AddStats(state, passes);
  if (d.extra == Extra::Consent) sdk::ConsentTool::Instance().ResetProcess();
}

// The floor: what this machine needs at the least for the frame's work. The triangles the game's
// frame drew at this level, at the same size and multisampling, through the same mesh shader,
// resolve and copy, in one instanced draw of one cube mesh and nothing else.
void BM_RenderFloor(benchmark::State& state) {
  const auto level = static_cast<int32_t>(state.range(0));
  const int msaa = static_cast<int>(state.range(1));
  int64_t triangles = 0;
  {
    Drawn d(level, msaa);
    if (!d.front) {
      state.SkipWithError(("no display: " + d.why).c_str());
      return;
    }
    int64_t sum = 0;
    for (int i = 0; i < 30; ++i) {
      d.Frame();
      sum += engine::LastRenderStats() ? engine::LastRenderStats()->triangles : 0;
    }
    triangles = sum / 30;
  }
  desktop::WindowOptions options;
  options.title = "floor";
  options.hidden = true;
  options.vsync = false;
  options.msaa = msaa;
  desktop::GameWindow window(options);
  render::GlProgram program(render::kMeshVertexShader, render::kMeshFragmentShader);
  engine::MeshBuilder builder("floor cube");
  builder.AddBox(glm::vec3(0.0f), glm::vec3(0.3f), glm::vec4(0.6f, 0.6f, 0.65f, 1.0f));
  const engine::MeshPtr cube = builder.Build();
  render::MeshCache meshes;
  const render::GpuMesh& gpu = meshes.Get(cube);
  const int64_t perCube = gpu.indexCount / 3;
  const int64_t count = std::max<int64_t>(1, triangles / std::max<int64_t>(perCube, 1));
  std::vector<render::MeshInstance> instances;
  for (const glm::vec3& at : FloorBoxPlaces(count)) {
    instances.push_back(render::MeshInstance::Of(glm::translate(glm::mat4(1.0f), at), glm::vec4(1.0f)));
  }
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  program.Use();
  SetFloorUniforms(program);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    window.BeginFrame();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    program.Use();
    render::gl::BindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // The frame's instances are sent every frame, as the game's are.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(render::MeshInstance)),
                 instances.data(), GL_STREAM_DRAW);
    render::PointInstanceAttributes(0);
    glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    window.Present();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  glDeleteBuffers(1, &buffer);
  state.counters["triangles"] = static_cast<double>(count * perCube);
}

// A windowed run of ten game seconds with smashes in sight, paced to the game's 60 frames a
// second as the window is: the wall time it takes (at least 10 s; more when frames run late).
void BM_WindowedRun(benchmark::State& state) {
  Drawn d(50, 4, Extra::Smashes);
  if (!d.front) {
    state.SkipWithError(("no display: " + d.why).c_str());
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < 600; ++i) {
      d.front->PumpEvents();
      d.Step();
      if (d.rig.PastStretch(d.from)) d.rig.PutCarAt(d.from);
      d.front->Draw();
      d.front->Pace();
    }
  }
  state.counters["game_seconds"] = 10.0;
}

}  // namespace
}  // namespace bm::bench

using namespace bm::bench;
// Software rendering is slow: a fixed number of frames keeps the run short.
// Arguments: distance level, multisampling, and what else is in sight (0 nothing, 1 smashes, 2
// the consent screen). Each floor runs straight after the frames it is the floor of, so a goal's
// two sides see the same moment of the machine.
#define BM_FRAME(level, msaa, extra)         \
  BENCHMARK(BM_RenderedFrame)                \
      ->ArgNames({"level", "msaa", "extra"}) \
      ->Args({level, msaa, extra})           \
      ->Iterations(120)                      \
      ->Unit(benchmark::kMillisecond)        \
      ->UseManualTime()
#define BM_FLOOR(level, msaa)         \
  BENCHMARK(BM_RenderFloor)           \
      ->ArgNames({"level", "msaa"})   \
      ->Args({level, msaa})           \
      ->Iterations(120)               \
      ->Unit(benchmark::kMillisecond) \
      ->UseManualTime()
BM_FRAME(50, 4, 0);
BM_FRAME(50, 4, 1);
BM_FLOOR(50, 4);
BM_FRAME(50, 4, 2);
BM_FRAME(10000, 4, 0);
BM_FLOOR(10000, 4);
BM_FRAME(50, 2, 0);
BM_FLOOR(50, 2);
BM_FRAME(50, 0, 0);
BM_FLOOR(50, 0);
BENCHMARK(BM_WindowedRun)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
