// The web machine's browser side (the C++ side is web_machine.cpp): the canvas the picture
// is shown on, the page's keyboard and focus events, the Gamepad API's controllers, sound
// through Web Audio, the front end's overlay on a canvas of its own over the picture's, the
// keyboard layout's key labels, the clock, and the timer that wakes the machine. It offers
// the page these hooks on the module:
//   onFrame(frame)     called after each picture is shown, with {pictures (counted from 1),
//                      shownAt (performance.now()), gameMs (the game's work for the picture,
//                      from the start of its step, conversion included), drawMs (the
//                      canvas's), sleptMs (the game's waits and holds since the last
//                      picture)}; a promise it returns holds the machine until it settles
//   typeKey(code)      types the key at a KeyboardEvent.code position, as a plain press
//                      and release
//   pressKey(code), releaseKey(code)
//                      holds the key at a KeyboardEvent.code position down, and lets it go
//                      (the page's on-screen buttons)
//   requestEnd()       ends the program as closing a window does
//   sharpPixels        set by the page before the start: the picture only at whole multiples
//                      of its displayed size in device pixels, centred in the room, never
//                      scaled smoothly (smaller, but sharp on any screen)
//   toggleFullscreen() the picture's box to full screen and back
//   pictureCanvas      a canvas holding the last picture shown, one pixel per pixel (made
//                      from the shown canvas afresh at each look)
//   overlayCanvas      the canvas the front end's overlay is laid on, over the whole room at
//                      one pixel per device pixel; hidden while no overlay is shown
//   onStatus(text)     called with the line of text to show beside the picture (the front
//                      end's "paused", say; empty for none)
//   soundsPlayed       how many sounds the machine has started
//   soundsDropped      how many it dropped because the page's audio was not running yet:
//                      nothing is queued before the player's first key or click
// The module's canvas shows the picture; its parent element is the room it is fitted in.
mergeInto(LibraryManager.library, {
  // The library's objects are written out as source, so members get their values at start.
  $WebMachine: {
    codes: null,
    pictures: 0,
    shown: null,
    timer: null,
    running: false,
    audio: null,
    limiter: null,
    pendingSound: null,
    overlay: null,
    layout: null,

    // The keyboard layout's labels of the key positions, where the browser tells them
    // (navigator.keyboard, on pages served securely): they come a moment after the start.
    readLayout: function() {
      var keyboard = navigator.keyboard;
      if (!keyboard || !keyboard.getLayoutMap) return;
      keyboard.getLayoutMap().then(function(map) {
        WebMachine.layout = map;
      }).catch(function() {});
    },

    // The overlay's canvas: laid over the room after the picture's canvas, so on top of it,
    // and letting clicks through to the page.
    openOverlay: function() {
      var overlay = document.createElement('canvas');
      overlay.hidden = true;
      overlay.style.left = '0px';
      overlay.style.top = '0px';
      overlay.style.pointerEvents = 'none';
      Module['canvas'].parentElement.appendChild(overlay);
      WebMachine.overlay = overlay;
      Module['overlayCanvas'] = overlay;
    },

    // Modifier bits as keyboard_layout.h numbers them.
    modifiersOf: function(event) {
      var altGraph = event.getModifierState('AltGraph');
      return (event.shiftKey ? 1 : 0) | (event.ctrlKey && !altGraph ? 2 : 0) |
          (event.altKey && !altGraph ? 4 : 0) | (altGraph ? 8 : 0) |
          (event.getModifierState('CapsLock') ? 16 : 0) |
          (event.getModifierState('NumLock') ? 32 : 0);
    },

    // hooks::kSampleRate: the front end's samples a second.
    kSampleRate: 22050,

    // The layout's KeyAction values.
    kStore: 1,
    kToggleFullscreen: 3,

    // The key position of an event the game may have, or undefined.
    positionOf: function(event) {
      if (!WebMachine.running) return undefined;
      var target = event.target;
      if (target && /^(INPUT|SELECT|TEXTAREA)$/.test(target.tagName)) return undefined;
      return WebMachine.codes.get(event.code);
    },

    // Browsers let a page's sound start only after a gesture of the player's: the first key,
    // click or touch wakes the audio up. Sounds before it are dropped, not queued, so that
    // the countdown's steps do not all sound together at the first key.
    wakeAudio: function() {
      if (WebMachine.audio && WebMachine.audio.state === 'suspended') {
        // A game that ends at once closes its audio before the resume is done.
        WebMachine.audio.resume().catch(function() {});
      }
    },

    // Samples (int16 at samplesPtr) as a Web Audio buffer of its own: sounds played while
    // others still play are summed by the browser.
    soundOf: function(samplesPtr, count) {
      var samples = new Float32Array(count);
      for (var i = 0; i < count; ++i) samples[i] = HEAP16[(samplesPtr >> 1) + i] / 32768;
      return samples;
    },

    // Sounds that overlap are summed by the browser, past full scale when several meet: a
    // limiter before the output turns such sums down instead of letting them clip.
    openAudio: function() {
      var AudioContextType = window.AudioContext || window.webkitAudioContext;
      // Without Web Audio the machine is silent, as one without an audio device.
      if (!AudioContextType) return;
      var audio = new AudioContextType();
      var limiter = audio.createDynamicsCompressor();
      limiter.threshold.value = -3;
      limiter.knee.value = 0;
      limiter.ratio.value = 20;
      limiter.attack.value = 0.001;
      limiter.release.value = 0.05;
      limiter.connect(audio.destination);
      WebMachine.audio = audio;
      WebMachine.limiter = limiter;
    },

    playSound: function(samples) {
      var audio = WebMachine.audio;
      if (!audio) return;
      if (audio.state !== 'running') {
        Module['soundsDropped'] = (Module['soundsDropped'] || 0) + 1;
        return;
      }
      var buffer = audio.createBuffer(1, samples.length, WebMachine.kSampleRate);
      buffer.copyToChannel(samples, 0);
      var source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(WebMachine.limiter);
      source.start();
      Module['soundsPlayed'] = (Module['soundsPlayed'] || 0) + 1;
    },

    onKeyDown: function(event) {
      WebMachine.wakeAudio();
      var position = WebMachine.positionOf(event);
      if (position === undefined) return;
      var action = _web_key_down(position, WebMachine.modifiersOf(event), event.repeat ? 1 : 0);
      if (action === WebMachine.kToggleFullscreen) {
        WebMachine.toggleFullscreen();
        event.preventDefault();
      } else if (action === WebMachine.kStore && !event.ctrlKey && !event.metaKey) {
        // The browser's own shortcuts (Ctrl+R, Ctrl+W, ...) stay the browser's.
        event.preventDefault();
      }
    },

    onKeyUp: function(event) {
      var position = WebMachine.positionOf(event);
      if (position !== undefined) _web_key_up(position);
    },

    onFocusLost: function() {
      if (WebMachine.running) _web_focus_lost();
    },

    onVisibilityChange: function() {
      if (document.hidden) WebMachine.onFocusLost();
    },

    // The controllers' state as last reported, by the browser's index: {buttons: [pressed,
    // or the value of a trigger], axes: [value]}. Each look reports what changed since.
    controllers: null,
    kTriggers: [6, 7],
    pollControllers: function() {
      if (!navigator.getGamepads) return;
      var seen = new Set();
      Array.prototype.forEach.call(navigator.getGamepads(), function(pad) {
        if (!pad || !pad.connected) return;
        seen.add(pad.index);
        var last = WebMachine.controllers.get(pad.index);
        if (!last) {
          last = {buttons: [], axes: []};
          WebMachine.controllers.set(pad.index, last);
          _web_controller_present(pad.index, 1);
        }
        pad.buttons.forEach(function(button, index) {
          var trigger = WebMachine.kTriggers.indexOf(index) >= 0;
          var now = trigger ? button.value : button.pressed;
          var before = last.buttons[index] !== undefined ? last.buttons[index] : (trigger ? 0 : false);
          if (now === before) return;
          last.buttons[index] = now;
          _web_controller_button(pad.index, index, button.pressed ? 1 : 0, button.value);
        });
        pad.axes.forEach(function(value, index) {
          if (value === (last.axes[index] || 0)) return;
          last.axes[index] = value;
          _web_controller_axis(pad.index, index, value);
        });
      });
      WebMachine.controllers.forEach(function(last, index) {
        if (seen.has(index)) return;
        WebMachine.controllers.delete(index);
        _web_controller_present(index, 0);
      });
    },

    toggleFullscreen: function() {
      var room = Module['canvas'].parentElement;
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else if (room.requestFullscreen) {
        room.requestFullscreen().catch(function() {});
      }
    },

    // The room's size in device pixels, kept by a ResizeObserver: reading it from the page
    // at each frame would make the browser lay the page out again there and then. With
    // sharp pixels the machine is told of the largest whole multiple of the picture's
    // displayed size that fits (the room itself before the first picture), centred in the
    // room at (roomX, roomY).
    roomWidth: 0,
    roomHeight: 0,
    roomX: 0,
    roomY: 0,
    roomObserver: null,
    measureRoom: null,
    watchRoom: function() {
      var room = Module['canvas'].parentElement;
      var measure = function() {
        var ratio = window.devicePixelRatio || 1;
        var width = Math.round(room.clientWidth * ratio);
        var height = Math.round(room.clientHeight * ratio);
        var told = WebMachine.sharpRoom(width, height);
        WebMachine.roomWidth = told.width;
        WebMachine.roomHeight = told.height;
        WebMachine.roomX = Math.floor((width - told.width) / 2);
        WebMachine.roomY = Math.floor((height - told.height) / 2);
        WebMachine.layOutAgain();
      };
      measure();
      WebMachine.roomObserver = new ResizeObserver(measure);
      WebMachine.roomObserver.observe(room);
      // Full screen changes the room's size too; the observer hears of it, but only after
      // the browser's next layout: the look here is at once.
      document.addEventListener('fullscreenchange', measure);
      WebMachine.measureRoom = measure;
    },

    // The shape monitors gave each mode (picture_layout.h): 640 x 400 and 320 x 200 at 4:3.
    displayedSize: function(width, height) {
      if ((width === 640 && height === 400) || (width === 320 && height === 200)) {
        return {width: width, height: height * 6 / 5};
      }
      return {width: width, height: height};
    },

    sharpRoom: function(width, height) {
      var shown = WebMachine.shown;
      if (!Module['sharpPixels'] || !shown) return {width: width, height: height};
      var displayed = WebMachine.displayedSize(shown.width, shown.height);
      var scale = Math.max(1, Math.floor(Math.min(width / displayed.width, height / displayed.height)));
      return {width: Math.min(width, scale * displayed.width),
              height: Math.min(height, scale * displayed.height)};
    },

    // The shown canvas's box in the room, in device pixels: the picture's fit as the machine
    // lays it out (the largest box of its displayed shape, centred).
    placed: [],
    placeCanvas: function(fitX, fitY, fitWidth, fitHeight) {
      var ratio = window.devicePixelRatio || 1;
      // Set only when the box moves: each new value makes the browser work out the page's
      // style again.
      var box = [WebMachine.roomX + fitX, WebMachine.roomY + fitY, fitWidth, fitHeight, ratio];
      if (box.every(function(value, at) { return WebMachine.placed[at] === value; })) return;
      WebMachine.placed = box;
      var style = Module['canvas'].style;
      style.left = (WebMachine.roomX + fitX) / ratio + 'px';
      style.top = (WebMachine.roomY + fitY) / ratio + 'px';
      style.width = fitWidth / ratio + 'px';
      style.height = fitHeight / ratio + 'px';
    },

    // A picture held on show (a pause, the overlay's holds) is laid out anew at once when
    // the room changes, without waiting for the next picture; the overlay follows at the
    // front end's next tick.
    layOutAgain: function() {
      var shown = WebMachine.shown;
      if (!shown) return;
      var displayed = WebMachine.displayedSize(shown.width, shown.height);
      var scale = Math.min(WebMachine.roomWidth / displayed.width,
                           WebMachine.roomHeight / displayed.height);
      var width = Math.round(displayed.width * scale);
      var height = Math.round(displayed.height * scale);
      WebMachine.placeCanvas(Math.floor((WebMachine.roomWidth - width) / 2),
                             Math.floor((WebMachine.roomHeight - height) / 2), width, height);
    },

    // Brings the canvas up to date in the rectangles given (four int32 each at rects, in
    // picture pixels) from the enlarged picture: the whole-number enlargement is drawn there,
    // sharp; the browser scales the rest of the way to the fit, smoothly, as the canvas's
    // box is the fit. The picture goes straight onto the shown canvas: drawing it from
    // another canvas just written would make the browser copy that one whole each frame.
    show: function(rgba, width, height, rects, rectCount, fitX, fitY, fitWidth, fitHeight,
                   enlargeX, enlargeY) {
      var canvas = Module['canvas'];
      var sharpWidth = width * enlargeX, sharpHeight = height * enlargeY;
      var whole = canvas.width !== sharpWidth || canvas.height !== sharpHeight;
      if (whole) {
        canvas.width = sharpWidth;
        canvas.height = sharpHeight;
      }
      var image = WebMachine.imageOver(rgba, sharpWidth, sharpHeight);
      var context = WebMachine.contextOf(canvas);
      if (whole) {
        context.putImageData(image, 0, 0);
      } else {
        for (var i = 0; i < rectCount; ++i) {
          var at = (rects >> 2) + 4 * i;
          context.putImageData(image, 0, 0, HEAP32[at] * enlargeX, HEAP32[at + 1] * enlargeY,
                               HEAP32[at + 2] * enlargeX, HEAP32[at + 3] * enlargeY);
        }
      }
      var first = !WebMachine.shown;
      WebMachine.shown = {width: width, height: height, enlargeX: enlargeX, enlargeY: enlargeY};
      WebMachine.placeCanvas(fitX, fitY, fitWidth, fitHeight);
      // Sharp pixels need the picture's size to tell the room.
      if (first && Module['sharpPixels']) WebMachine.measureRoom();
    },

    // An ImageData over the enlarged picture where it lies in the heap, without a copy: made
    // again only when the picture moves, changes size, or the heap grows (which replaces
    // its buffer).
    image: null,
    imageAt: 0,
    imageOver: function(rgba, width, height) {
      var image = WebMachine.image;
      if (!image || WebMachine.imageAt !== rgba || image.width !== width ||
          image.height !== height || image.data.buffer !== HEAPU8.buffer) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                              width, height);
        WebMachine.image = image;
        WebMachine.imageAt = rgba;
      }
      return image;
    },

    // The canvas's 2D context, asked for once.
    context: null,
    contextOf: function(canvas) {
      if (!WebMachine.context || WebMachine.context.canvas !== canvas) {
        WebMachine.context = canvas.getContext('2d');
      }
      return WebMachine.context;
    },

    // The last picture shown, one pixel per pixel: every enlargeX-th pixel of every
    // enlargeY-th row of the canvas, which the picture's opaque pixels were put on as they
    // are.
    pictureCanvas: function() {
      var canvas = document.createElement('canvas');
      var shown = WebMachine.shown;
      if (!shown) return canvas;
      canvas.width = shown.width;
      canvas.height = shown.height;
      var sharp = Module['canvas'];
      var from = new Uint32Array(
          sharp.getContext('2d').getImageData(0, 0, sharp.width, sharp.height).data.buffer);
      var context = canvas.getContext('2d');
      var image = context.createImageData(shown.width, shown.height);
      var to = new Uint32Array(image.data.buffer);
      for (var y = 0; y < shown.height; ++y) {
        for (var x = 0; x < shown.width; ++x) {
          to[y * shown.width + x] = from[y * shown.enlargeY * sharp.width + x * shown.enlargeX];
        }
      }
      context.putImageData(image, 0, 0);
      return canvas;
    },

    wake: function() {
      callUserCallback(function() {
        _web_wake();
      });
    },
  },

  web_start__deps: ['$WebMachine', '$callUserCallback'],
  web_start: function() {
    WebMachine.running = true;
    WebMachine.codes = new Map();
    WebMachine.controllers = new Map();
    WebMachine.openAudio();
    Module['soundsPlayed'] = 0;
    Module['soundsDropped'] = 0;
    Object.defineProperty(Module, 'pictureCanvas', {configurable: true, get: WebMachine.pictureCanvas});
    Module['toggleFullscreen'] = WebMachine.toggleFullscreen;
    Module['typeKey'] = function(code) {
      var position = WebMachine.codes.get(code);
      if (position === undefined) return;
      _web_key_down(position, 0, 0);
      _web_key_up(position);
    };
    Module['pressKey'] = function(code) {
      var position = WebMachine.codes.get(code);
      WebMachine.wakeAudio();
      if (position !== undefined && WebMachine.running) _web_key_down(position, 0, 0);
    };
    Module['releaseKey'] = function(code) {
      var position = WebMachine.codes.get(code);
      if (position !== undefined && WebMachine.running) _web_key_up(position);
    };
    Module['requestEnd'] = function() {
      if (WebMachine.running) callUserCallback(_web_request_end);
    };
    WebMachine.watchRoom();
    WebMachine.openOverlay();
    WebMachine.readLayout();
    window.addEventListener('keydown', WebMachine.onKeyDown);
    window.addEventListener('keyup', WebMachine.onKeyUp);
    window.addEventListener('pointerdown', WebMachine.wakeAudio);
    window.addEventListener('touchstart', WebMachine.wakeAudio);
    window.addEventListener('blur', WebMachine.onFocusLost);
    document.addEventListener('visibilitychange', WebMachine.onVisibilityChange);
    addOnExit(function() {
      WebMachine.running = false;
      window.removeEventListener('keydown', WebMachine.onKeyDown);
      window.removeEventListener('keyup', WebMachine.onKeyUp);
      window.removeEventListener('pointerdown', WebMachine.wakeAudio);
      window.removeEventListener('touchstart', WebMachine.wakeAudio);
      document.removeEventListener('fullscreenchange', WebMachine.measureRoom);
      window.removeEventListener('blur', WebMachine.onFocusLost);
      document.removeEventListener('visibilitychange', WebMachine.onVisibilityChange);
      WebMachine.roomObserver.disconnect();
      WebMachine.overlay.remove();
      // A page may hold only a few audio contexts: each game's ends with it.
      if (WebMachine.audio) WebMachine.audio.close();
    });
  },

  web_register_key_code__deps: ['$WebMachine'],
  web_register_key_code: function(code, position) {
    WebMachine.codes.set(UTF8ToString(code), position);
  },

  web_room_width__deps: ['$WebMachine'],
  web_room_width: function() {
    return WebMachine.roomWidth;
  },

  web_room_height__deps: ['$WebMachine'],
  web_room_height: function() {
    return WebMachine.roomHeight;
  },

  web_open_picture__deps: ['$WebMachine'],
  web_open_picture: function(width, height) {
    WebMachine.shown = null;
    Module['canvas'].hidden = false;
  },

  web_close_picture__deps: ['$WebMachine'],
  web_close_picture: function() {
    Module['canvas'].hidden = true;
  },

  web_show_picture__deps: ['$WebMachine', '$callUserCallback'],
  web_show_picture: function(rgba, width, height, rects, rectCount, fitX, fitY, fitWidth,
                             fitHeight, enlargeX, enlargeY, gameMs, sleptMs) {
    var shownAt = performance.now();
    if (rgba) {
      WebMachine.show(rgba, width, height, rects, rectCount, fitX, fitY, fitWidth, fitHeight,
                      enlargeX, enlargeY);
    }
    if (WebMachine.pendingSound) WebMachine.playSound(WebMachine.pendingSound);
    WebMachine.pendingSound = null;
    WebMachine.pictures++;
    WebMachine.pollControllers();
    var frame = {pictures: WebMachine.pictures, shownAt: shownAt, gameMs: gameMs,
                 drawMs: performance.now() - shownAt, sleptMs: sleptMs};
    var held = Module['onFrame'] ? Module['onFrame'](frame) : undefined;
    if (!held || typeof held.then !== 'function') return 0;
    held.then(WebMachine.wake);
    return 1;
  },

  web_wake_at__deps: ['$WebMachine', '$callUserCallback'],
  web_wake_at: function(dueMs) {
    if (WebMachine.timer !== null) clearTimeout(WebMachine.timer);
    WebMachine.timer = setTimeout(function() {
      WebMachine.timer = null;
      WebMachine.pollControllers();
      WebMachine.wake();
    }, Math.max(0, dueMs - performance.now()));
  },

  web_run__deps: ['$runtimeKeepalivePush'],
  web_run: function() {
    runtimeKeepalivePush();
  },

  web_stop__deps: ['$WebMachine', '$runtimeKeepalivePop'],
  web_stop: function() {
    if (WebMachine.timer !== null) clearTimeout(WebMachine.timer);
    WebMachine.timer = null;
    runtimeKeepalivePop();
  },

  web_play_sound__deps: ['$WebMachine'],
  web_play_sound: function(samples, count, now) {
    var sound = WebMachine.soundOf(samples, count);
    if (now) {
      WebMachine.playSound(sound);
    } else {
      WebMachine.pendingSound = sound;
    }
  },

  web_show_overlay__deps: ['$WebMachine'],
  web_show_overlay: function(rgba, width, height) {
    var overlay = WebMachine.overlay;
    if (!rgba) {
      overlay.hidden = true;
      return;
    }
    if (overlay.width !== width || overlay.height !== height) {
      overlay.width = width;
      overlay.height = height;
    }
    overlay.getContext('2d').putImageData(
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height),
        0, 0);
    var ratio = window.devicePixelRatio || 1;
    overlay.style.left = WebMachine.roomX / ratio + 'px';
    overlay.style.top = WebMachine.roomY / ratio + 'px';
    overlay.style.width = width / ratio + 'px';
    overlay.style.height = height / ratio + 'px';
    overlay.hidden = false;
  },

  web_key_label__deps: ['$WebMachine'],
  web_key_label: function(code, label, size) {
    var layout = WebMachine.layout;
    var text = layout ? layout.get(UTF8ToString(code)) : undefined;
    stringToUTF8(text ? text.toUpperCase() : '', label, size);
  },

  web_show_status__deps: ['$WebMachine'],
  web_show_status: function(text) {
    if (Module['onStatus']) Module['onStatus'](UTF8ToString(text));
  },
});
