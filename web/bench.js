// The page's benchmark, with ?bench in the address: 1024 x 768 with eight worms for 2,000
// frames, each frame's cost (the game's work, the conversion and the canvas's drawing) and
// the intervals between pictures, then Escape. Frames after one of the game's delays (the
// title and score screens) are left out: their intervals hold the delay. The results go
// to window.tarvelixPage.benchmark and the status line.
'use strict';

(function () {
  var kFrames = 2000;
  var page = window.tarvelixPage;
  if (!new URLSearchParams(window.location.search).has('bench')) return;

  function percentile(sorted, fraction) {
    return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
  }

  var costs = [];
  var gameCosts = [];
  var drawCosts = [];
  var intervals = [];
  var previous = null;
  var done = false;
  page.frameHooks.push(function (frame) {
    if (done) return;
    if (previous !== null && frame.sleptMs === 0) {
      costs.push(frame.gameMs + frame.drawMs);
      gameCosts.push(frame.gameMs);
      drawCosts.push(frame.drawMs);
      intervals.push(frame.shownAt - previous.shownAt);
    }
    previous = frame;
    if (intervals.length < kFrames) return;
    done = true;
    [costs, gameCosts, drawCosts].forEach(function (list) {
      list.sort(function (a, b) { return a - b; });
    });
    var sortedIntervals = intervals.slice().sort(function (a, b) { return a - b; });
    var total = intervals.reduce(function (sum, ms) { return sum + ms; }, 0);
    page.benchmark = {
      frames: intervals.length,
      medianCostMs: percentile(costs, 0.5),
      medianGameMs: percentile(gameCosts, 0.5),
      medianDrawMs: percentile(drawCosts, 0.5),
      framesPerSecond: 1000 * intervals.length / total,
      medianIntervalMs: percentile(sortedIntervals, 0.5),
      p99IntervalMs: percentile(sortedIntervals, 0.99),
      maxIntervalMs: sortedIntervals[sortedIntervals.length - 1],
    };
    document.getElementById('status').textContent = JSON.stringify(page.benchmark);
    page.module.typeKey('Escape');
  });
  page.play('38');
})();
