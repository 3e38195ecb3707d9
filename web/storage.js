// The profile folder's storage in the browser. IndexedDB (Emscripten's IDBFS) keeps the folder; it is written
// asynchronously, and a page that goes away drops a write still under way, so a page that goes away also
// leaves a copy of the folder in localStorage, written at once, which the next start puts back.
//
// Every stored state carries a generation, one more at each flush: the folder's own `generation` file, and
// the copy's. The next start takes whichever is newer, so an older copy never replaces newer progress (a
// copy left behind by an earlier visit, or by another tab). A copy is decoded and checked in full before
// anything in the folder changes; one that cannot be read is dropped and the folder kept as it was.
'use strict';
var RunnerStorage = (function () {
  var GENERATION = 'generation';
  // Names the folder can hold: no '/', no '..', nothing hidden.
  var NAME = /^[A-Za-z0-9][A-Za-z0-9_-]*(\.[A-Za-z0-9_-]+)*$/;
  // A damaged store moved aside stays in IndexedDB for a look later; it is no part of the live state.
  var ASIDE = /\.corrupt-/;
  var SQLITE = 'SQLite format 3\u0000';

  var s = { path: '/profile', persist: true, FS: null, gen: 0, running: false, again: false, dropCopy: false, mounted: false };

  function copyKey() { return 'runner-profile-copy:' + s.path; }

  function liveFiles() {
    var FS = s.FS;
    return FS.readdir(s.path).filter(function (name) {
      return name !== '.' && name !== '..' && !ASIDE.test(name) && FS.isFile(FS.stat(s.path + '/' + name).mode);
    });
  }

  function readGeneration() {
    try {
      var text = s.FS.readFile(s.path + '/' + GENERATION, { encoding: 'utf8' });
      var n = Number(text);
      return Number.isSafeInteger(n) && n >= 0 ? n : 0;
    } catch (e) {
      return 0;
    }
  }

  function stamp() {
    s.gen += 1;
    s.FS.writeFile(s.path + '/' + GENERATION, String(s.gen));
  }

  function toBase64(bytes) {
    var bin = '';
    for (var i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(bin);
  }

  // The copy as it was left: {gen, files: {name: base64}}, or a copy from before generations (a plain map
  // of names), which is newer only than a folder without a generation. Throws with the reason when any of
  // it cannot be read.
  function decodeCopy(text) {
    var parsed = JSON.parse(text);
    if (!parsed || typeof parsed !== 'object') throw new Error('not a copy of a profile');
    var gen;
    var files;
    if (typeof parsed.files === 'object' && parsed.files) {
      gen = parsed.gen;
      files = parsed.files;
      if (!Number.isSafeInteger(gen) || gen < 0) throw new Error('no generation');
    } else {
      gen = 0.5;
      files = parsed;
    }
    var out = {};
    Object.keys(files).forEach(function (name) {
      if (!NAME.test(name) || name.indexOf('..') >= 0 || name === GENERATION) throw new Error('a file named ' + JSON.stringify(name.slice(0, 80)));
      if (typeof files[name] !== 'string') throw new Error(name + ' is not text');
      var bin;
      try {
        bin = atob(files[name]);
      } catch (e) {
        throw new Error(name + ' is not base64');
      }
      var bytes = new Uint8Array(bin.length);
      for (var i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
      // A store file is SQLite's, whole pages of it; what else it holds the store itself checks at open.
      if (/\.db$/.test(name) && bytes.length > 0 && (bin.slice(0, 16) !== SQLITE || bytes.length % 512 !== 0))
        throw new Error(name + ' is not a store file');
      out[name] = bytes;
    });
    if (!out['profile.db']) throw new Error('no store file in it');
    return { gen: gen, files: out };
  }

  // Puts the copy left by the last visit back if it is newer than the folder. Runs before the game starts.
  function takeBackCopy() {
    var text = null;
    try {
      text = localStorage.getItem(copyKey());
    } catch (e) {
    }
    if (!text) return;
    var copy;
    try {
      copy = decodeCopy(text);
    } catch (e) {
      try {
        localStorage.removeItem(copyKey());
      } catch (e2) {
      }
      console.warn('web: the copy of the profile the last visit left cannot be read (' + e.message + '); dropped it and kept the stored profile');
      return;
    }
    if (copy.gen <= s.gen) {
      console.log('web: the stored profile (generation ' + s.gen + ') is as new as the copy the last visit left (' + copy.gen + ')');
      try {
        localStorage.removeItem(copyKey());
      } catch (e) {
      }
      return;
    }
    var FS = s.FS;
    liveFiles().forEach(function (name) { FS.unlink(s.path + '/' + name); });
    Object.keys(copy.files).forEach(function (name) { FS.writeFile(s.path + '/' + name, copy.files[name]); });
    s.gen = Math.ceil(copy.gen);
    FS.writeFile(s.path + '/' + GENERATION, String(s.gen));
    s.dropCopy = true;
    flush();
    console.log('web: the profile came back from the copy the last visit left (generation ' + copy.gen + ')');
  }

  // One flush at a time; one asked for meanwhile runs when it ends, so the last state always arrives.
  function flush() {
    if (!s.mounted) return;
    if (s.running) {
      s.again = true;
      return;
    }
    s.running = true;
    var run = function () {
      var dropCopy = s.dropCopy;
      stamp();
      s.FS.syncfs(false, function (err) {
        if (err) console.warn('web: the profile could not be stored: ' + err);
        // The copy from the last visit is in IndexedDB now.
        if (!err && dropCopy && s.dropCopy) {
          s.dropCopy = false;
          try {
            localStorage.removeItem(copyKey());
          } catch (e) {
          }
        }
        if (s.again) {
          s.again = false;
          run();
        } else {
          s.running = false;
        }
      });
    };
    run();
  }

  function mkdirs(FS, path) {
    var at = '';
    path.split('/').filter(Boolean).forEach(function (part) {
      at += '/' + part;
      try {
        FS.mkdir(at);
      } catch (e) {
      }
    });
  }

  return {
    // Set by the page before the game starts: the folder, and whether it is kept (a temporary test
    // profile is not).
    configure: function (path, persist) {
      s.path = path;
      s.persist = persist;
    },
    mount: function (FS, IDBFS, path, ready) {
      s.FS = FS;
      s.path = path;
      mkdirs(FS, path);
      if (!s.persist) {
        setTimeout(ready, 0);
        return;
      }
      FS.mount(IDBFS, {}, path);
      FS.syncfs(true, function (err) {
        if (err) console.warn('web: the stored profile could not be read (' + err + '); starting with an empty one');
        s.mounted = true;
        s.gen = readGeneration();
        takeBackCopy();
        ready();
      });
    },
    flush: flush,
    // The page is going away: a copy of the folder written at once, one generation on, then a flush that
    // may not finish (one generation further again when it does).
    leaving: function () {
      if (!s.mounted) return;
      try {
        stamp();
        var files = {};
        liveFiles().forEach(function (name) {
          if (name !== GENERATION) files[name] = toBase64(s.FS.readFile(s.path + '/' + name));
        });
        localStorage.setItem(copyKey(), JSON.stringify({ gen: s.gen, files: files }));
      } catch (e) {
        console.warn('web: no copy of the profile could be left: ' + e);
      }
      flush();
    },
    pending: function () { return (s.running ? 1 : 0) + (s.again ? 1 : 0); },
    generation: function () { return s.gen; },
  };
})();
