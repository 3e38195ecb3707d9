/*
 * Passes a sound component's playback calls to the engine's audio system and caches the clip its
 * path resolves to. While voice_ is negative, stop and the state queries answer without reaching
 * for that system.
 */
#include "platform/audio/SoundSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/engine/Engine.h"

namespace eng {

void SoundSource::describe(TypeBuilder<SoundSource>& t) {
  t.setting("clip", &SoundSource::clipPath)
      .setting("volume", &SoundSource::volume)
      .setting("pitch", &SoundSource::pitch)
      .setting("loop", &SoundSource::loop)
      .setting("mute", &SoundSource::mute)
      .setting("playOnCreation", &SoundSource::playOnCreation)
      .setting("spatialBlend", &SoundSource::spatialBlend)
      .setting("minDistance", &SoundSource::minDistance);
  t.op("Play", &SoundSource::play).op("Pause", &SoundSource::pause).op("Resume", &SoundSource::resume).op("Stop", &SoundSource::stop);
}

AudioSystem& SoundSource::audio() const { return engine().audio(); }

ClipPtr SoundSource::clip() {
  // The path is remembered whatever the load returned, so a path that gave no clip is not tried
  // again until clipPath changes.
  if (clipPath != resolved_) {
    clip_ = audio().clip(clipPath);
    resolved_ = clipPath;
  }
  return clip_;
}

void SoundSource::setClip(ClipPtr clip) {
  stop();
  clip_ = std::move(clip);
  // Both strings are cleared together so they stay equal; otherwise clip() would replace the clip
  // just handed in.
  clipPath.clear();
  resolved_.clear();
}

void SoundSource::setClip(std::string path) {
  stop();
  // The old clip_ stays until clip() next compares the paths.
  clipPath = std::move(path);
}

void SoundSource::play() { audio().play(*this); }
void SoundSource::pause() { audio().pause(*this); }
void SoundSource::resume() { audio().resume(*this); }
void SoundSource::stop() {
  // A source that never played needs no module.
  if (voice_ >= 0) audio().stop(*this);
}
bool SoundSource::isPlaying() const { return voice_ >= 0 && audio().isPlaying(*this); }
bool SoundSource::isPaused() const { return voice_ >= 0 && audio().isPaused(*this); }

void SoundSource::onCreate() {
  if (playOnCreation && clip()) play();
}
void SoundSource::onDeactivate() { stop(); }
void SoundSource::onDestroy() { stop(); }

}  // namespace eng
