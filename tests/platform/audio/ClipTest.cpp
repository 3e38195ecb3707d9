/*
 * Checks how sound files become clips, mostly without touching a device: small byte builders
 * assemble WAV images in memory, and Clip::parseWav must either return the expected samples or
 * give no clip and a reason. The builders nest, from 16-bit words to chunks to a whole RIFF image,
 * so a test can spoil one field and leave the rest valid. Further tests go through files on disk,
 * first by way of an engine's AudioSystem, which caches clips by path and logs failures, then by
 * Clip::loadFile with a log of its own. Those that read the shipped assets skip themselves when
 * the sounds folder or the music is not there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Clip.h"
#include "platform/core/DiagLog.h"
#include "platform/engine/Engine.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

using namespace eng;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as RIFF stores its numbers: 0xFFFE goes out as FE FF. Bits above the sixteenth
// are dropped, which put32 avoids by passing its two halves separately.
void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
// The size field holds the body length without the pad byte that an odd body gets, so a 3-byte
// body says 3 and takes 4. A sizeOverride of 0 means the true length, so a lying size has to be
// non-zero; the body and its padding stay as they are.
Bytes chunk(const char* id, const Bytes& body, uint32_t sizeOverride = 0) {
  Bytes b(id, id + 4);
  put32(b, sizeOverride ? sizeOverride : uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
  return b;
}
// Lays out the 16-byte PCM form: tag at byte 0, channels at 2, rate at 4, byte rate at 8, block
// align at 12, bits at 14. The two derived fields agree with the others, for example 2 channels of
// 16 bits at 8000 give block align 4 and byte rate 32000. Cases that need a mismatch patch these
// offsets afterwards.
Bytes fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  Bytes b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  put32(b, rate * channels * bits / 8);
  put16(b, uint16_t(channels * bits / 8));
  put16(b, bits);
  return b;
}
Bytes pcm16(std::initializer_list<int16_t> samples) {
  Bytes b;
  for (int16_t s : samples) put16(b, uint16_t(s));
  return b;
}
// The RIFF size counts from 'WAVE' on and leaves out the 8 bytes before it, so a file of 52 bytes
// says 44. As in chunk(), an override of 0 means the true size.
Bytes riff(std::initializer_list<Bytes> chunks, uint32_t sizeOverride = 0) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b{'R', 'I', 'F', 'F'};
  put32(b, sizeOverride ? sizeOverride : uint32_t(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
// Takes its bytes by value, so patching kMono here leaves the shared image as it was. An offset
// past the end throws instead of writing outside the buffer.
Bytes with(Bytes b, size_t at, uint8_t value) {
  b.at(at) = value;
  return b;
}

// Capture is switched on because the tests look up what was logged through count() and contains().
EngineConfig config(std::string assetDir) {
  EngineConfig c;
  c.assetDir = std::move(assetDir);
  c.captureLog = true;
  return c;
}

// 52 bytes in all: 12 of RIFF header, 24 of fmt chunk, 8 of data header and 8 of samples. The cut
// and patch cases below depend on this layout.
const Bytes kMono = riff({chunk("fmt ", fmt(1, 22050, 16)), chunk("data", pcm16({0, 1000, -1000, 32767}))});

// One row of the parse table. When error is set it is a piece of text the message must contain,
// and the channels, rate and samples of the row are not looked at.
struct WavCase {
  const char* label;
  Bytes bytes;
  const char* error;  // nullptr: parses
  int channels;
  int rate;
  std::vector<int16_t> samples;
};
WavCase good(const char* label, Bytes bytes, int channels, int rate, std::vector<int16_t> samples) {
  return {label, std::move(bytes), nullptr, channels, rate, std::move(samples)};
}
WavCase bad(const char* label, Bytes bytes, const char* error) { return {label, std::move(bytes), error, 0, 0, {}}; }

TEST(ClipWav, ParsesGoodFilesAndRejectsBadOnesWithAReason) {
  // An extensible fmt body is the plain 16 bytes plus 24 more: the extension size (22), the valid
  // bits, the speaker mask and a 16-byte GUID. The outer tag 0xFFFE does not name the sample
  // format; the GUID does in its first two bytes, here 1 for PCM.
  Bytes extensible = fmt(2, 48000, 16, 0xFFFE);
  put16(extensible, 22);
  put16(extensible, 16);
  put32(extensible, 3);
  Bytes guid{1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  extensible.insert(extensible.end(), guid.begin(), guid.end());
  // Cutting the body to 14 bytes takes away the bits-per-sample field, while chunk() still writes
  // a size that matches the shorter body.
  Bytes fmt14 = fmt(1, 8000, 16);
  fmt14.resize(14);

  // Some numbers worked out: 8-bit samples are centred on 128 and scaled by 256, so 0, 128 and 255
  // become -32768, 0 and 32512. The RIFF size 0xFFFFFFFF plus its 8 header bytes is reported as
  // 4294967303, which does not fit in 32 bits, so that sum must be done in a wider type. The half
  // chunk header starts at byte 36, after 12 bytes of RIFF header and 24 of fmt chunk.
  const std::vector<WavCase> cases = {
      good("mono 16-bit", kMono, 1, 22050, {0, 1000, -1000, 32767}),
      good("stereo 16-bit", riff({chunk("fmt ", fmt(2, 44100, 16)), chunk("data", pcm16({1, -1, 2, -2}))}), 2, 44100, {1, -1, 2, -2}),
      good("8-bit is unsigned", riff({chunk("fmt ", fmt(1, 11025, 8)), chunk("data", {0, 128, 255})}), 1, 11025, {-32768, 0, 32512}),
      good("other chunks, odd sizes padded", riff({chunk("LIST", {'a', 'b', 'c'}), chunk("fmt ", fmt(1, 8000, 8)), chunk("junk", {7}), chunk("data", {128})}),
           1, 8000, {0}),
      good("extensible PCM", riff({chunk("fmt ", extensible), chunk("data", pcm16({5, 6}))}), 2, 48000, {5, 6}),
      bad("empty", {}, "too short for a RIFF header (0 bytes)"),
      bad("not RIFF", with(kMono, 0, 'X'), "not a RIFF file"),
      bad("not WAVE", with(kMono, 8, 'A'), "not a WAVE file (form 'AAVE')"),
      bad("file cut short", Bytes(kMono.begin(), kMono.end() - 3), "truncated: the header says 52 bytes, the file has 49"),
      bad("huge RIFF size", riff({chunk("fmt ", fmt(1, 22050, 16))}, 0xFFFFFFFF), "truncated: the header says 4294967303 bytes"),
      bad("huge data size", riff({chunk("fmt ", fmt(1, 22050, 16)), chunk("data", pcm16({1}), 0xFFFFFFFF)}), "chunk 'data' says 4294967295 bytes, 2 remain"),
      bad("data before fmt", riff({chunk("data", pcm16({1})), chunk("fmt ", fmt(1, 22050, 16))}), "'data' chunk before the 'fmt ' chunk"),
      bad("misspelt fmt", riff({chunk("fmt_", fmt(1, 22050, 16))}), "no 'fmt ' chunk"),
      bad("no data", riff({chunk("fmt ", fmt(1, 22050, 16))}), "no 'data' chunk"),
      bad("two fmt", riff({chunk("fmt ", fmt(1, 22050, 16)), chunk("fmt ", fmt(1, 22050, 16))}), "two 'fmt ' chunks"),
      bad("short fmt", riff({chunk("fmt ", fmt14)}), "'fmt ' chunk too short (14 bytes)"),
      bad("half a chunk header", riff({chunk("fmt ", fmt(1, 22050, 16)), Bytes{'d', 'a'}}), "truncated chunk header at byte 36"),
      bad("zero channels", riff({chunk("fmt ", fmt(0, 22050, 16)), chunk("data", pcm16({1}))}), "zero channels"),
      bad("three channels", riff({chunk("fmt ", fmt(3, 22050, 16)), chunk("data", pcm16({1, 2, 3}))}), "3 channels; only mono and stereo"),
      bad("24-bit", riff({chunk("fmt ", fmt(1, 22050, 24)), chunk("data", {1, 2, 3})}), "24 bits per sample"),
      bad("float samples", riff({chunk("fmt ", fmt(1, 22050, 32, 3)), chunk("data", {1, 2, 3, 4})}), "not PCM (format tag 3)"),
      bad("zero sample rate", riff({chunk("fmt ", fmt(1, 0, 16)), chunk("data", pcm16({1}))}), "sample rate 0 out of range"),
      bad("bad block align", riff({chunk("fmt ", with(fmt(2, 8000, 16), 12, 3)), chunk("data", pcm16({1, 2}))}), "block align 3 does not match"),
      bad("bad byte rate", riff({chunk("fmt ", with(fmt(1, 8000, 16), 8, 0)), chunk("data", pcm16({1}))}), "byte rate"),
      bad("part of a frame", riff({chunk("fmt ", fmt(2, 8000, 16)), chunk("data", pcm16({1, 2, 3}))}), "data size 6 is not a whole number of 4-byte frames"),
      bad("no samples", riff({chunk("fmt ", fmt(1, 8000, 16)), chunk("data", {})}), "no samples"),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    ClipPtr clip = Clip::parseWav(c.bytes, c.label, &error);
    if (!c.error) {
      ASSERT_TRUE(clip) << error;
      EXPECT_EQ(clip->channels(), c.channels);
      EXPECT_EQ(clip->sampleRate(), c.rate);
      EXPECT_EQ(clip->samples(), c.samples);
    } else {
      EXPECT_FALSE(clip);
      // A search for part of the message, so its wording may carry more detail than the table
      // quotes.
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

// The uncut image is left out, since n stops one short of its size. With the size patched, the
// outer length check is satisfied and the chunk walk has to find the damage: at 36 bytes there is
// no data chunk, at 51 the data chunk promises 8 bytes and 7 remain.
TEST(ClipWav, EveryCutOfAGoodFileIsRejected) {
  // Cut at every byte, with the RIFF size both left as it was and patched to the cut: never a clip.
  for (size_t n = 0; n < kMono.size(); ++n) {
    Bytes cut(kMono.begin(), kMono.begin() + long(n));
    std::string error;
    EXPECT_FALSE(Clip::parseWav(cut, "cut", &error)) << n;
    EXPECT_FALSE(error.empty());
    // The size field fills bytes 4 to 7, so a shorter cut has no complete field to patch.
    if (n >= 8) {
      Bytes b = cut;
      uint32_t riffSize = uint32_t(n - 8);
      for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riffSize >> (8 * i));
      EXPECT_FALSE(Clip::parseWav(b, "patched", &error)) << n;
    }
  }
}

TEST(ClipWav, LengthAndRoundTrip) {
  struct Case {
    int channels;
    int rate;
    size_t frames;
    float seconds;
  };
  for (Case c : {Case{1, 22050, 22050, 1.f}, Case{2, 44100, 11025, 0.25f}, Case{1, 8000, 12000, 1.5f}}) {
    std::vector<int16_t> s(c.frames * size_t(c.channels));
    // Steps of 37 wrapped at 65536 spread the samples over the 16-bit range, negative values
    // included, starting at -32768, 32731 below zero next, so a lost sign or swapped byte shows up
    // in the comparison.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(int(i * 37 % 65536) - 32768);
    ClipPtr clip = Clip::fromSamples(s, c.channels, c.rate, "made");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), c.frames);
    EXPECT_FLOAT_EQ(clip->length(), c.seconds);
    std::string error;
    ClipPtr back = Clip::parseWav(clip->encodeWav(), "back", &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->samples(), s);
    EXPECT_EQ(back->channels(), c.channels);
    EXPECT_FLOAT_EQ(back->length(), c.seconds);
    // The id belongs to the clip object and not to its contents: two clips with equal samples must
    // still differ.
    EXPECT_NE(back->id(), clip->id());
  }
}

// Gives each test an asset folder of its own, with the sounds subfolder that write() needs already
// made. The test's name is part of the path to keep the tests apart, and the folder is emptied
// first in case an earlier run ended before TearDown.
struct ClipFiles : ::testing::Test {
  void SetUp() override {
    root = fs::temp_directory_path() / ("clip_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "sounds");
  }
  void TearDown() override { fs::remove_all(root); }
  void write(const std::string& name, const Bytes& b) {
    std::ofstream out(root / "sounds" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  fs::path root;
};

TEST_F(ClipFiles, ClipsResolveUnderSoundsAndAreCachedByPath) {
  write("blip.wav", kMono);
  // Thirty bytes keep the RIFF header, which still says 52, so this fails as truncated and not as
  // unreadable.
  write("bad.wav", Bytes(kMono.begin(), kMono.begin() + 30));
  Engine engine(config(root.string()));
  AudioSystem& audio = engine.audio();
  ClipPtr a = audio.clip("blip.wav");
  ASSERT_TRUE(a);
  // Compares pointers, not contents: the second request must hand back the same clip.
  EXPECT_EQ(audio.clip("blip.wav"), a);
  EXPECT_FLOAT_EQ(a->length(), 4.f / 22050.f);

  // Asking twice shows that a failure is remembered like a success: four failed requests, two
  // error lines.
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(audio.clip("bad.wav"));
    EXPECT_FALSE(audio.clip("missing.wav"));
  }
  const std::string dir = (root / "sounds").string();
  ASSERT_EQ(engine.log().count(LogLevel::Error), 2u);  // once per path, not per request
  EXPECT_TRUE(engine.log().contains("sound file '" + dir + "/bad.wav': truncated", LogLevel::Error));
  EXPECT_TRUE(engine.log().contains("sound file '" + dir + "/missing.wav': cannot be opened", LogLevel::Error));
}

TEST(ClipAssets, EveryShippedSoundIsASmallMonoClip) {
  // Positioned sounds need mono clips, and the download stays small: effects under 200 KB each, the music
  // (at least 60 s, compressed) under 1 MB, all of it under 2 MB.
  Engine engine(config(GAME_ASSET_DIR));
  const fs::path dir = fs::path(GAME_ASSET_DIR) / "sounds";
  if (!fs::exists(dir)) GTEST_SKIP() << "no sounds folder";
  uintmax_t total = 0;
  int count = 0;
  bool music = false;
  for (auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".wav" && entry.path().extension() != ".ogg") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++count;
    total += entry.file_size();
    const bool isMusic = entry.path().stem() == "Music";
    // Gathered over the whole loop, so a folder without a Music file fails the check after it.
    music = music || isMusic;
    EXPECT_LT(entry.file_size(), (isMusic ? 1024u : 200u) * 1024u);
    ClipPtr clip = engine.audio().clip(entry.path().filename().string());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), 44100);
    EXPECT_GT(clip->length(), 0.02f);
    if (isMusic) {
      EXPECT_EQ(entry.path().extension(), ".ogg");
      EXPECT_TRUE(clip->compressed());
      EXPECT_GE(clip->length(), 60.f);
    }
  }
  EXPECT_TRUE(music);
  EXPECT_LT(total, 2048u * 1024u);
  // Requests that fail to load write an error line, so none may be left after the loop.
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
  EXPECT_GT(count, 0);
}

// Reads raw bytes through the stream buffer, so nothing is skipped as white space. A file that
// cannot be opened gives an empty result, which is why the callers test for existence first.
Bytes readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ClipOgg, KnowsItsLengthAtOnceAndDecodesExactlyThatMuchOnFirstUse) {
  const fs::path music = fs::path(GAME_ASSET_DIR) / "sounds" / "Music.ogg";
  if (!fs::exists(music)) GTEST_SKIP() << "no music file";
  std::string error;
  ClipPtr clip = Clip::parseOgg(readAll(music), "music", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_TRUE(clip->compressed());
  // Taken before samples() is first called, so the count has to come from the compressed stream
  // and not from decoded data. It is 64 s at 44100, or 2822400 frames.
  const size_t frames = clip->frames();
  EXPECT_EQ(frames, size_t(64 * 44100));
  const auto& s = clip->samples();
  EXPECT_EQ(s.size(), frames * size_t(clip->channels()));
  EXPECT_EQ(&clip->samples(), &s);  // decoded once
  int16_t top = 0;
  for (int16_t v : s) top = std::max<int16_t>(top, int16_t(std::abs(int(v))));
  EXPECT_GT(top, 4000) << "real sound, not silence";
  // The WAV image of a decoded clip reads back the same.
  ClipPtr back = Clip::parseWav(clip->encodeWav(), "back", &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples(), s);
}

TEST(ClipOgg, RejectsBrokenStreamsWithAReason) {
  const fs::path music = fs::path(GAME_ASSET_DIR) / "sounds" / "Music.ogg";
  if (!fs::exists(music)) GTEST_SKIP() << "no music file";
  const Bytes good = readAll(music);
  // Starts with the right 'OggS' mark and has nonsense after it, so recognising the mark is not
  // enough to accept it.
  Bytes garbage = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  Bytes headersOnly(good.begin(), good.begin() + 40);
  Bytes flipped = good;
  // An Ogg page header takes 27 bytes and its one-entry segment table one more, so the first
  // packet starts at byte 28. The page header before it stays intact.
  for (size_t i = 28; i < 60 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;  // the identification header
  for (const Bytes* b : {&garbage, &headersOnly, &flipped}) {
    std::string error;
    EXPECT_FALSE(Clip::parseOgg(*b, "bad", &error));
    EXPECT_FALSE(error.empty());
  }
  // Loading by file tells Ogg from WAV by the first bytes and names the file on failure.
  const fs::path dir = fs::temp_directory_path() / ("clip-ogg-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadFile opens it.
  std::ofstream(dir / "bad.ogg", std::ios::binary).write(reinterpret_cast<const char*>(garbage.data()), std::streamsize(garbage.size()));
  DiagLog log;
  // Must come before the load, or the line checked below would not be captured.
  log.setCapture(true);
  EXPECT_FALSE(Clip::loadFile((dir / "bad.ogg").string(), log));
  EXPECT_TRUE(log.contains("sound file '" + (dir / "bad.ogg").string() + "': not an Ogg Vorbis stream", LogLevel::Error));
  fs::remove_all(dir);
}

}  // namespace
