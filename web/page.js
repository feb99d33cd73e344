// The page around the game: the choice of mode and worms (or ?arg=17 in the address), the
// game on the web machine in the picture's room, the keys, controllers steering worms, the
// report when the game ends and a button to play again. Scripts on the page may watch the
// frames: window.tarvelixPage.frameHooks holds functions called with each frame the machine
// shows (see web_browser.js); a promise one returns holds the game until it settles.
// window.tarvelixPage.play(argument) starts a game, as the Play button does.
'use strict';

(function () {
  // Each worm's keys as the Nordic layout prints them, and their KeyboardEvent.code places.
  var kWormKeys = [
    {left: 'q', right: 'w', leftCode: 'KeyQ', rightCode: 'KeyW'},
    {left: 'z', right: 'x', leftCode: 'KeyZ', rightCode: 'KeyX'},
    {left: 'c', right: 'v', leftCode: 'KeyC', rightCode: 'KeyV'},
    {left: 'n', right: 'm', leftCode: 'KeyN', rightCode: 'KeyM'},
    {left: 'k', right: 'l', leftCode: 'KeyK', rightCode: 'KeyL'},
    {left: 'ä', right: "'", leftCode: 'Quote', rightCode: 'Backslash'},
    {left: '1', right: '2', leftCode: 'Digit1', rightCode: 'Digit2'},
    {left: '8', right: '9', leftCode: 'Digit8', rightCode: 'Digit9'},
  ];
  // A held controller direction types its key at the press, then, after this many frames,
  // every kRepeatFrames frames: about the pace of a held key on a keyboard.
  var kRepeatDelayFrames = 18;
  var kRepeatFrames = 2;
  var kStickThreshold = 0.5;
  // Standard gamepad mapping: shoulder buttons and the d-pad's left and right.
  var kLeftButtons = [4, 14];
  var kRightButtons = [5, 15];

  var page = {frameHooks: [], module: null, argument: null};
  window.tarvelixPage = page;

  var room = document.getElementById('room');
  var canvas = document.getElementById('picture');
  var choice = document.getElementById('choice');
  var fullscreen = document.getElementById('fullscreen');
  var status = document.getElementById('status');
  var ending = document.getElementById('ending');
  var report = document.getElementById('report');
  var again = document.getElementById('again');

  // The key table, each worm's number in its colour: entries 1 to 8 of the game's palette.
  function showKeys() {
    var body = document.querySelector('#key-table tbody');
    var numbers = kWormKeys.map(function (keys, index) {
      var row = body.insertRow();
      var number = row.insertCell();
      number.textContent = String(index + 1);
      row.insertCell().textContent = keys.left;
      row.insertCell().textContent = keys.right;
      return number;
    });
    fetch('default.pal').then(function (response) {
      return response.ok ? response.arrayBuffer() : Promise.reject(response.status);
    }).then(function (bytes) {
      var palette = new Uint8Array(bytes);
      var widen = function (v) {
        return (v & 63) << 2 | (v & 63) >> 4;
      };
      numbers.forEach(function (cell, index) {
        var entry = 3 * (index + 1);
        if (entry + 2 >= palette.length) return;
        cell.style.color = 'rgb(' + widen(palette[entry]) + ',' + widen(palette[entry + 1]) + ',' +
            widen(palette[entry + 2]) + ')';
        cell.style.fontWeight = 'bold';
      });
    }).catch(function () {});
  }

  // Controllers, in the order the browser numbers them, steer worms 1, 2, ... with that
  // worm's keys, typed as the keyboard would type them.
  var controllers = {
    held: new Map(),  // "pad:side" -> frames held

    direction: function (pad, buttons, axisSign) {
      var pressed = buttons.some(function (b) {
        return pad.buttons[b] && pad.buttons[b].pressed;
      });
      var axis = pad.axes.length > 0 ? pad.axes[0] * axisSign : 0;
      return pressed || axis > kStickThreshold;
    },

    typeHeld: function (id, held, code) {
      if (!held) {
        this.held.delete(id);
        return;
      }
      var frames = (this.held.get(id) || 0) + 1;
      this.held.set(id, frames);
      var repeat = frames > kRepeatDelayFrames && (frames - kRepeatDelayFrames) % kRepeatFrames === 0;
      if (frames === 1 || repeat) page.module.typeKey(code);
    },

    poll: function () {
      if (!navigator.getGamepads || !page.module || !page.module.typeKey) return;
      var pads = Array.prototype.filter.call(navigator.getGamepads(), function (pad) {
        return pad && pad.connected;
      });
      var self = this;
      pads.slice(0, kWormKeys.length).forEach(function (pad, worm) {
        var keys = kWormKeys[worm];
        self.typeHeld(pad.index + ':left', self.direction(pad, kLeftButtons, -1), keys.leftCode);
        self.typeHeld(pad.index + ':right', self.direction(pad, kRightButtons, 1), keys.rightCode);
      });
    },
  };

  function onFrame(frame) {
    controllers.poll();
    var holds = page.frameHooks.map(function (hook) {
      return hook(frame);
    }).filter(function (held) {
      return held && typeof held.then === 'function';
    });
    if (holds.length > 0) return Promise.all(holds);
    return undefined;
  }

  function ended(lines, exitStatus) {
    fullscreen.hidden = true;
    room.hidden = true;
    report.textContent = lines.join('\n');
    ending.hidden = false;
    status.textContent = 'The game ended with status ' + exitStatus + '.';
    page.module = null;
    again.focus();
    if (page.onEnded) page.onEnded(lines, exitStatus);
  }

  function play(argument) {
    page.argument = argument;
    var lines = [];
    choice.hidden = true;
    ending.hidden = true;
    room.hidden = false;
    fullscreen.hidden = false;
    status.textContent = 'Loading...';
    if (document.activeElement) document.activeElement.blur();
    var module = {
      canvas: canvas,
      arguments: argument === null ? [] : [argument],
      print: function (line) {
        lines.push(line);
      },
      printErr: function (line) {
        console.warn(line);
      },
      onFrame: onFrame,
      onExit: function (exitStatus) {
        ended(lines, exitStatus);
      },
      onRuntimeInitialized: function () {
        status.textContent = '';
      },
    };
    page.module = module;
    createTarvelix(module).catch(function (error) {
      status.textContent = 'The game could not start: ' + error;
    });
  }

  choice.addEventListener('submit', function (event) {
    event.preventDefault();
    play(document.getElementById('mode').value + document.getElementById('worms').value);
  });
  again.addEventListener('click', function () {
    play(page.argument);
  });
  fullscreen.addEventListener('click', function () {
    if (page.module && page.module.toggleFullscreen) page.module.toggleFullscreen();
  });

  page.play = play;
  showKeys();
  var parameters = new URLSearchParams(window.location.search);
  // An empty ?arg= starts the game without an argument.
  if (parameters.has('arg') && !parameters.has('bench')) play(parameters.get('arg') || null);
})();
