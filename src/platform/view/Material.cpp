/*
 * Decides which material a mesh is drawn with and keeps shared ones from being changed through a
 * renderer. Writing goes through material(), which makes a private copy; reading through
 * drawnMaterial() makes none.
 */
#include "platform/view/Material.h"

#include "platform/scene/SceneObject.h"

namespace eng {

void Material::describe(TypeBuilder<Material>& t) {
  t.setting<Color>("color", &Material::color)
      .setting<bool>("transparent", &Material::transparent)
      .setting<SurfacePattern>("pattern", &Material::pattern);
}

const std::vector<std::string>& enumNames(SurfacePattern*) {
  // Listed in the order of the enumerators; keep the two in step.
  static const std::vector<std::string> n{"None", "Road", "Rock", "Water", "Grass", "Sand", "Snow", "Checker", "Planks"};
  return n;
}

const std::string& Material::name() const { return object().name(); }

const std::vector<std::string>& enumNames(MeshKind*) {
  static const std::vector<std::string> n{"Box", "RoundedBox", "Sphere", "Capsule", "Cylinder", "Plane", "Gem", "Cone", "Pyramid"};
  return n;
}

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.setting("mesh", &MeshRenderer::mesh).setting("material", &MeshRenderer::shared_);
}

MaterialProps& MeshRenderer::material() {
  if (!own_) {
    const Material* m = shared_.get();
    // Copies only the properties, so later changes to the shared material no longer reach this
    // renderer until setMaterial drops the copy.
    own_ = m ? static_cast<const MaterialProps&>(*m) : MaterialProps{};
  }
  return *own_;
}

void MeshRenderer::setMaterial(Material* material) {
  shared_ = material;
  own_.reset();
}

MaterialProps MeshRenderer::drawnMaterial() const {
  if (own_) return *own_;
  if (const Material* m = shared_.get()) return *m;
  return {};
}

}  // namespace eng
