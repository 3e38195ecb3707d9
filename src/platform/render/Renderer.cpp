/*
 * Draws one SceneFrame with OpenGL ES 3.0: instanced meshes, world texts, particles, then the UI
 * overlay. Each frame, prepare turns the scene into runs over two CPU arrays, instances_ and
 * sprites_; render uploads both, so a run's first and count index straight into the GPU buffers.
 * Opaque runs come first, blended ones start at opaqueRuns_, and the particles sit behind the
 * texts in sprites_ from particleFirst_. Texts, particles, UI and sky sample one atlas texture on
 * unit 0. A Renderer is made through create and needs its GL context current for as long as it
 * lives.
 */
#include "platform/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <string>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/DiagLog.h"

namespace eng {

namespace {

// The model matrix arrives as four columns and the normal matrix as three, one set per instance,
// in the slots 2 to 9 that drawMeshRun points at the instance buffer. The normal is not unit
// length here; the fragment shader normalises it after interpolation.
const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aNormal0;
layout(location = 7) in vec3 aNormal1;
layout(location = 8) in vec3 aNormal2;
layout(location = 9) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec3 vNormal;
out vec4 vColor;
out vec3 vWorld;
void main() {
  vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
  vNormal = mat3(aNormal0, aNormal1, aNormal2) * aNormal;
  vColor = aColor;
  vWorld = world.xyz;
  gl_Position = uViewProjection * world;
}
)";

// The fog both world passes share; each fragment shader is its head, this, then its body.
const char* kFogGlsl = R"(
uniform vec3 uFogColor;
// Fog by distance from the eye, as FogSettings::visibility gives it: x start, y end, z density.
uniform int uFogMode;  // 0 off, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFog;
float fogAmount(float d) {
  d = max(d, 0.0);
  if (uFogMode == 1) {
    if (!(uFog.y > uFog.x)) return d < uFog.y ? 0.0 : 1.0;
    return 1.0 - clamp((uFog.y - d) / (uFog.y - uFog.x), 0.0, 1.0);
  }
  if (uFogMode == 2) return 1.0 - clamp(exp(-uFog.z * d), 0.0, 1.0);
  if (uFogMode == 3) return 1.0 - clamp(exp(-(uFog.z * d) * (uFog.z * d)), 0.0, 1.0);
  return 0.0;
}
)";

const char* kShapeGlsl = R"(
// The atlas holds coverage, or signed distances (0.5 on the edge) drawn with an edge of one screen pixel.
uniform int uDistance;
float shapeAlpha(float d, vec2 edge) {
  if (uDistance == 0) return d;
  float w = max(max(fwidth(d) * 0.5, edge.y), 1e-4);
  return clamp((d - edge.x) / (2.0 * w) + 0.5, 0.0, 1.0);
}
)";

// Surfaces worked out from the world position (SurfacePattern): 1 road, 2 rock, 3 water, 4 grass, 5 sand,
// 6 snow, 7 checker, 8 planks. The road's marks sit where the course's lanes are (x = +-1.35, dashes every 5 units).
const char* kSurfaceGlsl = R"(
uniform float uTime;
uniform int uPattern;
// A hash with no sine (cheap where shaders run in software): fractions of scaled, mixed coordinates.
float hash(vec2 p) {
  vec3 q = fract(vec3(p.xyx) * 0.1031);
  q += dot(q, q.yzx + 33.33);
  return fract((q.x + q.y) * q.z);
}
float noise(vec2 p) {
  vec2 i = floor(p), f = fract(p);
  vec2 u = f * f * (3.0 - 2.0 * f);
  return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}
float fbm(vec2 p) { return 0.62 * noise(p) + 0.38 * noise(p * 2.3 + 3.7); }
// Colour and alpha of a patterned surface before lighting.
vec4 surface(vec4 base, vec3 w, vec3 n, int kind) {
  bool top = n.y > 0.5;
  if (kind == 1) {
    if (!top) return base;
    vec3 c = base.rgb * (0.97 + 0.06 * noise(w.xz * vec2(2.0, 0.7)));
    float ax = abs(w.x);
    float dash = step(abs(ax - 1.35), 0.08) * step(mod(w.z + 21.1, 5.0), 2.2);
    float edge = step(3.86, ax) * step(ax, 4.06);
    float curb = step(4.06, ax);
    c = mix(c, mix(base.rgb, vec3(1.0), 0.6), dash);
    c = mix(c, vec3(1.0), edge);
    c = mix(c, base.rgb * 0.72, curb);
    return vec4(c, base.a);
  }
  if (kind == 2) {
    // Layers along the height on walls, broken stone on floors; darker the deeper it lies.
    float layers = top ? fbm(w.xz * 0.8) : fbm(vec2(w.y * 2.6 + fbm(w.xz * 0.4) * 2.0, (w.x + w.z) * 0.25));
    vec3 c = base.rgb * (0.7 + 0.5 * layers);
    float crack = smoothstep(0.06, 0.0, abs(fract(w.y * 0.9 + noise(w.xz * 0.5) * 0.6) - 0.5) - 0.44);
    if (!top) c *= 1.0 - 0.35 * crack;
    c *= clamp(1.0 + w.y / 7.0, 0.18, 1.0);
    return vec4(c, base.a);
  }
  if (kind == 3) {
    float t = uTime;
    float wave = sin(w.z * 1.4 + t * 2.2 + sin(w.x * 0.8 + t * 0.5) * 1.6) * 0.5 + sin(w.x * 2.3 - t * 1.7 + w.z * 0.6) * 0.5;
    vec3 c = base.rgb * (0.9 + 0.14 * wave);
    float ripple = smoothstep(0.9, 1.0, sin(length(vec2(fract(w.x * 0.18) - 0.5, fract(w.z * 0.12 + t * 0.05) - 0.5)) * 40.0 - t * 3.0));
    c = mix(c, vec3(0.85, 0.96, 1.0), ripple * 0.25);
    float glint = smoothstep(0.72, 0.95, noise(w.xz * vec2(2.2, 3.4) + vec2(t * 1.3, -t)) * noise(w.xz * 1.3 - vec2(t * 0.4, t * 0.9)) * 1.6) * 0.55;
    float bank = smoothstep(3.55, 4.15, abs(w.x)) + 0.5 * smoothstep(0.82, 1.0, sin(w.z * 0.7 - t * 1.2) * noise(w.xz * 1.5 + t * 0.3));
    float foam = clamp(bank * (0.55 + 0.6 * noise(w.xz * 4.0 + vec2(t * 0.7, t * 0.4))), 0.0, 1.0);
    c = mix(c + glint, vec3(1.0), foam);
    return vec4(c, mix(base.a, 1.0, max(foam, ripple * 0.3)));
  }
  if (kind == 4) {
    float stripe = step(0.5, fract(w.z / 7.0)) * 0.06;
    float spots = fbm(w.xz * 0.25) * 0.2 + noise(w.xz * 5.0) * 0.07;
    return vec4(base.rgb * (0.86 + stripe + spots), base.a);
  }
  if (kind == 5) {
    float dune = sin(w.z * 1.6 + fbm(w.xz * 0.4) * 5.0) * 0.05;
    float speck = step(0.93, hash(floor(w.xz * 14.0))) * 0.08;
    return vec4(base.rgb * (0.94 + dune + fbm(w.xz * 0.3) * 0.12 - speck), base.a);
  }
  if (kind == 6) {
    float drift = fbm(w.xz * 0.35) * 0.1;
    float sparkle = step(0.985, hash(floor(w.xz * 22.0))) * 0.25;
    return vec4(min(base.rgb * (0.93 + drift) + sparkle, vec3(1.0)), base.a);
  }
  if (kind == 7) {
    vec2 q = abs(n.y) > 0.5 ? w.xz : (abs(n.z) > 0.5 ? w.xy : w.zy);
    float k = mod(floor(q.x * 2.0) + floor(q.y * 2.0), 2.0);
    return vec4(mix(base.rgb, vec3(0.1, 0.11, 0.2), k), base.a);
  }
  if (kind == 8) {
    // Boards across the way, 0.45 apart, each its own shade, with grain along it and dark seams.
    float board = floor(w.z / 0.45);
    float seam = smoothstep(0.04, 0.0, abs(fract(w.z / 0.45) - 0.5) - 0.46);
    float shade = 0.88 + 0.2 * hash(vec2(board, 7.0));
    float grain = noise(vec2(w.x * 1.5, w.z * 14.0)) * 0.12;
    return vec4(base.rgb * (shade + grain) * (1.0 - 0.45 * seam), base.a);
  }
  return base;
}
)";

// Has to open the joined source, because #version must come before everything else in a GLSL ES
// 3.00 shader.
const char* kMeshFsHead = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec4 vColor;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
)";

// SURFACE is a macro that each program defines ahead of this text. It is expanded after n is
// computed because the patterned version passes n on. Faces turned away from the light get a
// diffuse term of 0 and keep the ambient light alone. Fog changes the colour but not the alpha.
const char* kMeshFsBody = R"(out vec4 outColor;
void main() {
  vec3 n = normalize(vNormal);
  vec4 base = SURFACE;
  float diffuse = max(dot(n, uLightDirection), 0.0);
  vec3 c = base.rgb * (uAmbient + uLightColor * diffuse);
  // Distance per fragment: interpolated from the vertices it would be wrong across a long face.
  outColor = vec4(mix(c, uFogColor, fogAmount(distance(vWorld, uEye))), base.a);
}
)";

// Plain meshes and patterned ones are two programs: a software rasteriser pays for the surface code wherever
// it is compiled in, so plain meshes never carry it.
const std::string kMeshFs = std::string(kMeshFsHead) + "#define SURFACE vColor\n" + kFogGlsl + kMeshFsBody;
// The surface code goes in before the body, since GLSL needs a function declared before it is
// called.
const std::string kSurfaceMeshFs =
    std::string(kMeshFsHead) + "#define SURFACE surface(vColor, vWorld, n, uPattern)\n" + kFogGlsl + kSurfaceGlsl + kMeshFsBody;

// Positions are already in world space, as prepare applies the model matrix on the CPU. That lets
// texts with different models share one draw, and gives the fog its world position directly.
const char* kSpriteVs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aEdge;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out vec2 vEdge;
void main() {
  vUv = aUv;
  vColor = aColor;
  vEdge = aEdge;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Unlit: the vertex colour is only mixed with the fog. The atlas shapes the alpha and not the
// colour, so a fully fogged letter is still a letter, in the fog's colour.
const std::string kSpriteFs = std::string(R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in vec2 vEdge;
uniform vec3 uEye;
uniform sampler2D uAtlas;
)") + kFogGlsl + kShapeGlsl + R"(out vec4 outColor;
void main() {
  float a = shapeAlpha(texture(uAtlas, vUv).r, vEdge);
  outColor = vec4(mix(vColor.rgb, uFogColor, fogAmount(distance(vWorld, uEye))), vColor.a * a);
}
)";

// Positions are in pixels from the bottom left corner. The range 0..uScreen maps to -1..1, so on a
// screen 800 wide an x of 200 lands at -0.5.
const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aEdge;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vEdge;
void main() {
  vUv = aUv;
  vColor = aColor;
  vEdge = aEdge;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const std::string kUiFs = std::string(R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
in vec2 vEdge;
uniform sampler2D uAtlas;
)") + kShapeGlsl + R"(out vec4 outColor;
void main() { outColor = vec4(vColor.rgb, vColor.a * shapeAlpha(texture(uAtlas, vUv).r, vEdge)); }
)";

// Measured to the model's origin, its translation column, so a long object sorts by that point and
// not by its nearest face. Squares keep the order of the distances, so no root is needed.
float distance2(const Mat4& model, const Vec3& eye) {
  Vec3 d = Vec3(model[3]) - eye;
  return glm::dot(d, d);
}

// While a buffer is bound to GL_ARRAY_BUFFER, glVertexAttribPointer takes its pointer argument as
// a byte offset into it, hence the cast.
void* offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

// Replaces the whole content of the buffer and leaves it bound to GL_ARRAY_BUFFER. The elements go
// over byte for byte, so V's layout must agree with the attribute pointers that read it. An empty
// vector leaves a store of size zero.
template <class V>
void upload(unsigned buffer, const std::vector<V>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Orphaning the old store lets the driver keep drawing from it while we fill the new one.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(V)), data.empty() ? nullptr : data.data(), GL_STREAM_DRAW);
}

}  // namespace

// The view matrix is the inverse of the camera's placement in the world. The projection is
// left-handed, looking along +Z, with depth from -1 to 1 as GL clips it. An aspect that is zero,
// negative or NaN becomes 1, because the projection divides by it.
CameraView cameraView(const Vec3& position, const Quat& rotation, float fovYDeg, float aspect, float nearClip, float farClip) {
  CameraView v;
  Mat4 world = glm::translate(Mat4(1.f), position) * glm::mat4_cast(rotation);
  v.view = glm::inverse(world);
  v.projection = glm::perspectiveLH_NO(glm::radians(fovYDeg), aspect > 0.f ? aspect : 1.f, nearClip, farClip);
  v.position = position;
  return v;
}

Renderer::Renderer() : ui_(atlas_) {}

// The glDelete calls skip names that are 0. The context that made the objects has to be current.
Renderer::~Renderer() {
  glDeleteTextures(1, &atlasTexture_);
  unsigned buffers[] = {instanceBuffer_, spriteBuffer_, uiBuffer_};
  glDeleteBuffers(3, buffers);
  unsigned arrays[] = {spriteVao_, uiVao_};
  glDeleteVertexArrays(2, arrays);
}

// Work that can fail is kept in init, out of the constructor, so a caller gets either a renderer
// that is ready to draw or null with `error` set.
std::unique_ptr<Renderer> Renderer::create(const RendererConfig& config, std::string& error, DiagLog* log) {
  std::unique_ptr<Renderer> r(new Renderer());
  if (!r->init(config, error, log)) return nullptr;
  return r;
}

// Shader and GL errors end the set-up with `error` filled in. Font and icon trouble is only
// logged, when there is a log, and the set-up goes on. The version is asked for first because
// glGetString gives null when no context is current.
bool Renderer::init(const RendererConfig& config, std::string& error, DiagLog* log) {
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return error = "no current GL context", false;
  if (!meshProgram_.build("mesh shader", kMeshVs, kMeshFs.c_str(), error)) return false;
  if (!surfaceProgram_.build("surface shader", kMeshVs, kSurfaceMeshFs.c_str(), error)) return false;
  if (!spriteProgram_.build("sprite shader", kSpriteVs, kSpriteFs.c_str(), error)) return false;
  if (!uiProgram_.build("ui shader", kUiVs, kUiFs.c_str(), error)) return false;
  auto meshUniforms = [](const GlProgram& m) {
    // Filled by position, so this order must follow the fields of MeshUniforms. The plain program
    // declares neither uTime nor uPattern; GL reports such a uniform as location -1 and ignores
    // values set there, so sceneUniforms can treat both programs alike.
    return MeshUniforms{m.uniform("uViewProjection"), m.uniform("uEye"), m.uniform("uLightDirection"), m.uniform("uLightColor"),
                        m.uniform("uAmbient"), m.uniform("uFogColor"), m.uniform("uFog"), m.uniform("uFogMode"),
                        m.uniform("uTime"), m.uniform("uPattern")};
  };
  meshU_ = meshUniforms(meshProgram_);
  surfaceU_ = meshUniforms(surfaceProgram_);
  auto& s = spriteProgram_;
  spriteU_ = {s.uniform("uViewProjection"), s.uniform("uEye"), s.uniform("uFogColor"), s.uniform("uFog"), s.uniform("uFogMode"),
              s.uniform("uAtlas"), s.uniform("uDistance")};
  uiU_ = {uiProgram_.uniform("uScreen"), uiProgram_.uniform("uAtlas"), uiProgram_.uniform("uDistance")};

  std::string fontError;
  bool baked = false;
  if (!config.distanceAtlas.empty()) {
    // The baked atlas beside its metrics: ui-font.png and ui-font.json.
    std::string metrics = config.distanceAtlas.substr(0, config.distanceAtlas.rfind('.')) + ".json";
    baked = atlas_.loadDistanceAtlas(config.distanceAtlas, metrics, fontError);
    if (!baked && log) log->error("renderer: " + fontError + "; baking the fallback fonts instead");
    // The failure has been logged by now, so the fallback load starts with an empty message.
    fontError.clear();
  }
  if (!baked && !atlas_.load(config.regularFont, config.boldFont, config.fontBakePx, fontError) && log) log->error("renderer: " + fontError);
  std::string iconError;
  // Icons are loaded before the texture is created, because init uploads the atlas pixels once and
  // takes its width and height at that moment.
  if (!config.iconDir.empty() && !atlas_.loadIcons(config.iconDir, iconError) && log) log->error("renderer: " + iconError);

  glGenTextures(1, &atlasTexture_);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  // Texels are one byte, so a row need not be a multiple of four bytes long. With GL's default
  // alignment of 4, a width such as 1022 would be read with two extra bytes a row and the picture
  // would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_.width(), atlas_.height(), 0, GL_RED, GL_UNSIGNED_BYTE, atlas_.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenBuffers(1, &instanceBuffer_);
  glGenBuffers(1, &spriteBuffer_);
  glGenBuffers(1, &uiBuffer_);
  glGenVertexArrays(1, &spriteVao_);
  // The vertex array remembers which buffer each attribute reads, so these pointers are set once.
  // Refilling spriteBuffer_ each frame, even at another size, does not disturb them.
  glBindVertexArray(spriteVao_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), offset(offsetof(SpriteVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), offset(offsetof(SpriteVertex, u)));
  glEnableVertexAttribArray(2);
  // Four bytes become four floats in 0..1, so the byte order has to be the one packColor writes.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex), offset(offsetof(SpriteVertex, rgba)));
  glEnableVertexAttribArray(3);
  // Reads two floats starting at `edge`: the threshold and the least softness, which the shader
  // sees as edge.x and edge.y. The second must directly follow the first in the struct.
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), offset(offsetof(SpriteVertex, edge)));
  glGenVertexArrays(1, &uiVao_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), offset(offsetof(UiVertex, rgba)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), offset(offsetof(UiVertex, edge)));
  glBindVertexArray(0);
  // GL holds an error until it is read, so one check covers all the calls above. It also reports
  // an error left unread from before init.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) return error = "GL error " + std::to_string(err) + " while setting up the renderer", false;
  return true;
}

// Filters and sorts the scene's items by index first, then writes their data in draw order, and
// appends the particles last. Clearing the vectors keeps their capacity, so a steady scene soon
// stops allocating here.
void Renderer::prepare(const SceneFrame& scene) {
  opaque_.clear();
  blended_.clear();
  instances_.clear();
  sprites_.clear();
  runs_.clear();
  const Vec3 eye = scene.camera.position;
  for (uint32_t i = 0; i < scene.meshes.size(); ++i) {
    const MeshItem& m = scene.meshes[i];
    // The negated test also drops a NaN alpha, which `<= 0` would let through.
    if (!(m.color.a > 0.f)) continue;
    // The sign tells whether the model mirrors, as a scale of (-1, 1, 1) does, which reverses the
    // winding of its triangles. The size guards the matrix inverse in addInstance: a scale of
    // 0.001 on every axis gives 1e-9 and is kept.
    float det = glm::determinant(glm::mat3(m.model));
    if (!(std::abs(det) > 1e-12f)) continue;  // flattened to nothing (or NaN): nothing to see
    // The opaque key holds the winding in bit 0, the pattern in bits 1 to 8 and the mesh key from
    // bit 9 up; pattern 3 on a mirrored model gives low bits of 7. Sorting by it puts equal meshes
    // side by side, then equal patterns, then equal windings.
    if (m.transparent || m.color.a < 1.f) blended_.push_back({distance2(m.model, eye), false, i});
    else opaque_.push_back({(uint64_t(MeshCache::key(m.shape, m.roundness)) << 9) | (uint64_t(m.pattern) << 1) | uint64_t(det < 0.f), i});
  }
  for (uint32_t i = 0; i < scene.texts.size(); ++i) {
    const WorldTextItem& t = scene.texts[i];
    // Texts are blended even at alpha 1, since the edges of their letters are partly transparent.
    if (!t.text.empty() && t.color.a > 0.f && t.size > 0.f) blended_.push_back({distance2(t.model, eye), true, i});
  }
  // Opaque: grouped by mesh so each shape is one instanced draw. Blended: farthest first.
  std::sort(opaque_.begin(), opaque_.end(), [](const Opaque& a, const Opaque& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
  // Stable, so items at equal distance keep the order they were added in: meshes before texts. A
  // label at the same distance as a transparent panel is therefore drawn over it.
  std::stable_sort(blended_.begin(), blended_.end(), [](const Blended& a, const Blended& b) { return a.distance2 > b.distance2; });

  auto addInstance = [&](const MeshItem& m) {
    Instance in;
    // glm stores a matrix column after column, the order in which aModel0 to aModel3 expect it.
    const float* src = &m.model[0][0];
    std::copy(src, src + 16, in.model);
    // The inverse transpose keeps normals at right angles to the surface when the scale is uneven:
    // a scale of (2, 1, 1) halves a normal's x while it doubles the positions' x.
    glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(m.model)));
    const float* ns = &n[0][0];
    std::copy(ns, ns + 9, in.normal);
    for (int k = 0; k < 4; ++k) in.color[k] = m.color[k];
    instances_.push_back(in);
  };
  // A run is one mesh, one winding and one surface: the surface is a uniform of its draw.
  auto addMesh = [&](const MeshItem& m, uint32_t key, bool mirrored, size_t firstRun) {
    // Only the last run can grow, as a run must be unbroken in instances_. firstRun stops a
    // blended mesh from joining the last opaque run, which would draw it with blending off and
    // depth writes on.
    if (runs_.size() > firstRun && !runs_.back().text && runs_.back().key == key && runs_.back().mirrored == mirrored &&
        runs_.back().pattern == m.pattern)
      ++runs_.back().count;
    else
      runs_.push_back({false, key, mirrored, uint32_t(instances_.size()), 1, m.pattern});
    addInstance(m);
  };
  for (const Opaque& o : opaque_) addMesh(scene.meshes[o.index], uint32_t(o.key >> 9), (o.key & 1) != 0, 0);
  // Set before the first blended run is added, because the loop below compares against it when it
  // joins runs.
  opaqueRuns_ = runs_.size();
  for (const Blended& b : blended_) {
    if (!b.text) {
      const MeshItem& m = scene.meshes[b.index];
      addMesh(m, MeshCache::key(m.shape, m.roundness), glm::determinant(glm::mat3(m.model)) < 0.f, opaqueRuns_);
      continue;
    }
    const WorldTextItem& t = scene.texts[b.index];
    glyphs_.clear();
    LayoutRun run{t.text, t.color, 1.f, t.face};
    TextStyle style{t.size, t.align, TextVAlign::Middle, t.width > 0.f, 1.f};
    if (t.fitWidth > 0.f) {
      // Shrink a line that would run past its sign rather than let it spill over the edge.
      glyphs_.clear();
      // A trial layout without wrapping, done only to learn the width; its glyphs are thrown away
      // before the real layout.
      float w = textLayout_.layout(atlas_, std::span<const LayoutRun>(&run, 1), Rect{0.f, 0.f, 0.f, 0.f}, TextStyle{t.size, t.align, TextVAlign::Middle, false, 1.f}, glyphs_, false).x;
      // Text is shrunk but never enlarged: at size 1, a measured width of 4 and a fitWidth of 3
      // give size 0.75.
      if (w > t.fitWidth) style.size *= t.fitWidth / w;
      glyphs_.clear();
    }
    // The wrap box is centred on the model's origin, so a width of 4 starts at x = -2. Without a
    // wrap width it has no size and sits on the origin.
    Rect box{t.width > 0.f ? -t.width * 0.5f : 0.f, 0.f, t.width, 0.f};
    textLayout_.layout(atlas_, std::span<const LayoutRun>(&run, 1), box, style, glyphs_, false);
    if (drawnWorldTexts) noteWorldText(scene, t);
    auto first = uint32_t(sprites_.size());
    // Writes each glyph as two triangles in world space. `over` replaces the glyph's colour for
    // the outline but is multiplied by the glyph's alpha, so fading the text fades its outline
    // too. `edge` becomes the shader's threshold; the 0 after it sets no least softness, which
    // leaves the border to the screen-space slope.
    auto emit = [&](const Color* over, float edge) {
      for (const GlyphQuad& g : glyphs_) {
        uint32_t rgba = packColor(over ? Color(Vec3(*over), over->a * g.color.a) : g.color);
        auto at = [&](float x, float y, float u, float v) {
          return SpriteVertex{Vec3(t.model * Vec4(x, y, 0.f, 1.f)), u, v, rgba, edge, 0.f};
        };
        // The quad and its patch of the atlas grow by matching margins, which leaves the letter in
        // place and makes room for what lies outside it, such as the outline. y runs up while v
        // runs down the atlas, so the v margins have the opposite sign.
        Vec2 p0 = g.p0 - Vec2(g.pad), p1 = g.p1 + Vec2(g.pad);
        Vec2 uv0{g.uv0.x - g.padUv.x, g.uv0.y + g.padUv.y}, uv1{g.uv1.x + g.padUv.x, g.uv1.y - g.padUv.y};
        // The bottom and top corners shift in x by separate amounts while their texture
        // coordinates stay put, which leans the letter.
        SpriteVertex a = at(p0.x + g.slantBottom, p0.y, uv0.x, uv0.y), c = at(p1.x + g.slantTop, p1.y, uv1.x, uv1.y);
        SpriteVertex bv = at(p1.x + g.slantBottom, p0.y, uv1.x, uv0.y), d = at(p0.x + g.slantTop, p1.y, uv0.x, uv1.y);
        sprites_.insert(sprites_.end(), {a, bv, c, a, c, d});
      }
    };
    // The outline goes in first so that the letters cover its inner part. A threshold below 0.5
    // lies outside the letter: 2 pixels at 0.05 per pixel would give 0.4. A coverage atlas stores
    // no distances to move the edge by, so it gets no outline.
    if (atlas_.distanceField() && t.outline.a > 0.f) emit(&t.outline, 0.5f - kTextOutlinePx * atlas_.distancePerPx());
    emit(nullptr, 0.5f);
    auto count = uint32_t(sprites_.size()) - first;
    // A text that produced no glyphs adds no run, so drawRuns never meets an empty text draw.
    if (count == 0) continue;
    // Texts that follow each other in depth order share one draw. A blended mesh between them ends
    // the run, which keeps the back to front order.
    if (runs_.size() > opaqueRuns_ && runs_.back().text) runs_.back().count += count;
    else runs_.push_back({true, 0, false, first, count, 0});
  }
  particleFirst_ = sprites_.size();
  const Mat4& v = scene.camera.view;
  // For a view made from a rotation and a translation, the first two rows are the camera's right
  // and up axes in world space. glm indexes the column first, so a row is read as v[0], v[1], v[2]
  // with the second index fixed.
  particles_.build(Vec3(v[0][0], v[1][0], v[2][0]), Vec3(v[0][1], v[1][1], v[2][1]), atlas_, sprites_);
}

// Records the screen rectangle a text covers, in the target's own pixels: the box round its glyphs
// is projected corner by corner, and a new box is drawn round the results. A turned text thus gets
// a rectangle larger than its letters. Relies on glyphs_ still holding this text's layout and on
// layoutSize_ from render.
void Renderer::noteWorldText(const SceneFrame& scene, const WorldTextItem& t) {
  if (glyphs_.empty()) return;
  Vec2 lo{1e30f}, hi{-1e30f};
  for (const GlyphQuad& g : glyphs_) {
    lo = glm::min(lo, glm::min(g.p0, g.p1));
    hi = glm::max(hi, glm::max(g.p0, g.p1));
  }
  const Mat4 m = scene.camera.projection * scene.camera.view * t.model;
  Vec2 slo{1e30f}, shi{-1e30f};
  // The two low bits of k pick the corner: bit 0 chooses the right side, bit 1 the top.
  for (int k = 0; k < 4; ++k) {
    const Vec4 clip = m * Vec4(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, 0.f, 1.f);
    // One such corner drops the whole entry, as dividing by a w near or below zero gives no usable
    // position.
    if (!(clip.w > 1e-4f)) return;  // behind the eye: not on the screen
    // Maps -1..1 to 0..size with y up from the bottom: 0.5 on a layout 800 wide becomes 600.
    const Vec2 px = (Vec2(clip) / clip.w * 0.5f + 0.5f) * layoutSize_;
    slo = glm::min(slo, px);
    shi = glm::max(shi, px);
  }
  drawnWorldTexts->push_back({std::string(t.text), Rect{slo.x, slo.y, shi.x - slo.x, shi.y - slo.y}, t.color.a});
}

// The caller must have bound the program and set the winding. The instance pointers are stored in
// the mesh's own vertex array, so they are set for every run: an earlier run of the same mesh may
// have left them at another offset.
void Renderer::drawMeshRun(size_t first, size_t count, uint32_t key, FrameStats& stats) {
  const MeshCache::Mesh& mesh = meshes_.get(key);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  // No base-instance draws in ES 3.0: point the per-instance attributes at this run instead.
  const size_t base = first * sizeof(Instance);
  const GLsizei stride = sizeof(Instance);
  for (GLuint a = 0; a < 4; ++a)
    glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, stride, offset(base + offsetof(Instance, model) + a * 16));
  // Normal columns are three floats, 12 bytes apart, where the model's are four floats, 16 apart;
  // Instance has to store both without padding.
  for (GLuint a = 0; a < 3; ++a)
    glVertexAttribPointer(6 + a, 3, GL_FLOAT, GL_FALSE, stride, offset(base + offsetof(Instance, normal) + a * 12));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, offset(base + offsetof(Instance, color)));
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, GLsizei(count));
  ++stats.drawCalls;
  stats.instances += int(count);
  stats.triangles += mesh.indexCount / 3 * int(count);
}

// The target bound, cleared to the background, and the state the opaque draws start from.
void Renderer::beginTarget(const SceneFrame& scene, const RenderTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.viewportWidth > 0 ? target.viewportWidth : target.width,
             target.viewportHeight > 0 ? target.viewportHeight : target.height);
  const Color& bg = scene.camera.background;
  glClearColor(bg.r, bg.g, bg.b, 1.f);
  // glClear obeys the depth mask, so with writes off the old frame's depths would stay.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  // Destination alpha stays opaque so screenshots come out solid.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// The sky: one screen quad shading from the top colour down to the background, under everything.
void Renderer::drawSky(const SceneFrame& scene, const RenderTarget& target, FrameStats& stats) {
  const Color& bg = scene.camera.background;
  Vec2 w = atlas_.whiteUv();
  // Both ends are made opaque. The alpha of skyTop only decides, in render, whether a sky is drawn
  // at all.
  uint32_t top = packColor(Color(Vec3(scene.camera.skyTop), 1.f)), bottom = packColor(Color(Vec3(bg), 1.f));
  float sw = float(target.width), sh = float(target.height);
  // y is 0 at the bottom of the screen, so a and b take the background colour. All corners sample
  // the same atlas point, which leaves the shading to the vertex colours.
  UiVertex a{0, 0, w.x, w.y, bottom}, b{sw, 0, w.x, w.y, bottom}, c{sw, sh, w.x, w.y, top}, d{0, sh, w.x, w.y, top};
  const UiVertex sky[6] = {a, b, c, a, c, d};
  // With depth test and writes off, the sky covers the cleared background without leaving depths
  // that could hide the world. Both are turned on again below for the opaque runs.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glUseProgram(uiProgram_.id());
  glUniform2f(uiU_.screen, sw, sh);
  glUniform1i(uiU_.atlas, 0);
  glUniform1i(uiU_.distance, atlas_.distanceField() ? 1 : 0);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
  // Borrows the UI's buffer for six vertices; drawOverlays fills it anew later in the frame.
  glBufferData(GL_ARRAY_BUFFER, sizeof(sky), sky, GL_STREAM_DRAW);
  glBindVertexArray(uiVao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  ++stats.drawCalls;
  stats.triangles += 2;
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

// The camera, light and fog, the same for every world draw of the frame.
void Renderer::sceneUniforms(const SceneFrame& scene) {
  const Mat4 viewProjection = scene.camera.projection * scene.camera.view;
  const FogSettings& fog = scene.fog;
  // The shader's modes start at 1 with 0 for off, so the enum must count linear, exponential,
  // squared from 0.
  const int fogMode = fog.enabled ? 1 + int(fog.mode) : 0;
  Vec3 toLight = -normalizeOrZero(scene.light.direction);
  // Uniforms belong to a program, so both mesh programs need their own copy. The pattern is
  // missing here because it changes from run to run; drawRuns sets it.
  for (auto [program, u] : {std::pair{&meshProgram_, &meshU_}, std::pair{&surfaceProgram_, &surfaceU_}}) {
    glUseProgram(program->id());
    glUniformMatrix4fv(u->viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glUniform3fv(u->eye, 1, &scene.camera.position[0]);
    glUniform3fv(u->lightDirection, 1, &toLight[0]);
    glUniform3fv(u->lightColor, 1, &scene.light.color[0]);
    glUniform3fv(u->ambient, 1, &scene.light.ambient[0]);
    glUniform3fv(u->fogColor, 1, &fog.color[0]);
    glUniform3f(u->fog, fog.start, fog.end, fog.density);
    glUniform1i(u->fogMode, fogMode);
    glUniform1f(u->time, scene.time);
  }
  glUseProgram(spriteProgram_.id());
  glUniformMatrix4fv(spriteU_.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
  glUniform3fv(spriteU_.eye, 1, &scene.camera.position[0]);
  glUniform3fv(spriteU_.fogColor, 1, &fog.color[0]);
  glUniform3f(spriteU_.fog, fog.start, fog.end, fog.density);
  glUniform1i(spriteU_.fogMode, fogMode);
  glUniform1i(spriteU_.atlas, 0);
  glUniform1i(spriteU_.distance, atlas_.distanceField() ? 1 : 0);
}

// The cached name is right only while every switch goes through here. drawSky and sceneUniforms
// call glUseProgram directly, which is why render resets it to 0 after them.
void Renderer::useProgram(const GlProgram& p) {
  if (currentProgram_ != p.id()) glUseProgram(currentProgram_ = p.id());
}

// The world's runs, opaque first, then the blended ones from opaqueRuns_ on.
void Renderer::drawRuns(FrameStats& stats) {
  // The pattern last sent, with -1 for none yet. A program keeps its uniform values while others
  // are in use, so this stays true across plain and text runs in between.
  int pattern = -1;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const DrawRun& r = runs_[i];
    // The first blended run turns blending on and depth writes off: blended items are still hidden
    // by opaque ones in front, but do not hide each other.
    if (i == opaqueRuns_) {
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
    }
    if (r.text) {
      useProgram(spriteProgram_);
      // Without culling a text can be seen from behind too, where it reads mirrored.
      glDisable(GL_CULL_FACE);
      glBindVertexArray(spriteVao_);
      glDrawArrays(GL_TRIANGLES, GLint(r.first), GLsizei(r.count));
      ++stats.drawCalls;
      stats.triangles += int(r.count / 3);
    } else {
      useProgram(r.pattern ? surfaceProgram_ : meshProgram_);
      glEnable(GL_CULL_FACE);
      // The view mirrors Z, so outward faces wind clockwise on screen; a mirrored model flips that back.
      glFrontFace(r.mirrored ? GL_CCW : GL_CW);
      if (r.pattern && pattern != int(r.pattern)) glUniform1i(surfaceU_.pattern, pattern = int(r.pattern));
      drawMeshRun(r.first, r.count, r.key, stats);
    }
  }
}

// Particles over the world, then the UI overlay over everything.
void Renderer::drawOverlays(const RenderTarget& target, FrameStats& stats) {
  // Set again here because a frame without blended runs never reaches the switch in drawRuns.
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  // The depth test is still on, so the world hides particles behind it. The sprite program has its
  // camera and fog from sceneUniforms.
  if (sprites_.size() > particleFirst_) {
    useProgram(spriteProgram_);
    glBindVertexArray(spriteVao_);
    glDrawArrays(GL_TRIANGLES, GLint(particleFirst_), GLsizei(sprites_.size() - particleFirst_));
    ++stats.drawCalls;
    stats.triangles += int((sprites_.size() - particleFirst_) / 3);
  }

  const auto& uiVerts = ui_.vertices();
  if (!uiVerts.empty()) {
    glDisable(GL_DEPTH_TEST);
    useProgram(uiProgram_);
    // The frame's own size and not the viewport's: in a frame 400 wide shown in a viewport 800
    // wide, an x of 200 is still the middle.
    glUniform2f(uiU_.screen, float(target.width), float(target.height));
    glUniform1i(uiU_.atlas, 0);
    glUniform1i(uiU_.distance, atlas_.distanceField() ? 1 : 0);
    upload(uiBuffer_, uiVerts);
    glBindVertexArray(uiVao_);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(uiVerts.size()));
    ++stats.drawCalls;
    stats.triangles += int(uiVerts.size() / 3);
  }
}

// The order matters: bursts start before prepare builds the particles, so they show in this frame;
// layoutSize_ is set before noteWorldText reads it; and both uploads wait for prepare. The UI is
// drawn from what ui_ holds and emptied at the end, so it has to be filled again before the next
// call.
FrameStats Renderer::render(const SceneFrame& scene, const RenderTarget& target) {
  FrameStats stats;
  for (const BurstSettings& b : scene.bursts) particles_.burst(b);
  layoutSize_ = Vec2(float(target.width), float(target.height));
  if (drawnWorldTexts) drawnWorldTexts->clear();
  prepare(scene);

  beginTarget(scene, target);
  // Unit 0 is the one every uAtlas uniform is set to, and the binding serves the whole frame.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_);
  if (scene.camera.skyTop.a > 0.f) drawSky(scene, target, stats);
  upload(instanceBuffer_, instances_);
  upload(spriteBuffer_, sprites_);
  sceneUniforms(scene);
  // The draws below switch programs only when a draw needs another; the first always binds its own.
  currentProgram_ = 0;
  drawRuns(stats);
  drawOverlays(target, stats);
  ui_.clear();
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  return stats;
}

}  // namespace eng
