// The browser side of engine/web: the canvas, pointer and key events, the frame loop, Web
// Audio and localStorage. C++ calls the nb_* functions; the page calls back through the
// exported _nb_* functions.
mergeInto(LibraryManager.library, {
  $NB__deps: ['malloc', 'free'],
  $NB: {
    canvas: null,
    ctx: null,
    fontFamily: 'sans-serif',
    running: false,
    hidden: false,      // the page is hidden: game time stands still, no frames run
    timer: 0,           // setTimeout id while the loop sleeps on a timer
    frameId: 0,         // requestAnimationFrame id while a frame is asked for
    last: 0,
    pointer: null,      // the one pointer followed: its pointerId while pressed
    bitmaps: null,      // sprite id -> {width, height, source, pixels, tinted: Map}
    audio: null,
    clips: null,        // clip id -> AudioBuffer
    metrics: null,      // font -> [ascent, descent] in pixels of the quad's frame
    color: function (r, g, b, a) {
      return 'rgba(' + r + ',' + g + ',' + b + ',' + a + ')';
    },
    resize: function () {
      var c = NB.canvas;
      var dpr = window.devicePixelRatio || 1;
      var w = c.clientWidth || window.innerWidth, h = c.clientHeight || window.innerHeight;
      var pw = Math.max(1, Math.round(w * dpr)), ph = Math.max(1, Math.round(h * dpr));
      if (c.width !== pw) c.width = pw;
      if (c.height !== ph) c.height = ph;
      _nb_resize(w, h, pw, ph);
      NB.wake();
    },
    // A new device pixel ratio alone (the window moved to another screen, the page zoomed)
    // is no resize: a resolution query for the present ratio says when it stops matching.
    followRatio: function () {
      if (!window.matchMedia) return;
      var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
      var changed = function () {
        if (query.removeEventListener) query.removeEventListener('change', changed);
        else if (query.removeListener) query.removeListener(changed);
        NB.resize();
        NB.followRatio();
      };
      if (query.addEventListener) query.addEventListener('change', changed);
      else if (query.addListener) query.addListener(changed);  // Safari before 14
    },
    // One frame or one timer waits at a time: a second would run a loop of its own beside
    // the first, each waking the page between the other's frames.
    stopTimer: function () {
      if (NB.timer) clearTimeout(NB.timer);
      NB.timer = 0;
    },
    wake: function () {
      NB.stopTimer();
      if (NB.running || NB.hidden) return;
      NB.running = true;
      NB.last = 0;
      NB.frameId = requestAnimationFrame(NB.tick);
    },
    // What a frame asked for: the next animation frame (0), none until a timer is due (its
    // milliseconds), or none until input (-1).
    next: function (wanted) {
      NB.stopTimer();
      if (wanted === 0) {
        NB.frameId = requestAnimationFrame(NB.tick);
        return;
      }
      NB.running = false;
      if (wanted > 0) NB.timer = setTimeout(function () { NB.timer = 0; NB.wake(); }, wanted);
    },
    // The first frame is drawn at once, not at the next animation frame (which one asked for
    // before the start no longer runs).
    runNow: function () {
      if (NB.frameId) cancelAnimationFrame(NB.frameId);
      NB.frameId = 0;
      NB.running = true;
      NB.last = 0;
      NB.next(_nb_frame(1 / 60));
    },
    tick: function (t) {
      NB.frameId = 0;
      if (NB.hidden) {
        NB.running = false;
        return;
      }
      var dt = NB.last ? (t - NB.last) / 1000 : 1 / 60;
      NB.last = t;
      NB.next(_nb_frame(dt));
    },
    local: function (e) {
      var r = NB.canvas.getBoundingClientRect();
      return [e.clientX - r.left, e.clientY - r.top];
    },
    // Browsers start sound only from a gesture: the context is made (or resumed) on the
    // first press or key.
    unlockAudio: function () {
      if (!NB.audio) {
        var Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return;
        try { NB.audio = new Ctx(); } catch (err) { NB.audio = null; return; }
      }
      if (NB.audio.state === 'suspended') NB.audio.resume();
    },
    keyName: function (e) {
      return e.key && e.key.length === 1 ? e.key.toUpperCase() : e.key || '';
    },
    listen: function () {
      var c = NB.canvas;
      c.addEventListener('pointerdown', function (e) {
        NB.unlockAudio();
        if (NB.pointer !== null || (e.pointerType === 'mouse' && e.button !== 0)) return;
        NB.pointer = e.pointerId;
        try { c.setPointerCapture(e.pointerId); } catch (err) {}
        var p = NB.local(e);
        _nb_pointer(0, p[0], p[1]);
        NB.wake();
        e.preventDefault();
      });
      c.addEventListener('pointermove', function (e) {
        if (e.pointerId !== NB.pointer) return;
        var p = NB.local(e);
        _nb_pointer(1, p[0], p[1]);
        NB.wake();
      });
      var up = function (e) {
        if (e.type === 'pointerup') NB.unlockAudio();  // some phones count only the release as a gesture
        if (e.pointerId !== NB.pointer) return;
        NB.pointer = null;
        var p = NB.local(e);
        _nb_pointer(2, p[0], p[1]);
        NB.wake();
      };
      c.addEventListener('pointerup', up);
      c.addEventListener('pointercancel', up);
      c.addEventListener('lostpointercapture', up);  // never left holding a pointer that went away
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
      window.addEventListener('keydown', function (e) {
        NB.unlockAudio();
        if (e.repeat || e.ctrlKey || e.metaKey || e.altKey) return;
        var name = NB.keyName(e);
        var len = lengthBytesUTF8(name) + 1;
        var ptr = _malloc(len);
        stringToUTF8(name, ptr, len);
        var used = _nb_key(ptr);
        _free(ptr);
        if (used) {
          e.preventDefault();
          NB.wake();
        }
      });
      window.addEventListener('resize', NB.resize);
      NB.followRatio();
      if (window.ResizeObserver) new ResizeObserver(NB.resize).observe(c);
      // Hidden, the game stops where it is (a falling brick does not fall unseen); shown
      // again, it goes on from there, the hidden time not counted.
      document.addEventListener('visibilitychange', function () {
        if (document.hidden) {
          NB.hidden = true;
          NB.stopTimer();
          return;
        }
        if (!NB.hidden) return;
        NB.hidden = false;
        _nb_page_shown();
        _nb_redraw();
        NB.wake();
      });
    },
    // Maps the quad's own frame (x along its top edge, y down its left edge, logical units)
    // to canvas pixels: TL, TR, BL corners in pixels, w and h the quad's logical size.
    frame: function (tlx, tly, trx, try_, blx, bly, w, h) {
      NB.ctx.setTransform((trx - tlx) / w, (try_ - tly) / w, (blx - tlx) / h, (bly - tly) / h, tlx, tly);
    },
    bitmap: function (id, ptr, width, height) {
      var b = NB.bitmaps.get(id);
      if (b) return b;
      var data = new ImageData(new Uint8ClampedArray(HEAPU8.subarray(ptr, ptr + width * height * 4)), width, height);
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').putImageData(data, 0, 0);
      b = { width: width, height: height, source: canvas, pixels: canvas, tinted: new Map() };
      NB.bitmaps.set(id, b);
      // Drawn from the canvas until the decoded bitmap is ready.
      if (window.createImageBitmap)
        createImageBitmap(data).then(function (img) { b.source = img; }, function () {});
      return b;
    },
    tinted: function (b, r, g, b_) {
      if (r === 255 && g === 255 && b_ === 255) return b.source;
      var key = (r << 16) | (g << 8) | b_;
      var t = b.tinted.get(key);
      if (t) return t;
      t = document.createElement('canvas');
      t.width = b.width;
      t.height = b.height;
      var x = t.getContext('2d');
      x.drawImage(b.pixels, 0, 0);
      x.globalCompositeOperation = 'multiply';
      x.fillStyle = 'rgb(' + r + ',' + g + ',' + b_ + ')';
      x.fillRect(0, 0, b.width, b.height);
      x.globalCompositeOperation = 'destination-in';
      x.drawImage(b.pixels, 0, 0);
      if (b.tinted.size > 64) b.tinted.clear();
      b.tinted.set(key, t);
      return t;
    },
  },

  nb_boot__deps: ['$NB'],
  nb_boot: function () {
    NB.bitmaps = new Map();
    NB.clips = new Map();
    NB.metrics = new Map();
    NB.canvas = document.getElementById('screen');
    NB.ctx = NB.canvas.getContext('2d', { alpha: false });
    var family = getComputedStyle(NB.canvas).fontFamily;
    if (family) NB.fontFamily = family;
    NB.hidden = !!document.hidden;
    NB.listen();
    var hooks = Module.numbrick || (Module.numbrick = {});
    // Settled: no frames run and no timer waits.
    hooks.idle = function () { return !NB.running && !NB.timer; };
    // No frames run, whether or not a timer waits.
    hooks.asleep = function () { return !NB.running; };
    hooks.hidden = function () { return NB.hidden; };
    hooks.redrawAll = function () { _nb_redraw(); NB.wake(); };
    NB.resize();
  },

  nb_wake__deps: ['$NB'],
  nb_wake: function () { NB.wake(); },

  nb_run_now__deps: ['$NB'],
  nb_run_now: function () { NB.runNow(); },

  nb_now_ms: function () { return performance.now(); },

  nb_url_seed: function () {
    var v = new URLSearchParams(window.location.search).get('seed');
    if (v === null || !/^[0-9]{1,15}$/.test(v)) return -1;
    return Number(v);
  },

  nb_log: function (ptr, len) {
    console.log(UTF8ToString(ptr, len));
  },

  nb_open_url: function (ptr, len) {
    window.open(UTF8ToString(ptr, len), '_blank', 'noopener');
  },

  nb_first_frame: function (ms) {
    var hooks = Module.numbrick || (Module.numbrick = {});
    hooks.firstFrameMs = ms;
  },

  nb_frame_drawn__deps: ['$NB'],
  nb_frame_drawn: function (frames, drawn, pixels) {
    var hooks = Module.numbrick || (Module.numbrick = {});
    hooks.frames = frames;
    hooks.drawnFrames = drawn;
    hooks.drawnPixels = pixels;
    if (hooks.onFrame) hooks.onFrame();  // a test following each frame
  },


  // ---- drawing

  nb_clip_begin__deps: ['$NB'],
  nb_clip_begin: function (rects, count) {
    var x = NB.ctx;
    x.save();
    x.setTransform(1, 0, 0, 1, 0, 0);
    x.beginPath();
    for (var i = 0; i < count; ++i) {
      var p = (rects >> 2) + i * 4;
      x.rect(HEAP32[p], HEAP32[p + 1], HEAP32[p + 2], HEAP32[p + 3]);
    }
    x.clip();
  },

  nb_clip_end__deps: ['$NB'],
  nb_clip_end: function () { NB.ctx.restore(); },

  nb_fill_pixels__deps: ['$NB'],
  nb_fill_pixels: function (x, y, w, h, r, g, b, a) {
    var c = NB.ctx;
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.fillStyle = NB.color(r, g, b, a);
    c.fillRect(x, y, w, h);
  },

  // shape: 0 rect, 1 rounded rect (radius in logical units), 2 circle, 3 hexagon
  nb_shape__deps: ['$NB'],
  // band > 0 (rects only): just the ring that wide inside the edge, its inner corners
  // rounded by what is left of the radius.
  nb_shape: function (shape, tlx, tly, trx, try_, blx, bly, w, h, radius, band, r, g, b, a) {
    var c = NB.ctx;
    NB.frame(tlx, tly, trx, try_, blx, bly, w, h);
    c.fillStyle = NB.color(r, g, b, a);
    if (band <= 0 && (shape === 0 || (shape === 1 && radius <= 0))) {
      c.fillRect(0, 0, w, h);
      return;
    }
    var rounded = function (x, y, rw, rh, rad) {
      if (rad <= 0) {
        c.rect(x, y, rw, rh);
        return;
      }
      c.moveTo(x + rad, y);
      c.arcTo(x + rw, y, x + rw, y + rh, rad);
      c.arcTo(x + rw, y + rh, x, y + rh, rad);
      c.arcTo(x, y + rh, x, y, rad);
      c.arcTo(x, y, x + rw, y, rad);
      c.closePath();
    };
    c.beginPath();
    if (band > 0) {
      rounded(0, 0, w, h, shape === 1 ? radius : 0);
      rounded(band, band, w - 2 * band, h - 2 * band, Math.max((shape === 1 ? radius : 0) - band, 0));
      c.fill('evenodd');
      return;
    }
    if (shape === 1) {
      rounded(0, 0, w, h, radius);
    } else if (shape === 2) {
      c.ellipse(w / 2, h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
    } else {
      var rad = Math.min(h / 2, w / Math.sqrt(3));
      for (var i = 0; i < 6; ++i) {
        var ang = Math.PI / 2 + i * Math.PI / 3;
        var px = w / 2 + rad * Math.cos(ang), py = h / 2 - rad * Math.sin(ang);
        if (i === 0) c.moveTo(px, py); else c.lineTo(px, py);
      }
      c.closePath();
    }
    c.fill();
  },

  nb_bitmap__deps: ['$NB'],
  nb_bitmap: function (id, ptr, width, height, tlx, tly, trx, try_, blx, bly, w, h, r, g, b, a) {
    var bm = NB.bitmap(id, ptr, width, height);
    var c = NB.ctx;
    NB.frame(tlx, tly, trx, try_, blx, bly, w, h);
    c.globalAlpha = a;
    c.imageSmoothingEnabled = true;
    c.drawImage(NB.tinted(bm, r, g, b), 0, 0, w, h);
    c.globalAlpha = 1;
  },

  nb_forget_bitmap__deps: ['$NB'],
  nb_forget_bitmap: function (id) { NB.bitmaps.delete(id); },

  // align: 0 left, 1 centre, 2 right. Lines split at '\n', the block centred vertically.
  nb_text__deps: ['$NB'],
  // Glyphs `size` tall scaled by `scale`: the font stays one as an element's scale animates,
  // so the canvas neither looks it up nor has it measured anew each frame.
  nb_text: function (ptr, len, tlx, tly, trx, try_, blx, bly, w, h, size, scale, bold, align, r, g, b, a) {
    var c = NB.ctx;
    var lines = UTF8ToString(ptr, len).split('\n');
    NB.frame(tlx, tly, trx, try_, blx, bly, w, h);
    if (scale !== 1) {
      c.transform(scale, 0, 0, scale, 0, 0);
      w /= scale;
      h /= scale;
    }
    var font = (bold ? 'bold ' : '') + size + 'px ' + NB.fontFamily;
    c.font = font;
    c.fillStyle = NB.color(r, g, b, a);
    c.textBaseline = 'alphabetic';
    // The canvas aligns each line itself: measuring it here cost more than drawing it.
    c.textAlign = align === 0 ? 'left' : align === 2 ? 'right' : 'center';
    var x = align === 0 ? 0 : align === 2 ? w : w / 2;
    var m = NB.metrics.get(font);
    if (!m) {
      var t = c.measureText('Hg');
      m = [t.fontBoundingBoxAscent || size * 0.93, t.fontBoundingBoxDescent || size * 0.24];
      if (NB.metrics.size > 256) NB.metrics.clear();
      NB.metrics.set(font, m);
    }
    var ascent = m[0], lineHeight = m[0] + m[1];
    var top = (h - lineHeight * lines.length) / 2;
    for (var i = 0; i < lines.length; ++i) c.fillText(lines[i], x, top + i * lineHeight + ascent);
  },

  // ---- sound

  nb_audio_play__deps: ['$NB'],
  nb_audio_play: function (id, samples, count, rate, pitch, volume) {
    if (!(window.AudioContext || window.webkitAudioContext)) return 0;
    var ctx = NB.audio;
    if (!ctx || ctx.state !== 'running') return 1;  // no gesture yet: this one stays silent
    var buffer = NB.clips.get(id);
    if (!buffer) {
      buffer = ctx.createBuffer(1, count, rate);
      buffer.copyToChannel(HEAPF32.subarray(samples >> 2, (samples >> 2) + count), 0);
      NB.clips.set(id, buffer);
    }
    var src = ctx.createBufferSource();
    src.buffer = buffer;
    src.playbackRate.value = pitch;
    var gain = ctx.createGain();
    gain.gain.value = volume;
    src.connect(gain).connect(ctx.destination);
    src.start();
    Module.numbrick.sounds = (Module.numbrick.sounds || 0) + 1;
    return 1;
  },

  nb_audio_forget__deps: ['$NB'],
  nb_audio_forget: function (id) { NB.clips.delete(id); },

  // ---- localStorage: strings handed to C++ are malloc'd and freed there

  // A lone surrogate (text another script stored) becomes U+FFFD: copied as it is, it would
  // swallow the character after it (a closing quote) and spoil the whole value.
  $nbWellFormed: function (s) {
    if (s.toWellFormed) return s.toWellFormed();
    var out = '', start = 0;
    for (var i = 0; i < s.length; ++i) {
      var c = s.charCodeAt(i);
      if (c < 0xD800 || c > 0xDFFF) continue;
      var d = i + 1 < s.length ? s.charCodeAt(i + 1) : 0;
      if (c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) {
        ++i;
        continue;
      }
      out += s.slice(start, i) + '\uFFFD';
      start = i + 1;
    }
    return start ? out + s.slice(start) : s;
  },

  $nbString__deps: ['malloc', '$nbWellFormed'],
  $nbString: function (s) {
    if (s === null || s === undefined) return 0;
    s = nbWellFormed(s);
    var len = lengthBytesUTF8(s) + 1;
    var ptr = _malloc(len);
    stringToUTF8(s, ptr, len);
    return ptr;
  },

  nb_storage_count: function () {
    try { return window.localStorage.length; } catch (err) { return 0; }
  },

  nb_storage_key__deps: ['$nbString'],
  nb_storage_key: function (i) {
    try { return nbString(window.localStorage.key(i)); } catch (err) { return 0; }
  },

  nb_storage_get__deps: ['$nbString'],
  nb_storage_get: function (key) {
    try { return nbString(window.localStorage.getItem(UTF8ToString(key))); } catch (err) { return 0; }
  },

  nb_storage_set: function (key, value) {
    try {
      window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (err) {
      return 0;
    }
  },

  nb_storage_remove: function (key) {
    try { window.localStorage.removeItem(UTF8ToString(key)); } catch (err) {}
  },

  // ---- one tab at a time: the page asked for the lock while the module loaded (web/boot.js)

  nb_acquire_lock: function () {
    var granted = Module.numbrick && Module.numbrick.lock;
    if (granted) granted.then(function () { _nb_start(); });
    else _nb_start();
  },
});
