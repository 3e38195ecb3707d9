#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/audio/SoundSource.h"
#include "platform/scene/SceneObject.h"
#include "platform/view/Camera.h"

namespace eng {

AudioSystem& Engine::audio() { return module<AudioSystem>(); }

namespace {
// A frame's float step summed in double falls a hair short of a round length: end within this.
constexpr double kEndEpsilon = 1e-5;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

AudioSystem::AudioSystem(Engine& engine) : engine_(engine), device_(std::make_unique<NullAudioDevice>()) {
  // Room for a busy moment's voices from the start, so sounds in play take no memory.
  voices_.reserve(32);
  freeSlots_.reserve(32);
}

AudioSystem::~AudioSystem() {
  for (auto& v : voices_)
    if (v.used) release(v);
}

void AudioSystem::setDevice(std::unique_ptr<AudioDevice> device) {
  if (!device) device = std::make_unique<NullAudioDevice>();
  for (auto& v : voices_)
    if (v.used && v.deviceVoice) {
      device_->stop(v.deviceVoice);
      v.deviceVoice = 0;
    }
  device_ = std::move(device);
  for (auto& v : voices_) {
    // A sound whose time is up goes at its next refresh; it is not started again.
    if (!v.used || v.paused || (!v.loop && position(v) >= double(v.clip->length()) - kEndEpsilon)) continue;
    v.deviceVoice = device_->start(v.clip, v.sent, deviceOffset(v));
  }
}

std::string AudioSystem::resolvePath(const std::string& path) const {
  if (!path.empty() && path.front() == '/') return path;
  const std::string& root = engine_.config().assetDir;
  if (root.empty()) return "sounds/" + path;
  return root + (root.back() == '/' ? "" : "/") + "sounds/" + path;
}

ClipPtr AudioSystem::clip(const std::string& path) {
  if (path.empty()) return nullptr;
  auto it = clips_.find(path);
  if (it != clips_.end()) return it->second;
  // A failure is cached too, so a bad file is reported once, not at every play.
  ClipPtr c = Clip::loadWav(resolvePath(path), engine_.log());
  clips_.emplace(path, c);
  return c;
}

void AudioSystem::preload(const std::string& path) {
  if (path.empty()) return;
  if (!clips_.count(path)) {
    DiagLog quiet;
    if (ClipPtr c = Clip::loadWav(resolvePath(path), quiet)) clips_.emplace(path, std::move(c));
  }
  // With a device that plays, a compressed effect is decoded now, while the scene loads, rather than at its
  // first play; long clips (music) wait for their play, and without a device nothing is ever decoded.
  auto it = clips_.find(path);
  if (it != clips_.end() && it->second && it->second->compressed() && it->second->length() < kEagerDecodeSeconds &&
      !dynamic_cast<NullAudioDevice*>(device_.get()))
    it->second->samples();
}

void AudioSystem::notePlay(std::string_view name) {
  Trace& t = engine_.trace();
  if (t.on()) t.emit("sound", Trace::Fields{{"name", std::string(name)}});
}

size_t AudioSystem::voiceCount() const {
  size_t n = 0;
  for (auto& v : voices_) n += v.used;
  return n;
}

double AudioSystem::now() const { return engine_.time().gameTime; }

double AudioSystem::position(const Voice& v) const { return v.paused ? v.clipPos : v.clipPos + (now() - v.anchor) * double(v.pitch); }

float AudioSystem::deviceOffset(const Voice& v) const {
  double pos = position(v);
  double len = v.clip->length();
  if (v.loop && len > 0) pos = std::fmod(pos, len);
  return float(std::min(pos, len));
}

AudioSystem::Voice* AudioSystem::find(const SoundSource& s) {
  if (s.voice_ < 0 || size_t(s.voice_) >= voices_.size()) return nullptr;
  Voice& v = voices_[size_t(s.voice_)];
  return v.used && v.owner.get() == &s ? &v : nullptr;
}

void AudioSystem::release(Voice& v) {
  if (v.deviceVoice) device_->stop(v.deviceVoice);
  int32_t slot = int32_t(&v - voices_.data());
  v = Voice{};
  freeSlots_.push_back(slot);
}

VoiceParams AudioSystem::paramsFor(SoundSource& s, const Clip& clip) {
  VoiceParams p;
  p.gain = s.mute ? 0.f : clamp01(finiteOr(s.volume, 1.f));
  p.pitch = clamp(finiteOr(s.pitch, 1.f), SoundSource::kMinPitch, SoundSource::kMaxPitch);
  p.loop = s.loop;
  float blend = clamp01(finiteOr(s.spatialBlend, 0.f));
  if (blend > 0.f && clip.channels() > 1) {
    // Only a mono clip can be placed; a stereo one would not be attenuated, so it is heard flat.
    if (warnedStereo_.insert(clip.id()).second)
      engine_.log().warning("sound clip '" + clip.name() + "' is stereo: positioned sounds need mono clips; it plays flat");
    blend = 0.f;
  }
  if (blend > 0.f) {
    p.positional = true;
    p.minDistance = std::max(0.01f, finiteOr(s.minDistance, 1.f));
    Vec3 at = s.placement().position();
    Vec3 ear{0.f};
    Quat facing = kQuatIdentity;
    // The listener set by the host, else the main camera.
    SceneObject* l = listener_.get();
    if (!l)
      if (Camera* cam = Camera::main(engine_)) l = &cam->object();
    if (l) {
      ear = l->placement().position();
      facing = l->placement().rotation();
    }
    // Blending pulls the sound toward the listener: 0 is at the ear, 1 is where it is.
    p.offset = glm::inverse(facing) * (at - ear) * blend;
  }
  return p;
}

bool AudioSystem::refresh(Voice& v, SoundSource& s) {
  double t = now();
  float pitch = clamp(finiteOr(s.pitch, 1.f), SoundSource::kMinPitch, SoundSource::kMaxPitch);
  if (pitch != v.pitch) {
    // The clip has advanced at the old pitch until now.
    v.clipPos = position(v);
    v.anchor = t;
    v.pitch = pitch;
  }
  if (s.loop != v.loop) {
    // Leaving a loop finishes the current pass; entering one keeps the place.
    double len = v.clip->length();
    v.clipPos = len > 0 ? std::fmod(position(v), len) : 0.0;
    v.anchor = t;
    v.loop = s.loop;
  }
  if (!v.loop && position(v) >= double(v.clip->length()) - kEndEpsilon) {
    release(v);
    return false;
  }
  VoiceParams p = paramsFor(s, *v.clip);
  if (!(p == v.sent)) {
    v.sent = p;
    if (v.deviceVoice) device_->update(v.deviceVoice, p);
  }
  return true;
}

void AudioSystem::play(SoundSource& s) {
  if (Voice* v = find(s)) release(*v);
  if (!s.live()) {
    engine_.log().warning("SoundSource on '" + s.object().path() + "': cannot play on an inactive object");
    return;
  }
  ClipPtr c = s.clip();
  if (!c) return;
  int32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = int32_t(voices_.size());
    voices_.emplace_back();
  }
  Voice& v = voices_[size_t(slot)];
  v.used = true;
  v.owner = &s;
  v.clip = c;
  v.loop = s.loop;
  v.pitch = clamp(finiteOr(s.pitch, 1.f), SoundSource::kMinPitch, SoundSource::kMaxPitch);
  v.clipPos = 0.0;
  v.anchor = now();
  v.sent = paramsFor(s, *c);
  s.voice_ = slot;
  // A device that refuses (no free source) leaves the game's view of the sound unchanged.
  v.deviceVoice = device_->start(c, v.sent, 0.f);
}

void AudioSystem::pause(SoundSource& s) {
  Voice* v = find(s);
  if (!v || v->paused || !refresh(*v, s)) return;
  v->clipPos = position(*v);
  v->paused = true;
  if (v->deviceVoice) device_->stop(v->deviceVoice);
  v->deviceVoice = 0;
}

void AudioSystem::resume(SoundSource& s) {
  Voice* v = find(s);
  if (!v || !v->paused) return;
  if (!s.live()) {
    release(*v);
    return;
  }
  v->paused = false;
  v->anchor = now();
  if (!refresh(*v, s)) return;
  v->deviceVoice = device_->start(v->clip, v->sent, deviceOffset(*v));
}

void AudioSystem::stop(SoundSource& s) {
  if (Voice* v = find(s)) release(*v);
}

bool AudioSystem::isPlaying(const SoundSource& s) {
  Voice* v = find(s);
  if (!v) return false;
  return refresh(*v, const_cast<SoundSource&>(s)) && !v->paused;
}

bool AudioSystem::isPaused(const SoundSource& s) {
  Voice* v = find(s);
  return v && v->paused;
}

void AudioSystem::afterFrame(float) {
  for (auto& v : voices_) {
    if (!v.used) continue;
    SoundSource* s = v.owner.get();
    // A source gone without its hooks, disabled or on an inactive object is silent.
    if (!s || !s->live()) {
      release(v);
      continue;
    }
    refresh(v, *s);
  }
  device_->endFrame();
}

void AudioSystem::sceneCleared() {
  for (auto& v : voices_)
    if (v.used) release(v);
}

}  // namespace eng
