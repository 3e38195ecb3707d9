// The page around the game: options from the address, the profile a run plays on, one tab at a time, then
// the game's script. No inline script or handler on the page (its policy allows only scripts of this site).
'use strict';
(function () {
  var query = new URLSearchParams(location.search);
  var statusEl = document.getElementById('status');
  var kWatchKey = 'runner-watch-replay';
  // A replay file larger than any a session makes (hours of play are a few MB): refused before it is read.
  var kMaxReplayBytes = 32 << 20;

  // Options for tests and measurements: ?trace (the run's trace on the console), ?seed=N,
  // ?autopilot=win|lose (&guide), ?clock=ISO, ?level=N, ?ends, ?replay=FILE, ?record. Anything else in the
  // address is ignored.
  var args = [];
  var testRun = false;
  if (query.has('trace')) {
    args.push('--trace', '-');
    testRun = true;
  }
  [['seed', /^\d{1,19}$/], ['autopilot', /^(win|lose)$/], ['clock', /^[0-9T:+\-.Z]{10,40}$/]].forEach(function (o) {
    var v = query.get(o[0]);
    if (v === null) return;
    testRun = true;
    if (o[1].test(v)) args.push('--' + o[0], v);
  });
  // ?level=N starts at that level (its shown number).
  var level = query.get('level');
  if (level !== null) {
    testRun = true;
    if (/^[1-9]\d{0,5}$/.test(level)) args.push('--pref', 'currentLevel=' + (Number(level) - 1));
  }

  // ?replay=FILE (a file beside the page) plays a recorded run unpaced, on a profile of its own in memory;
  // with &ends the level ends' physics lines go to the console too.
  var replay = query.get('replay');
  // Several, comma-separated, play one after another.
  var replaying = replay !== null && /^[A-Za-z0-9_][A-Za-z0-9_.\/,-]{0,9999}$/.test(replay) && replay.indexOf('..') < 0;
  if (replaying) {
    args.push('--replay', replay);
    testRun = true;
  }

  // ?watch plays the replay a player gave the page (picked or dropped, below), handed over in this tab's
  // session storage: at its recorded pace, on a profile of its own in memory.
  var watching = false;
  if (query.has('watch') && !replaying) {
    var handed = null;
    try {
      handed = sessionStorage.getItem(kWatchKey);
      sessionStorage.removeItem(kWatchKey);
    } catch (e) {
      // no storage: nothing was handed over
    }
    if (handed) {
      var raw = atob(handed);
      var bytes = new Uint8Array(raw.length);
      for (var i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
      args.push('--replay', 'watched.replay');
      replaying = watching = true;
    } else {
      console.log('web: no replay to watch; playing the game');
    }
  }
  // &ends: the level ends' physics lines on the console (a replay's, or a run's).
  if (query.has('ends')) args.push('--physics-hash', '-');

  // Every run is kept in memory as a replay ("Save replay" in the settings, web_replay_text for tests).
  // ?record marks a test run (a temporary profile).
  if (!replaying) args.push('--record', '/tmp/session.replay');
  if (query.has('record') && !replaying) testRun = true;

  // The profile: a test option never plays on the player's own. ?profile=NAME is a test profile that lasts
  // (its own IndexedDB database and copy); any other test run has a temporary one, in memory only.
  var named = query.get('profile');
  var profile = { path: '/profile', persist: true, note: '' };
  if (named !== null && /^[A-Za-z0-9_-]{1,32}$/.test(named)) {
    profile = { path: '/test-profiles/' + named, persist: true, note: 'Test run: test profile \u201c' + named + '\u201d' };
  } else if (named !== null || testRun) {
    profile = { path: '/tmp/profile', persist: false, note: 'Test run: a temporary profile' };
  }
  if (!replaying) args.push('--profile', profile.path);
  if (profile.note) {
    var note = document.getElementById('test-note');
    note.textContent = profile.note + ', not the player\u2019s';
    note.hidden = false;
  }
  RunnerStorage.configure(profile.path, profile.persist);

  window.Module = {
    arguments: args,
    canvas: document.getElementById('canvas'),
    // The game reads its images and sounds itself: the browser need not decode them as they arrive.
    noImageDecoding: true,
    noAudioDecoding: true,
    runnerStorage: RunnerStorage,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    setStatus: function (text) {
      statusEl.textContent = text ? 'Loading\u2026' : '';
      statusEl.hidden = !text;
    },
    onAbort: function (what) {
      statusEl.hidden = false;
      statusEl.textContent = 'The game stopped: ' + what;
    },
    // A replay being played: "playing", "ended", or "refused" with why.
    onReplayMessage: function (kind, text) {
      var bar = document.getElementById('replay-bar');
      bar.className = kind === 'refused' ? 'refused' : '';
      document.getElementById('replay-text').textContent = kind === 'playing' ? 'Watching a replay (your own progress is not touched)' : text;
      bar.hidden = false;
      statusEl.hidden = true;
      // The bar says whose progress this is; the corner note would sit under it.
      document.getElementById('test-note').hidden = true;
    },
  };
  // ?guide (with ?autopilot): the test touches where the autopilot's finger goes (web_pilot_actions).
  if (query.has('guide') && query.get('autopilot')) Module.pilotGuides = true;
  if (watching) {
    Module.replayBytes = bytes;
    Module.replayPaced = true;
  }
  document.getElementById('replay-back').addEventListener('click', function () { location.href = location.pathname; });

  // Replays for the player: the settings dialog offers to save the run and to watch one; a replay file
  // dropped on the page plays too. The same as functions for tests (runnerReplay).
  function replayText(which) {
    if (replaying || !Module.calledRun) return '';
    return Module.ccall('web_replay_text', 'string', ['string'], [which || 'current']);
  }
  function saveReplay(which) {
    var text = replayText(which);
    if (!text) return Promise.resolve(null);
    var gz = new Blob([text]).stream().pipeThrough(new CompressionStream('gzip'));
    return new Response(gz).blob().then(function (blob) {
      var a = document.createElement('a');
      var t = new Date();
      var two = function (n) { return (n < 10 ? '0' : '') + n; };
      a.download = 'runner-' + t.getFullYear() + two(t.getMonth() + 1) + two(t.getDate()) + '-' + two(t.getHours()) + two(t.getMinutes()) + '.replay';
      a.href = URL.createObjectURL(blob);
      document.body.appendChild(a);
      a.click();
      setTimeout(function () {
        URL.revokeObjectURL(a.href);
        a.remove();
      }, 1000);
      return blob;
    });
  }
  function refuse(text) { Module.onReplayMessage('refused', text); }
  // The page starts afresh to play it: the running game takes its quit step (its progress stored) as for any
  // page left, and the replay cannot touch it.
  function watchReplay(file) {
    if (file.size > kMaxReplayBytes) return Promise.resolve(refuse('This file is too large to be a replay of this game.'));
    return file.arrayBuffer().then(function (buf) {
      var b = new Uint8Array(buf);
      var s = '';
      for (var i = 0; i < b.length; i += 0x8000) s += String.fromCharCode.apply(null, b.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem(kWatchKey, btoa(s));
      } catch (e) {
        refuse('The page cannot keep this replay to play it (' + e.name + ').');
        return;
      }
      var keep = ['trace', 'ends'].filter(function (k) { return query.has(k); }).map(function (k) { return '&' + k; }).join('');
      location.href = location.pathname + '?watch' + keep;
    });
  }
  window.runnerReplay = { text: replayText, save: saveReplay, watch: watchReplay };

  var tools = document.getElementById('replay-tools');
  document.getElementById('save-replay').addEventListener('click', function () { saveReplay('current'); });
  var picker = document.getElementById('watch-file');
  picker.addEventListener('change', function () {
    if (picker.files && picker.files[0]) watchReplay(picker.files[0]);
  });
  document.getElementById('watch-replay').addEventListener('keydown', function (e) {
    if (e.key === 'Enter' || e.key === ' ') picker.click();
  });
  document.addEventListener('dragover', function (e) { e.preventDefault(); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    var f = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (f) watchReplay(f);
  });
  // The tools sit in the settings dialog's free space at its foot while the dialog is open.
  if (!replaying) {
    setInterval(function () {
      var at = Module.calledRun && Module.ccall('web_locate', 'number', ['string'], ['Canvas/Menu/Settings']) ? Module.located : null;
      // Closed, the dialog waits above the screen; it slides in when opened.
      if (at && (at.y - at.height / 2 < 0 || at.y + at.height / 2 > innerHeight)) at = null;
      tools.hidden = !at;
      if (!at) return;
      tools.style.left = (at.x - at.width * 0.43) + 'px';
      tools.style.width = (at.width * 0.86) + 'px';
      tools.style.top = (at.y + at.height * 0.5 - at.height * 0.12) + 'px';
      tools.style.height = (at.height * 0.08) + 'px';
      tools.style.fontSize = Math.min(15, at.width * 0.045) + 'px';
    }, 200);
  }

  document.getElementById('canvas').addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // Fullscreen on the first tap, where the browser allows it (not in an installed app, which is already).
  var wantFullscreen = !matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
  document.addEventListener('touchend', function goFullscreen() {
    document.removeEventListener('touchend', goFullscreen, true);
    var root = document.documentElement;
    if (wantFullscreen && root.requestFullscreen && !document.fullscreenElement)
      root.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
  }, true);

  if ('serviceWorker' in navigator && window.isSecureContext)
    window.addEventListener('load', function () { navigator.serviceWorker.register('sw.js').catch(function () {}); });

  var started = false;
  function startGame() {
    if (started) return;
    started = true;
    statusEl.textContent = 'Loading\u2026';
    var script = document.createElement('script');
    script.src = 'runner.js';
    script.async = true;
    document.body.appendChild(script);
  }

  // One tab plays a profile at a time: two would each keep their own progress and the last to close would
  // win. The lock goes with the page, however it ends. A second tab waits, says why, and starts by itself
  // once the first has gone (its progress stored by then). Web Locks exist only on https:// and localhost;
  // elsewhere (a phone on the LAN over http) the page plays as before.
  if (!profile.persist || !navigator.locks) {
    startGame();
    return;
  }
  var lockName = 'runner-profile:' + profile.path;
  var holdForever = function () { return new Promise(function () {}); };
  navigator.locks.request(lockName, { ifAvailable: true }, function (lock) {
    if (lock) {
      startGame();
      return holdForever();
    }
    statusEl.textContent = 'The game is open in another tab';
    statusEl.hidden = false;
    console.log('web: the game is open in another tab; waiting for it to close');
    navigator.locks.request(lockName, function () {
      console.log('web: the other tab has closed; starting');
      startGame();
      return holdForever();
    });
    return undefined;
  });
})();
