// The page around the game: the choice of mode and worms (or ?arg=17 in the address, with
// &classic for the game alone), the game with its front end on the web machine in the
// picture's room, the keys, the front end's status line, the report when the game ends,
// the recording of the game as a key script to download, and a button to play again. Scripts on the page may watch the
// frames: window.tarvelixPage.frameHooks holds functions called with each frame the machine
// shows (see web_browser.js); a promise one returns holds the game until it settles.
// window.tarvelixPage.play(argument, classic) starts a game, as the Play button does;
// window.tarvelixPage.module is the last game's module, ended or not.
'use strict';

(function () {
  // Each worm's keys as the Nordic layout prints them.
  var kWormKeys = [
    {left: 'q', right: 'w'}, {left: 'z', right: 'x'}, {left: 'c', right: 'v'},
    {left: 'n', right: 'm'}, {left: 'k', right: 'l'}, {left: 'ä', right: "'"},
    {left: '1', right: '2'}, {left: '8', right: '9'},
  ];
  // Where the front end records the game, in the program's file system.
  var kRecording = '/recording.keys';
  var page = {frameHooks: [], module: null, argument: null, classic: false};
  window.tarvelixPage = page;

  var room = document.getElementById('room');
  var canvas = document.getElementById('picture');
  var choice = document.getElementById('choice');
  var fullscreen = document.getElementById('fullscreen');
  var status = document.getElementById('status');
  var ending = document.getElementById('ending');
  var report = document.getElementById('report');
  var again = document.getElementById('again');
  var download = document.getElementById('download');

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

  function onFrame(frame) {
    var holds = page.frameHooks.map(function (hook) {
      return hook(frame);
    }).filter(function (held) {
      return held && typeof held.then === 'function';
    });
    if (holds.length > 0) return Promise.all(holds);
    return undefined;
  }

  // The recording as a file to download, when the front end made one.
  function offerRecording(module) {
    if (download.href) URL.revokeObjectURL(download.href);
    download.removeAttribute('href');
    download.hidden = true;
    if (page.classic || !module.FS) return;
    var text;
    try {
      text = module.FS.readFile(kRecording);
    } catch (error) {
      return;
    }
    download.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    download.download = 'tarvelix-' + (page.argument || 'game') + '.keys';
    download.hidden = false;
  }

  function ended(module, lines, exitStatus) {
    fullscreen.hidden = true;
    room.hidden = true;
    report.textContent = lines.join('\n');
    offerRecording(module);
    ending.hidden = false;
    status.textContent = 'The game ended with status ' + exitStatus + '.';
    again.focus();
    if (page.onEnded) page.onEnded(lines, exitStatus);
  }

  function play(argument, classic) {
    page.argument = argument;
    page.classic = Boolean(classic);
    var lines = [];
    var args = argument === null ? [] : [argument];
    args.push.apply(args, page.classic ? ['--classic'] : ['--record', kRecording]);
    choice.hidden = true;
    ending.hidden = true;
    room.hidden = false;
    fullscreen.hidden = false;
    status.textContent = 'Loading...';
    if (document.activeElement) document.activeElement.blur();
    var module = {
      canvas: canvas,
      arguments: args,
      print: function (line) {
        lines.push(line);
      },
      printErr: function (line) {
        console.warn(line);
      },
      onFrame: onFrame,
      onExit: function (exitStatus) {
        ended(module, lines, exitStatus);
      },
      onStatus: function (text) {
        status.textContent = text;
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
    play(document.getElementById('mode').value + document.getElementById('worms').value,
         document.getElementById('classic').checked);
  });
  again.addEventListener('click', function () {
    play(page.argument, page.classic);
  });
  fullscreen.addEventListener('click', function () {
    if (page.module && page.module.toggleFullscreen) page.module.toggleFullscreen();
  });

  page.play = play;
  showKeys();
  var parameters = new URLSearchParams(window.location.search);
  // An empty ?arg= starts the game without an argument.
  if (parameters.has('arg') && !parameters.has('bench')) {
    play(parameters.get('arg') || null, parameters.has('classic'));
  }
})();
