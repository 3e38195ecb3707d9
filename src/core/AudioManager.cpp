/*
 * Turns a sound's name into a playing SoundSource: the name is looked up in a list, a clip is
 * picked from its entry, and the clip goes to a pooled flat source, a new positioned object or a
 * music object. Callers can go through the static GlobalAudioPlayer, which does nothing while no
 * manager exists. The pool is built in onCreate, so flat plays before that have no source to use.
 * An unknown name ends in a logged warning.
 */
#include "core/AudioManager.h"

#include "core/Profile.h"
#include "platform/services/PrefStore.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clip.h"
#include "platform/audio/SoundSource.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

using namespace eng;

Ref<AudioManager> GlobalAudioPlayer::audioPlayer;

void Sound::describe(RecordBuilder<Sound>& r) {
  r.field("name", &Sound::name)
      .field("clip", &Sound::clip)
      .field("volume", &Sound::volume)
      .field("pitch", &Sound::pitch)
      .field("loop", &Sound::loop)
      .field("source", &Sound::source);
}

void AudioManager::describe(TypeBuilder<AudioManager>& t) {
  t.setting("sounds", &AudioManager::sounds).setting("totalAudioSource", &AudioManager::totalAudioSource);
  // The PlaySoundAtPosition operation carries only a text argument, so the manager's own object
  // serves as the position.
  t.op("Play", &AudioManager::Play)
      .op("PlaySoundAtPosition", ArgKind::Text,
          [](AudioManager& a, const Arg& arg) { a.PlaySoundAtPosition(arg.s, &a.object()); })
      .op("PlayMusic", &AudioManager::PlayMusic)
      .op("MusicOnOff", &AudioManager::MusicOnOff);
}

void AudioManager::onCreate() {
  GlobalAudioPlayer::audioPlayer = this;
  // Starting from an empty list keeps the indices at 0 to totalAudioSource - 1, matching the
  // numbers in the object names.
  source.clear();
  // A pool of 0 or less leaves flat plays with nowhere to go: they are dropped.
  for (int32_t i = 0; i < totalAudioSource; ++i) {
    SceneObject& o = scene().create(kPoolPrefix + std::to_string(i), &object());
    auto& s = o.add<SoundSource>();
    s.playOnCreation = false;
    source.emplace_back(&s);
  }
  // The clips are read now, while the scene loads, rather than at their first play.
  for (const Sound& s : sounds)
    for (const std::string& clip : s.clip) engine().audio().preload(clip);
}

// The first entry wins when names repeat. The result points into sounds, so it is valid only until
// that vector changes.
const Sound* AudioManager::find(const std::string& name) const {
  for (auto& s : sounds)
    if (s.name == name) return &s;
  return nullptr;
}

std::shared_ptr<const Clip> AudioManager::loadClip(const std::string& file) const {
  return engine().audio().clip(file);
}

// Returns null when the entry lists no clips, which also keeps the modulo from dividing by zero.
// With 3 clips, a draw of 500 gives 500 % 3 = 2, the third clip.
std::shared_ptr<const Clip> AudioManager::chooseClip(const Sound& s) {
  if (s.clip.empty()) return nullptr;
  // 0..999 over the clip count: the small bias is accepted.
  rand = rng().range(0, 1000) % static_cast<int32_t>(s.clip.size());
  return loadClip(s.clip[static_cast<size_t>(rand)]);
}

// Takes the first live source that is not playing. If there is none it answers 0, so the new sound
// takes over slot 0. An empty pool also gives 0, so the caller must rule that out first.
int32_t AudioManager::IndexAudioSource() {
  for (size_t i = 0; i < source.size(); ++i) {
    SoundSource* s = source[i].get();
    if (s && !s->isPlaying()) {
      index = static_cast<int32_t>(i);
      return index;
    }
  }
  index = 0;
  return 0;
}

void AudioManager::Play(const std::string& name) {
  const Sound* s = find(name);
  if (!s) {
    log().warning("Sound  " + name + " not found");
    return;
  }
  auto clip = chooseClip(*s);
  if (!clip) {
    log().warning("Sound  " + name + " has no clip to play");
    return;
  }
  if (source.empty()) return;
  SoundSource& src = source[static_cast<size_t>(IndexAudioSource())].req("sound pool source");
  // A pooled source still holds the values of its previous sound, so each play sets them all
  // again.
  src.pitch = s->pitch;
  src.volume = s->volume;
  src.loop = s->loop;
  src.setClip(clip);
  src.spatialBlend = 0.f;
  src.play();
  engine().audio().notePlay(name);
}

void AudioManager::PlaySoundAtPosition(const std::string& name, SceneObject* worldposition) {
  const Sound* s = find(name);
  if (!s) {
    log().warning("Sound  " + name + " not found");
    return;
  }
  auto clip = chooseClip(*s);
  SceneObject& anchor = req(worldposition, "worldposition");
  SceneObject& o = scene().create(s->name, &anchor);
  o.placement().setPosition(anchor.placement().position());
  auto& src = o.add<SoundSource>();
  src.setClip(clip);
  src.spatialBlend = 1.f;
  src.minDistance = 4.f;
  src.volume = s->volume;
  src.loop = s->loop;
  src.play();
  engine().audio().notePlay(name);
  // A one-shot's object is removed once its clip has run; a looping sound has no end to time.
  // LifeTime has to be set before TimeToLive::onStart reads it.
  if (!s->loop && clip) o.add<TimeToLive>().LifeTime = clip->length();
}

void AudioManager::PlayMusic(const std::string& musicName) {
  SceneObject& o = scene().create("Music");
  auto& src = o.add<SoundSource>();
  music = &src;
  const Sound* s = find(musicName);
  if (!s) {
    log().warning("Name  " + musicName + " not found");
    return;
  }
  // Music takes the first clip rather than a random one, and loops whatever the entry's own loop
  // flag says.
  src.setClip(s->clip.empty() ? nullptr : loadClip(s->clip[0]));
  src.loop = true;
  src.volume = s->volume;
  src.pitch = s->pitch;
  src.play();
  engine().audio().notePlay(musicName);
  // The new source has not seen the stored music setting yet, so it is applied here.
  MusicOnOff();
}

// A setting never stored counts as "On". The source is muted, not stopped.
void AudioManager::MusicOnOff() {
  SoundSource* m = music.get();
  if (!m) return;
  m->mute = !profile::decodeOnOff(engine().prefs().getText(profile::kMusic, "On"));
}

void GlobalAudioPlayer::Play(const std::string& name) {
  if (auto* a = audioPlayer.get(); a && !name.empty()) a->Play(name);
}
void GlobalAudioPlayer::PlaySoundAtPosition(const std::string& name, SceneObject* worldposition) {
  if (auto* a = audioPlayer.get(); a && !name.empty()) a->PlaySoundAtPosition(name, worldposition);
}
void GlobalAudioPlayer::PlayMusic(const std::string& musicName) {
  if (auto* a = audioPlayer.get()) a->PlayMusic(musicName);
}
void GlobalAudioPlayer::MusicOnOff() {
  if (auto* a = audioPlayer.get()) a->MusicOnOff();
}

void TimeToLive::describe(TypeBuilder<TimeToLive>& t) {
  t.setting("LifeTime", &TimeToLive::LifeTime);
  t.op("DestroyGO", &TimeToLive::DestroyGO);
}
void TimeToLive::onStart() { invoke("DestroyGO", LifeTime); }
void TimeToLive::DestroyGO() { scene().destroy(object()); }
