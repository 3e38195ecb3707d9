// GPU copies of the unit shapes, built on first use and kept for the renderer's life.
#pragma once
#include <cstdint>
#include <unordered_map>

#include "platform/render/Primitives.h"

namespace eng {

class MeshCache {
 public:
  struct Mesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  // Rounded boxes are told apart by roundness in hundredths; every other shape has one mesh.
  static uint32_t key(Shape shape, float roundness);
  const Mesh& get(uint32_t key);
  size_t size() const { return meshes_.size(); }

 private:
  std::unordered_map<uint32_t, Mesh> meshes_;
};

}  // namespace eng
