// The page around the game. Its address is a link that carries every choice:
//   ?mode=M&worms=W   the game's argument (display mode 0 to 3, worms 2 to 8), or ?arg=MW as
//                     the program takes it
//   &bots=3,4         the worms the program steers (--bots)
//   &first-to=N       the match's length (--first-to)
//   &names=Ann,Bo     the worms' names, in worm order (--names)
//   &classic          the game alone (--classic: none of the above but the argument)
//   &sharp            the picture at whole multiples only (sharp, maybe smaller)
// Without a game argument the program starts without one, which opens its lobby. A link with
// a mistake is explained on the page and starts nothing. The bar above the picture shows the
// choices, plays them, opens the lobby and copies their link; the picture's room, the key
// table labelled by the player's keyboard layout, on a touch screen buttons for up to four
// worms, the front end's status line, and when the game ends its report, the recording as a
// key script to download, and buttons to play again or go to the lobby.
// Scripts on the page may watch the frames: window.tarvelixPage.frameHooks holds functions
// called with each frame the current game's machine shows (see web_browser.js); a promise
// one returns holds the game until it settles. window.tarvelixPage.play(argument, classic,
// options) starts a game, as the Play button does (ending one that runs first);
// window.tarvelixPage.module is the last game's module, ended or not.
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
  var kMaxTouchWorms = 4;
  var kMaxFirstTo = 9999;
  var kMaxNameLength = 12;
  var kLinkKeys = ['mode', 'worms', 'arg', 'bots', 'first-to', 'names', 'classic', 'sharp', 'bench'];
  // Where the front end records the game, in the program's file system.
  var kRecording = '/recording.keys';
  // How long an ended game may take to end before the next one starts anyway.
  var kEndWaitMs = 3000;
  var page = {frameHooks: [], module: null, argument: null, classic: false, options: {}};
  window.tarvelixPage = page;

  var room = document.getElementById('room');
  var canvas = document.getElementById('picture');
  var choice = document.getElementById('choice');
  var fullscreen = document.getElementById('fullscreen');
  var status = document.getElementById('status');
  var problem = document.getElementById('problem');
  var notes = document.getElementById('notes');
  var ending = document.getElementById('ending');
  var report = document.getElementById('report');
  var again = document.getElementById('again');
  var toLobby = document.getElementById('to-lobby');
  var download = document.getElementById('download');
  var linkField = document.getElementById('link');
  var touch = document.getElementById('touch');
  var palette = null;

  function field(id) {
    return document.getElementById(id);
  }

  // The link's choices read: {argument (null: none), classic, sharp, options: {bots,
  // firstTo, names}, problems: [text]}. Each problem says what is wrong and what is taken.
  function readLink(search) {
    var parameters = new URLSearchParams(search);
    var link = {argument: null, classic: parameters.has('classic'), sharp: parameters.has('sharp'),
                options: {}, problems: [], worms: null};
    parameters.forEach(function (value, key) {
      if (kLinkKeys.indexOf(key) < 0) {
        link.problems.push('"' + key + '" is not a choice of the link (it takes ' +
                           kLinkKeys.filter(function (k) { return k !== 'bench'; }).join(', ') + ').');
      }
    });
    var has = function (key) { return parameters.has(key); };
    if (has('arg') && (has('mode') || has('worms'))) {
      link.problems.push('The link gives both "arg" and "mode" or "worms": give one or the other.');
    }
    if (has('arg')) {
      // An empty ?arg= starts the game without an argument.
      link.argument = parameters.get('arg') || null;
      if (link.argument !== null && /^[0-3][2-8]$/.test(link.argument)) {
        link.worms = Number(link.argument[1]);
      }
    } else if (has('mode') || has('worms')) {
      var mode = has('mode') ? parameters.get('mode') : '0';
      var worms = has('worms') ? parameters.get('worms') : '2';
      if (!/^[0-3]$/.test(mode)) {
        link.problems.push('mode=' + mode + ' is not a display mode: 0 (640 x 400), 1 (640 x 480), ' +
                           '2 (800 x 600) or 3 (1024 x 768).');
      }
      if (!/^[2-8]$/.test(worms)) {
        link.problems.push('worms=' + worms + ' is not a number of worms from 2 to 8.');
      }
      link.argument = mode + worms;
      link.worms = Number(worms);
    }
    if (has('first-to')) {
      var firstTo = parameters.get('first-to');
      if (!/^[0-9]+$/.test(firstTo) || Number(firstTo) < 1 || Number(firstTo) > kMaxFirstTo) {
        link.problems.push('first-to=' + firstTo + ' is not a number of points from 1 to ' +
                           kMaxFirstTo + '.');
      } else {
        link.options.firstTo = String(Number(firstTo));
      }
    }
    if (has('bots')) {
      var bots = parameters.get('bots');
      var list = bots.split(',');
      var most = link.worms || 8;
      var seen = {};
      var wrong = list.filter(function (item) {
        var wrongOne = !/^[1-8]$/.test(item) || Number(item) > most || seen[item];
        seen[item] = true;
        return wrongOne;
      });
      if (bots === '' || wrong.length > 0) {
        link.problems.push('bots=' + bots + ' is not a list of different worm numbers from 1 to ' +
                           most + ', such as bots=2,3.');
      } else {
        link.options.bots = bots;
      }
    }
    if (has('names')) {
      var names = parameters.get('names');
      var each = names.split(',');
      var bad = each.filter(function (name) {
        return name.trim() === '' || name.length > kMaxNameLength;
      });
      if (bad.length > 0 || (link.worms && each.length > link.worms)) {
        link.problems.push('names=' + names + ' is not a list of up to ' + (link.worms || 8) +
                           ' names, each of 1 to ' + kMaxNameLength + ' characters, such as names=Ann,Bo.');
      } else {
        link.options.names = names;
      }
    }
    if (link.classic && Object.keys(link.options).length > 0) {
      link.problems.push('classic is the game alone: it takes no bots, first-to or names.');
    }
    return link;
  }

  // The link of choices: the page's address with them.
  function linkOf(argument, classic, options, sharp) {
    var parameters = new URLSearchParams();
    if (argument !== null && /^[0-3][2-8]$/.test(argument)) {
      parameters.set('mode', argument[0]);
      parameters.set('worms', argument[1]);
    } else if (argument !== null) {
      parameters.set('arg', argument);
    }
    if (options.bots) parameters.set('bots', options.bots);
    if (options.firstTo) parameters.set('first-to', options.firstTo);
    if (options.names) parameters.set('names', options.names);
    // Commas need no escaping in a query, and the link reads better with them.
    var text = parameters.toString().replace(/%2C/g, ',');
    if (classic) text += (text ? '&' : '') + 'classic';
    if (sharp) text += (text ? '&' : '') + 'sharp';
    return window.location.origin + window.location.pathname + (text ? '?' + text : '');
  }

  // What the program is asked: its argument and the front end's options.
  function programArguments(argument, classic, options) {
    var args = argument === null ? [] : [argument];
    if (classic) return args.concat(['--classic']);
    args.push('--record', kRecording);
    if (options.firstTo) args.push('--first-to', options.firstTo);
    if (options.names) args.push('--names', options.names);
    if (options.bots) args.push('--bots', options.bots);
    return args;
  }

  // The choices in the bar.
  function formChoices() {
    var options = {};
    var bots = field('bots').value.replace(/\s+/g, '');
    var firstTo = field('first-to').value.trim();
    var names = field('names').value.split(',').map(function (n) { return n.trim(); })
        .filter(function (n) { return n; }).join(',');
    if (bots) options.bots = bots;
    if (firstTo) options.firstTo = firstTo;
    if (names) options.names = names;
    return {argument: field('mode').value + field('worms').value, classic: field('classic').checked,
            sharp: field('sharp').checked, options: options};
  }

  function showChoices(link) {
    if (link.argument !== null && /^[0-3][2-8]$/.test(link.argument)) {
      field('mode').value = link.argument[0];
      field('worms').value = link.argument[1];
    }
    field('classic').checked = link.classic;
    field('sharp').checked = link.sharp;
    field('bots').value = link.options.bots || '';
    field('first-to').value = link.options.firstTo || '';
    field('names').value = link.options.names || '';
    updateLink();
  }

  // The bar's link, checked as a link the page is opened with would be.
  function updateLink() {
    var chosen = formChoices();
    var url = linkOf(chosen.argument, chosen.classic, chosen.options, chosen.sharp);
    linkField.value = url;
    return readLink(new URL(url).search);
  }

  function explain(problems) {
    problem.textContent = '';
    problems.forEach(function (text) {
      var line = document.createElement('li');
      line.textContent = text;
      problem.appendChild(line);
    });
    problem.hidden = problems.length === 0;
  }

  // The key table, each worm's number in its colour (entries 1 to 8 of the game's palette)
  // and its keys as the player's keyboard layout prints them, where the browser tells it.
  function showKeys() {
    var body = document.querySelector('#key-table tbody');
    var cells = kWormKeys.map(function (keys, index) {
      var row = body.insertRow();
      var number = row.insertCell();
      number.textContent = String(index + 1);
      var left = row.insertCell();
      var right = row.insertCell();
      left.textContent = keys.left;
      right.textContent = keys.right;
      return {number: number, left: left, right: right};
    });
    fetch('default.pal').then(function (response) {
      return response.ok ? response.arrayBuffer() : Promise.reject(response.status);
    }).then(function (bytes) {
      palette = new Uint8Array(bytes);
      cells.forEach(function (cell, index) {
        var colour = wormColour(index);
        if (!colour) return;
        cell.number.style.color = colour;
        cell.number.style.fontWeight = 'bold';
      });
      showTouchButtons();
    }).catch(function () {});
    var keyboard = navigator.keyboard;
    if (!keyboard || !keyboard.getLayoutMap) return;
    keyboard.getLayoutMap().then(function (map) {
      var labelled = false;
      cells.forEach(function (cell, index) {
        var keys = kWormKeys[index];
        var left = map.get(keys.leftCode);
        var right = map.get(keys.rightCode);
        if (left) cell.left.textContent = left.toUpperCase();
        if (right) cell.right.textContent = right.toUpperCase();
        labelled = labelled || Boolean(left || right);
      });
      if (labelled) document.getElementById('key-note').textContent =
          'The keys as your keyboard labels them; the game reads them by their place.';
    }).catch(function () {});
  }

  // Worm n's colour from the game's palette, as CSS, or null before it is read.
  function wormColour(index) {
    var entry = 3 * (index + 1);
    if (!palette || entry + 2 >= palette.length) return null;
    var widen = function (v) {
      return (v & 63) << 2 | (v & 63) >> 4;
    };
    return 'rgb(' + widen(palette[entry]) + ',' + widen(palette[entry + 1]) + ',' +
        widen(palette[entry + 2]) + ')';
  }

  // On a touch screen: a left and a right button for each of the first four worms (the
  // lobby's or the game's), held as the keys are; more worms need a keyboard.
  function isTouchScreen() {
    return navigator.maxTouchPoints > 0 || 'ontouchstart' in window;
  }

  function showTouchButtons() {
    if (!isTouchScreen()) return;
    document.body.classList.add('touch');
    var worms = page.argument !== null && /^[0-3][2-8]$/.test(page.argument) ?
        Number(page.argument[1]) : kMaxTouchWorms;
    var pads = document.getElementById('touch-pads');
    pads.textContent = '';
    for (var n = 0; n < Math.min(worms, kMaxTouchWorms); ++n) {
      var pad = document.createElement('div');
      pad.className = 'pad';
      pad.style.borderColor = wormColour(n) || '#888';
      pad.appendChild(touchButton(n, 'left', '\u25c0'));
      pad.appendChild(touchButton(n, 'right', '\u25b6'));
      pads.appendChild(pad);
    }
    document.getElementById('touch-note').hidden = worms <= kMaxTouchWorms;
    touch.hidden = false;
  }

  function touchButton(worm, side, sign) {
    var button = document.createElement('button');
    button.type = 'button';
    button.className = 'touch-' + side;
    button.dataset.worm = String(worm + 1);
    button.textContent = sign;
    button.setAttribute('aria-label', 'worm ' + (worm + 1) + ' ' + side);
    button.style.color = wormColour(worm) || '#ddd';
    var code = kWormKeys[worm][side + 'Code'];
    var held = false;
    var press = function (event) {
      event.preventDefault();
      if (held || !page.module || !page.module.pressKey) return;
      held = true;
      page.module.pressKey(code);
    };
    var letGo = function () {
      if (!held) return;
      held = false;
      if (page.module && page.module.releaseKey) page.module.releaseKey(code);
    };
    button.addEventListener('pointerdown', press);
    button.addEventListener('pointerup', letGo);
    button.addEventListener('pointercancel', letGo);
    button.addEventListener('pointerleave', letGo);
    return button;
  }

  function onFrame(module, frame) {
    if (page.module !== module) return undefined;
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

  // What the program says on standard error (its warning for an argument it reads otherwise
  // than typed, an option it refuses) is shown on the page.
  function note(line) {
    console.warn(line);
    var item = document.createElement('li');
    item.textContent = line;
    notes.appendChild(item);
    notes.hidden = false;
  }

  function start(argument, classic, options) {
    page.argument = argument;
    page.classic = Boolean(classic);
    page.options = options || {};
    var lines = [];
    ending.hidden = true;
    room.hidden = false;
    fullscreen.hidden = false;
    notes.textContent = '';
    notes.hidden = true;
    status.textContent = 'Loading...';
    if (document.activeElement) document.activeElement.blur();
    var module = {
      canvas: canvas,
      arguments: programArguments(argument, page.classic, page.options),
      sharpPixels: field('sharp').checked,
      print: function (line) {
        lines.push(line);
      },
      printErr: function (line) {
        if (page.module === module) note(line);
      },
      onFrame: function (frame) {
        return onFrame(module, frame);
      },
      onExit: function (exitStatus) {
        module.exited = true;
        if (module.whenEnded) return module.whenEnded();
        if (page.module === module) ended(module, lines, exitStatus);
      },
      onStatus: function (text) {
        if (page.module === module) status.textContent = text;
      },
      onRuntimeInitialized: function () {
        if (page.module === module) status.textContent = '';
      },
    };
    page.module = module;
    showTouchButtons();
    createTarvelix(module).catch(function (error) {
      if (page.module === module) status.textContent = 'The game could not start: ' + error;
    });
  }

  // A game running is ended first (its frames no longer reach the hooks meanwhile); the next
  // starts when it has, or after a few seconds whatever it does.
  function play(argument, classic, options) {
    var running = page.module;
    if (!running || running.exited) return start(argument, classic, options);
    var begun = false;
    var next = function () {
      if (begun) return;
      begun = true;
      start(argument, classic, options);
    };
    page.module = {pending: true};
    running.whenEnded = next;
    if (running.requestEnd) {
      running.requestEnd();
    } else {
      // Still loading: ended as soon as it runs.
      running.onRuntimeInitialized = function () {
        setTimeout(function () {
          if (running.requestEnd) running.requestEnd();
        }, 0);
      };
    }
    setTimeout(next, kEndWaitMs);
  }

  choice.addEventListener('submit', function (event) {
    event.preventDefault();
    var checked = updateLink();
    explain(checked.problems);
    if (checked.problems.length > 0) return;
    var chosen = formChoices();
    play(chosen.argument, chosen.classic, chosen.options);
  });
  choice.addEventListener('input', function () {
    explain(updateLink().problems);
  });
  field('lobby').addEventListener('click', function () {
    explain([]);
    play(null, false, {});
  });
  field('copy-link').addEventListener('click', function () {
    var url = linkField.value;
    var done = function () {
      status.textContent = 'Link copied.';
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(url).then(done, function () {
        linkField.select();
        if (document.execCommand('copy')) done();
      });
    } else {
      linkField.select();
      if (document.execCommand('copy')) done();
    }
  });
  again.addEventListener('click', function () {
    play(page.argument, page.classic, page.options);
  });
  toLobby.addEventListener('click', function () {
    play(null, false, {});
  });
  fullscreen.addEventListener('click', function () {
    if (page.module && page.module.toggleFullscreen) page.module.toggleFullscreen();
  });

  // The bar's height, for the room that fills the window below it.
  var bar = document.querySelector('header');
  new ResizeObserver(function () {
    document.documentElement.style.setProperty('--bar', bar.offsetHeight + 'px');
  }).observe(bar);

  page.play = play;
  page.readLink = readLink;
  showKeys();
  var link = readLink(window.location.search);
  showChoices(link);
  explain(link.problems);
  if (new URLSearchParams(window.location.search).has('bench')) return;
  if (link.problems.length > 0) {
    status.textContent = 'The link has a mistake: nothing started.';
    return;
  }
  play(link.argument, link.classic, link.options);
})();
