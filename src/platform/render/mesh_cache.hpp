#pragma once
// GPU copies of the scene's meshes, uploaded at first use and dropped once the mesh is gone.
#include "platform/render/gl.hpp"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/engine/mesh.hpp"

namespace bm::render {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ibo = 0;
  GLsizei indexCount = 0;
  bool translucent = false;  // some vertex colour has alpha below 1
};

class MeshCache {
 public:
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // The GPU copy of mesh (uploaded now when new). Meshes never change after they are built.
  const GpuMesh& Get(const engine::MeshPtr& mesh);
  // Frees the copies of meshes nobody holds any more.
  void Sweep();
  // Lets go of every copy without freeing it (they went with a lost context): uploaded anew at
  // their next use.
  void Forget() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const engine::Mesh> source;
    GpuMesh gpu;
  };
  static GpuMesh Upload(const engine::Mesh& mesh);
  static void Free(GpuMesh& gpu);

  std::unordered_map<const engine::Mesh*, Entry> entries_;
};

}  // namespace bm::render
