/*
 * Plays the audio system's voices as OpenAL sources. start finds or fills the clip's buffer, takes
 * an idle or new source and returns an id, which update, stop and sounding look up later. stop
 * puts the source on an idle list for reuse, and endFrame frees buffers that have no users and
 * whose clip is gone. Methods bind this device's context before they call OpenAL, since the
 * current context is shared state.
 */
#include "platform/audio/openal/OpenAlDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <climits>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/core/DiagLog.h"
#include "platform/engine/Engine.h"

namespace eng {

struct OpenAlDevice::Impl {
  struct Buffer {
    ALuint id = 0;
    // Weak, so the cached buffer does not keep the clip alive; endFrame watches for it to expire.
    std::weak_ptr<const Clip> clip;
    // Voices started on this buffer and not yet stopped, including those that have played to their
    // end.
    int users = 0;
  };
  struct Voice {
    ALuint source = 0;
    uint64_t clip = 0;
  };

  DiagLog& log;
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  std::string deviceName;
  std::unordered_map<uint64_t, Buffer> buffers;
  std::unordered_map<uint32_t, Voice> voices;
  // Sources that are stopped and detached from any buffer, ready for takeSource.
  std::vector<ALuint> idle;
  // Starts at 1 because start returns 0 for failure.
  uint32_t next = 1;
  bool warnedSources = false;
  bool warnedError = false;

  explicit Impl(DiagLog& l) : log(l) {}

  // Several engines (tests) may each hold a device: calls go to this one's context.
  void bind() const {
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // Reading the error also clears it, so one call covers everything since the last check. Only the
  // first error is logged, which keeps a fault repeated every frame from flooding the log, but
  // each one is still returned.
  bool failed(const char* what) {
    ALenum e = alGetError();
    if (e == AL_NO_ERROR) return false;
    if (!warnedError) {
      warnedError = true;
      log.warning(std::string("sound: OpenAL error ") + std::to_string(e) + " in " + what);
    }
    return true;
  }

  ALuint bufferFor(const ClipPtr& clip) {
    auto it = buffers.find(clip->id());
    if (it != buffers.end()) return it->second.id;
    const auto& samples = clip->samples();
    // OpenAL takes the byte count as a signed int, so a larger clip gets no buffer and start
    // returns 0.
    if (samples.size() * 2 > size_t(INT_MAX)) return 0;
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (failed("alGenBuffers")) return 0;
    alBufferData(id, clip->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(), ALsizei(samples.size() * 2),
                 ALsizei(clip->sampleRate()));
    if (failed("alBufferData")) {
      alDeleteBuffers(1, &id);
      return 0;
    }
    buffers[clip->id()] = Buffer{id, clip, 0};
    return id;
  }

  ALuint takeSource() {
    if (!idle.empty()) {
      ALuint s = idle.back();
      idle.pop_back();
      return s;
    }
    ALuint s = 0;
    alGenSources(1, &s);
    // Reads the error directly instead of through failed(), so running out of sources has its own
    // single warning and does not use up the general one.
    if (alGetError() != AL_NO_ERROR) {
      if (!warnedSources) {
        warnedSources = true;
        log.warning("sound: OpenAL has no more sources; extra sounds are silent");
      }
      return 0;
    }
    return s;
  }

  void apply(ALuint s, const VoiceParams& p) {
    alSourcef(s, AL_GAIN, p.gain);
    alSourcef(s, AL_PITCH, p.pitch);
    alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    // Every source is placed relative to the listener; the audio system has done the frame change.
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
    // Both branches set position and rolloff because sources are reused: a flat sound would
    // otherwise keep the placing of the one before. With the distance model chosen in open, a mono
    // clip with minDistance 2 at distance 8 is scaled by 2 / (2 + 1 * (8 - 2)) = 0.25, and within
    // 2 it stays at full gain.
    if (p.positional) {
      alSource3f(s, AL_POSITION, p.offset.x, p.offset.y, -p.offset.z);  // OpenAL looks down -Z
      alSourcef(s, AL_REFERENCE_DISTANCE, p.minDistance);
      alSourcef(s, AL_ROLLOFF_FACTOR, 1.f);
    } else {
      alSource3f(s, AL_POSITION, 0.f, 0.f, 0.f);
      alSourcef(s, AL_ROLLOFF_FACTOR, 0.f);
    }
  }
};

OpenAlDevice::OpenAlDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<OpenAlDevice> OpenAlDevice::open(DiagLog& log, std::string* why) {
  auto impl = std::make_unique<Impl>(log);
  impl->device = alcOpenDevice(nullptr);
  if (!impl->device) {
    if (why) *why = "no sound device could be opened";
    return nullptr;
  }
  impl->context = alcCreateContext(impl->device, nullptr);
  if (!impl->context) {
    // Impl has no destructor that closes the device, so this path must do it by hand.
    alcCloseDevice(impl->device);
    if (why) *why = "the sound device gave no context";
    return nullptr;
  }
  // Must come before the al calls below, which act on the current context.
  alcMakeContextCurrent(impl->context);
  const ALCchar* name = nullptr;
  if (alcIsExtensionPresent(impl->device, "ALC_ENUMERATE_ALL_EXT")) name = alcGetString(impl->device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name) name = alcGetString(impl->device, ALC_DEVICE_SPECIFIER);
  impl->deviceName = name ? name : "default";
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  // Drops any error left from setup, so the first failed() does not blame a later call for it.
  alGetError();
  return std::unique_ptr<OpenAlDevice>(new OpenAlDevice(std::move(impl)));
}

// The order matters: sources go before the buffers attached to them, both go while the context is
// still current, and the context is released and destroyed before its device closes. Each source
// is either in voices or in idle, so none is deleted twice.
OpenAlDevice::~OpenAlDevice() {
  Impl& m = *impl_;
  m.bind();
  for (auto& [id, v] : m.voices) {
    alSourceStop(v.source);
    alDeleteSources(1, &v.source);
  }
  if (!m.idle.empty()) alDeleteSources(ALsizei(m.idle.size()), m.idle.data());
  for (auto& [id, b] : m.buffers) alDeleteBuffers(1, &b.id);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(m.context);
  alcCloseDevice(m.device);
}

std::string OpenAlDevice::name() const { return "OpenAL: " + impl_->deviceName; }

uint32_t OpenAlDevice::start(const ClipPtr& clip, const VoiceParams& params, float offset) {
  Impl& m = *impl_;
  if (!clip) return 0;
  m.bind();
  ALuint buffer = m.bufferFor(clip);
  if (!buffer) return 0;
  ALuint s = m.takeSource();
  if (!s) return 0;
  alSourcei(s, AL_BUFFER, ALint(buffer));
  m.apply(s, params);
  // The offset needs the buffer attached first, and is set before playing so that the sound begins
  // there.
  alSourcef(s, AL_SEC_OFFSET, offset);
  alSourcePlay(s);
  // This one check covers every call from attaching the buffer to playing. On failure the source
  // goes back to idle, detached, and the buffer stays cached with its user count unchanged.
  if (m.failed("start")) {
    alSourceStop(s);
    alSourcei(s, AL_BUFFER, 0);
    m.idle.push_back(s);
    return 0;
  }
  ++m.buffers[clip->id()].users;
  uint32_t id = m.next++;
  m.voices[id] = Impl::Voice{s, clip->id()};
  return id;
}

void OpenAlDevice::update(uint32_t voice, const VoiceParams& params) {
  Impl& m = *impl_;
  auto it = m.voices.find(voice);
  if (it == m.voices.end()) return;
  m.bind();
  m.apply(it->second.source, params);
  m.failed("update");
}

void OpenAlDevice::stop(uint32_t voice) {
  Impl& m = *impl_;
  auto it = m.voices.find(voice);
  if (it == m.voices.end()) return;
  m.bind();
  ALuint s = it->second.source;
  alSourceStop(s);
  // OpenAL refuses to delete a buffer that is still attached, even to a stopped source, so it is
  // detached before the user count drops.
  alSourcei(s, AL_BUFFER, 0);
  m.failed("stop");
  m.idle.push_back(s);
  auto b = m.buffers.find(it->second.clip);
  if (b != m.buffers.end()) --b->second.users;
  // Erased last, because the clip id read above lives in this entry.
  m.voices.erase(it);
}

void OpenAlDevice::endFrame() {
  Impl& m = *impl_;
  // A clip nobody holds any more gives its buffer back once no source plays it.
  bool bound = false;
  for (auto it = m.buffers.begin(); it != m.buffers.end();) {
    if (it->second.users == 0 && it->second.clip.expired()) {
      // The context is bound only once there is something to delete, so most frames make no OpenAL
      // call here.
      if (!bound) {
        m.bind();
        bound = true;
      }
      alDeleteBuffers(1, &it->second.id);
      it = m.buffers.erase(it);
    } else {
      ++it;
    }
  }
}

// A source that ran to its end reports false here, though its voice stays in the map until stop is
// called.
bool OpenAlDevice::sounding(uint32_t voice) const {
  auto it = impl_->voices.find(voice);
  if (it == impl_->voices.end()) return false;
  impl_->bind();
  ALint state = AL_STOPPED;
  alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

size_t OpenAlDevice::soundingCount() const {
  size_t n = 0;
  for (auto& [id, v] : impl_->voices) n += sounding(id);
  return n;
}

size_t OpenAlDevice::bufferCount() const { return impl_->buffers.size(); }

bool useOpenAlDevice(Engine& engine) {
  std::string why;
  auto device = OpenAlDevice::open(engine.log(), &why);
  if (!device) {
    engine.log().info("sound: " + why + "; playing silently on the null device");
    return false;
  }
  // The name is read before the device is moved into the audio system, which leaves this pointer
  // null.
  engine.log().info("sound: output on " + device->name());
  engine.audio().setDevice(std::move(device));
  return true;
}

}  // namespace eng
