// Materials: a shared, named material lives on an object of the scene (its name is the object's name) and
// renderers refer to it; a renderer's own instance is made from it the first time the renderer's material
// is written, so the shared one and other renderers stay as they were.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/AlphaTarget.h"

namespace eng {

// A surface drawn over the material's colour, worked out per pixel from the world position (no image files):
// the road's lane marks and edges, layered rock, moving water with foam at its banks, lawn, sand, snow, and a
// checker for finish lines and banners, wooden planks.
enum class SurfacePattern : uint8_t { None, Road, Rock, Water, Grass, Sand, Snow, Checker, Planks };
const std::vector<std::string>& enumNames(SurfacePattern*);

struct MaterialProps {
  Color color{1.f};
  bool transparent = false;  // drawn blended by alpha
  SurfacePattern pattern = SurfacePattern::None;
};

class Material : public Component, public MaterialProps {
 public:
  static void describe(TypeBuilder<Material>& t);
  const std::string& name() const;
};

enum class MeshKind { Box, RoundedBox, Sphere, Capsule, Cylinder, Plane, Gem, Cone, Pyramid };
const std::vector<std::string>& enumNames(MeshKind*);

// A visible mesh of its object. Disabled (the component's enabled flag), it is not drawn.
class MeshRenderer : public Component, public AlphaTarget {
 public:
  MeshKind mesh = MeshKind::Box;

  static void describe(TypeBuilder<MeshRenderer>& t);

  // This renderer's own material, made from the shared one on first use.
  MaterialProps& material();
  bool hasOwnMaterial() const { return own_.has_value(); }
  Material* sharedMaterial() const { return shared_.get(); }
  // Shares a material again; the renderer's own instance, if any, is dropped.
  void setMaterial(Material* material);
  // What is drawn: the own instance, else the shared material, else plain white.
  MaterialProps drawnMaterial() const;

  float tweenAlpha() const override { return drawnMaterial().color.a; }
  void setTweenAlpha(float a) override { material().color.a = a; }

 private:
  Ref<Material> shared_;
  std::optional<MaterialProps> own_;
};

}  // namespace eng
