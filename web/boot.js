// Page glue run before the module starts: hooks a browser test (or a curious player's
// console) can read. The game itself starts from main() once this tab holds the lock.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.numbrick = Module.numbrick || {};
window.numbrick = Module.numbrick;
(function (hooks) {
  function point(ptr) {
    if (!ptr) return null;
    var i = ptr >> 2;
    return { x: HEAPF32[i], y: HEAPF32[i + 1] };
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
})(Module.numbrick);
