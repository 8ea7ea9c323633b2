// Page glue run before the module starts: hooks a browser test (or a curious player's
// console) can read. The game itself starts from main() once this tab holds the lock.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.numbrick = Module.numbrick || {};
window.numbrick = Module.numbrick;

// A browser that cannot run the module says so instead of showing a black page.
Module.onAbort = function (what) {
  var box = document.getElementById('failed');
  if (box) box.hidden = false;
  console.log('numbrick stopped: ' + what);
};
(function (hooks) {
  function point(ptr) {
    if (!ptr) return null;
    var i = ptr >> 2;
    return { x: HEAPF32[i], y: HEAPF32[i + 1], w: HEAPF32[i + 2], h: HEAPF32[i + 3] };
  }
  function withString(s, f) {
    var len = lengthBytesUTF8(s) + 1;
    var p = _malloc(len);
    stringToUTF8(s, p, len);
    try { return f(p); } finally { _free(p); }
  }
  hooks.frames = 0;
  hooks.drawnFrames = 0;
  hooks.state = function () { return JSON.parse(UTF8ToString(_numbrick_state())); };
  hooks.cell = function (x, y) { return point(_numbrick_cell_point(x, y)); };
  hooks.trayPoint = function (slot) { return point(_numbrick_tray_point(slot)); };
  hooks.trayHeld = function (slot) { return _numbrick_tray_held(slot) !== 0; };
  hooks.releasePoint = function (slot, x, y) { return point(_numbrick_release_point(slot, x, y)); };
  hooks.object = function (name) {
    return withString(name, function (p) { return point(_numbrick_object_point(p)); });
  };
  hooks.timeScale = function (scale) { _numbrick_time_scale(scale); };
  hooks.destroyLater = function (name, seconds) {
    withString(name, function (p) { _numbrick_destroy_later(p, seconds); });
  };
  hooks.turn = function (name, degrees) {
    return withString(name, function (p) { return _numbrick_turn(p, degrees) !== 0; });
  };
})(Module.numbrick);

// One tab plays at a time. The lock is asked for at once, while the module still loads; a
// second tab says the game is open elsewhere and takes over when that tab closes. The tab
// that plays keeps the game across its own reload: it takes the lock back (steal), and a
// waiting tab granted the lock in the moment between gives the reloading tab a short while
// to do so before it starts.
Module.numbrick.lock = (function () {
  if (!navigator.locks) {
    console.log('tabs: no Web Locks here; playing without the one-tab check');
    return Promise.resolve();
  }
  var NAME = 'numbrick-game', GRACE_MS = 1500;
  var session = function (value) {
    try {
      if (value === undefined) return sessionStorage.getItem('numbrick-playing') === '1';
      if (value) sessionStorage.setItem('numbrick-playing', '1'); else sessionStorage.removeItem('numbrick-playing');
    } catch (err) {}
    return false;
  };
  // The playing tab says when it goes (a reload or a close: a page cannot tell which).
  var channel = window.BroadcastChannel ? new BroadcastChannel('numbrick-tabs') : null;
  var leftAt = 0;
  if (channel) channel.onmessage = function (e) { if (e.data === 'leaving') leftAt = Date.now(); };
  return new Promise(function (granted) {
    var other = document.getElementById('other-tab');
    var started = false;
    var hold = function () { return new Promise(function () {}); };
    var play = function () {
      if (!started) {
        started = true;
        session(true);
        window.addEventListener('pagehide', function () { if (channel) channel.postMessage('leaving'); });
        if (other) other.hidden = true;
        granted();
      }
      return hold();
    };
    // Taken back by the tab that played before its reload: wait again, or, once playing,
    // reload to wait (two tabs never play one store).
    var lost = function (err) {
      if (err && err.name !== 'AbortError') console.log('tabs: ' + err.message);
      session(false);
      if (started) window.location.reload(); else wait();
    };
    var wait = function () {
      if (other) other.hidden = false;
      var attempt = { lost: false };
      navigator.locks.request(NAME, function () {
        var left = leftAt + GRACE_MS - Date.now();
        if (left <= 0) return play();
        return new Promise(function (ok) { setTimeout(ok, left); }).then(function () {
          return attempt.lost ? null : play();
        });
      }).catch(function (err) { attempt.lost = true; lost(err); });
    };
    if (session()) {
      navigator.locks.request(NAME, { steal: true }, play).catch(lost);
      return;
    }
    navigator.locks.request(NAME, { ifAvailable: true }, function (lock) {
      if (lock) return play();
      wait();
      return null;
    }).catch(lost);
  });
})();

// Offline play: the service worker keeps this build's files (web/sw.js). The build is named
// in the page, so a player (or the test) can tell which one runs.
Module.numbrick.build = (document.querySelector('meta[name="numbrick-build"]') || {}).content || '';
if ('serviceWorker' in navigator) {
  Module.numbrick.worker = new Promise(function (ready) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').then(function (reg) {
        console.log('offline: build ' + Module.numbrick.build + ', worker registered');
        ready(reg);
      }, function (err) {
        console.log('offline: no service worker (' + err.message + ')');
        ready(null);
      });
    });
  });
}

// Ask once (ever, on this site) that the browser keep the store when it runs short of space;
// the answer goes to the log. Asked again, some browsers would prompt the player each start.
Module.numbrick.lock.then(function () {
  var ASKED = 'storagePersistAsked';
  if (!navigator.storage || !navigator.storage.persist) return;
  try {
    if (localStorage.getItem(ASKED)) return;
    localStorage.setItem(ASKED, JSON.stringify({ kind: 'int', value: 1 }));
  } catch (err) {
    return;
  }
  navigator.storage.persist().then(function (kept) {
    Module.numbrick.storagePersisted = kept;
    console.log('storage: ' + (kept ? 'kept (persistent)' : 'best effort (the browser may clear it when short of space)'));
  }, function (err) { console.log('storage: asking to keep it failed (' + err.message + ')'); });
});
