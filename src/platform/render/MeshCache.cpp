/*
 * Builds shape meshes on demand, uploads them to GL buffers and hands out the same mesh for the
 * same key. Callers get a key from `key` and pass it to `get`, which decodes shape and roundness
 * from it. Both `get` on a new key and the destructor need the GL context current.
 */
#include "platform/render/MeshCache.h"

#include <GLES3/gl3.h>

#include <cmath>

namespace eng {

MeshCache::~MeshCache() {
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
}

uint32_t MeshCache::key(Shape shape, float roundness) {
  uint32_t q = 0;
  // Clamping caps this at 50, so it fits the low 8 bits that `get` masks out; 0.254 becomes 25 and
  // is built as 0.25.
  if (shape == Shape::RoundedBox) q = uint32_t(std::lround(clamp(roundness, 0.f, 0.5f) * 100.f));
  return (uint32_t(shape) << 8) | q;
}

const MeshCache::Mesh& MeshCache::get(uint32_t key) {
  auto it = meshes_.find(key);
  if (it != meshes_.end()) return it->second;
  MeshData data = buildShape(Shape(key >> 8), float(key & 0xFF) / 100.f);
  Mesh m;
  m.indexCount = int(data.indices.size());
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  // Bound while the vertex array is bound, which records the index buffer in it.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint16_t)), data.indices.data(), GL_STATIC_DRAW);
  // Per-instance attributes 2..9; the renderer points them into its instance buffer at each draw.
  for (GLuint a = 2; a <= 9; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
  glBindVertexArray(0);
  // Elements of an unordered_map stay put when it grows, so references returned earlier remain
  // valid.
  return meshes_.emplace(key, m).first->second;
}

}  // namespace eng
