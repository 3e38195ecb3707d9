// The page around the game: options from the address, the profile a run plays on, one tab at a time, then
// the game's script. No inline script or handler on the page (its policy allows only scripts of this site).
'use strict';
(function () {
  var query = new URLSearchParams(location.search);
  var statusEl = document.getElementById('status');

  // Options for tests and measurements: ?trace (the run's trace on the console), ?seed=N,
  // ?autopilot=win|lose, ?clock=ISO, ?replay=FILE. Anything else in the address is ignored.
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

  // ?replay=FILE (a file beside the page) plays a recorded run unpaced, on a profile of its own in memory;
  // with &ends the level ends' physics lines go to the console too.
  var replay = query.get('replay');
  var replaying = replay !== null && /^[A-Za-z0-9_][A-Za-z0-9_.\/-]{0,199}$/.test(replay) && replay.indexOf('..') < 0;
  if (replaying) {
    args.push('--replay', replay);
    if (query.has('ends')) args.push('--physics-hash', '-');
    testRun = true;
  }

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
  };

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
