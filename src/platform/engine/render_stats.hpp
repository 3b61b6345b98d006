#pragma once
// What the last drawn frame cost, as the renderer measured it. A process without a renderer
// (headless) never publishes one, so tools can tell "not drawn" from "drawn cheaply".
#include <cstdint>
#include <optional>

namespace bm::engine {

struct RenderStats {
  int64_t drawCalls = 0;
  int64_t triangles = 0;
  int64_t stateChanges = 0;    // program, vertex array, texture, blend, depth, cull and winding changes
  int64_t uniformUploads = 0;  // uniform values sent (repeats of the value already there are not sent)
  int64_t textureUploads = 0;  // texture images sent (new text runs)
  double sceneMs = 0.0;        // the 3D pass: sky, meshes, particles, labels, the multisample resolve
  double interfaceMs = 0.0;    // the canvas and the overlays
  double presentMs = 0.0;      // the copy to the window and the swap
};

// The renderer publishes each frame's figures here when the frame is done.
void PublishRenderStats(const RenderStats& stats);
// The last published frame; empty until a frame was drawn (and again after Clear).
std::optional<RenderStats> LastRenderStats();
void ClearRenderStats();

}  // namespace bm::engine
