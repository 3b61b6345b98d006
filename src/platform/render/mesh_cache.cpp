/*
 * Keeps one GPU copy per mesh, keyed by the mesh's address and guarded by a weak pointer, so the
 * cache never keeps a mesh alive. Get uploads on a miss, and Sweep frees copies whose mesh has
 * expired. Both freeing and uploading call GL, so the context must be current, in the destructor
 * as well.
 */
#include "platform/render/mesh_cache.hpp"

#include <cstddef>

#include "platform/render/gl_state.hpp"

namespace bm::render {

MeshCache::~MeshCache() {
  for (auto& [key, entry] : entries_) Free(entry.gpu);
}

// The mesh must not be null, as a miss dereferences it. The reference stays valid until this entry
// is erased by Sweep or replaced here.
const GpuMesh& MeshCache::Get(const engine::MeshPtr& mesh) {
  auto it = entries_.find(mesh.get());
  // The same address may now hold a newer mesh: the old one was freed and its memory reused.
  if (it != entries_.end() && it->second.source.lock() == mesh) return it->second.gpu;
  if (it != entries_.end()) {
    Free(it->second.gpu);
    entries_.erase(it);
  }
  Entry entry{mesh, Upload(*mesh)};
  return entries_.emplace(mesh.get(), entry).first->second.gpu;
}

void MeshCache::Sweep() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.source.expired()) {
      Free(it->second.gpu);
      // erase returns the next iterator; the erased one may not be advanced.
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

GpuMesh MeshCache::Upload(const engine::Mesh& mesh) {
  GpuMesh gpu;
  // Indices that point past the vertices would make the GPU read out of bounds: drop those triangles.
  std::vector<uint32_t> indices;
  indices.reserve(mesh.indices.size());
  // Whole triples only: 7 indices give two triangles and the last index is ignored.
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    if (a < mesh.vertices.size() && b < mesh.vertices.size() && c < mesh.vertices.size()) {
      indices.insert(indices.end(), {a, b, c});
    }
  }
  // The small margin below 1 keeps rounding in an opaque colour from marking the mesh translucent.
  for (const auto& v : mesh.vertices) gpu.translucent = gpu.translucent || v.color.a < 0.999f;
  gpu.indexCount = static_cast<GLsizei>(indices.size());

  glGenVertexArrays(1, &gpu.vao);
  // The vertex array must be bound before the index buffer and the attribute pointers, because it
  // records both. It stays bound on return.
  gl::BindVertexArray(gpu.vao);
  glGenBuffers(1, &gpu.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(engine::MeshVertex)),
               mesh.vertices.data(), GL_STATIC_DRAW);
  glGenBuffers(1, &gpu.ibo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
               GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(engine::MeshVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(engine::MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(engine::MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(engine::MeshVertex, color)));
  return gpu;
}

void MeshCache::Free(GpuMesh& gpu) {
  if (gpu.ibo) glDeleteBuffers(1, &gpu.ibo);
  if (gpu.vbo) glDeleteBuffers(1, &gpu.vbo);
  gl::DeleteVertexArray(gpu.vao);
  // Zeroed names make a second Free of the same mesh do nothing.
  gpu = GpuMesh{};
}

}  // namespace bm::render
