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
// second tab says the game is open elsewhere and takes over when that tab closes.
Module.numbrick.lock = (function () {
  if (!navigator.locks) {
    console.log('tabs: no Web Locks here; playing without the one-tab check');
    return Promise.resolve();
  }
  return new Promise(function (granted) {
    var hold = function () { return new Promise(function () {}); };
    navigator.locks.request('numbrick-game', { ifAvailable: true }, function (lock) {
      if (lock) {
        granted();
        return hold();
      }
      var other = document.getElementById('other-tab');
      if (other) other.hidden = false;
      navigator.locks.request('numbrick-game', function () {
        if (other) other.hidden = true;
        granted();
        return hold();
      });
      return null;
    });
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
