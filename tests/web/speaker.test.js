// The page's speaker queue (host/web/site/speaker_worklet.js) under node: what the audio
// thread plays of the samples the run's worker sends in bursts, at another rate, with the
// queue running dry and running over; and the screen pixel under a point of the canvas's box
// (host/web/site/pointer.js).
'use strict';
const {test} = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const site = path.resolve(__dirname, '../../host/web/site');
const {SpeakerQueue} = require(path.join(site, 'speaker_worklet.js'));
const {screenPixel} = require(path.join(site, 'pointer.js'));

// Samples first, first + 1, ...
const ramp = (first, count) => Int16Array.from({length: count}, (_, i) => first + i);
const pulled = (queue, count) => {
  const out = new Float32Array(count);
  queue.pull(out);
  return Array.from(out, (v) => Math.round(v * 32768));
};

test('nothing plays until a tenth of a second is queued; then the samples in order, across ' +
     'the bursts they came in; dry, it is silent and waits for a tenth again', () => {
  const q = new SpeakerQueue(1000, 1000);  // a tenth: 100 samples
  q.push(ramp(1, 60));
  assert.deepEqual(pulled(q, 5), [0, 0, 0, 0, 0]);
  q.push(ramp(61, 39));
  assert.deepEqual(pulled(q, 5), [0, 0, 0, 0, 0], '99 queued');
  q.push(ramp(100, 3));
  assert.deepEqual(pulled(q, 4), [1, 2, 3, 4]);
  assert.deepEqual(pulled(q, 60).slice(54), [59, 60, 61, 62, 63, 64], 'the second burst follows');
  // 38 left: they play, then silence for the rest of the pull, once counted as running dry.
  const tail = pulled(q, 40);
  assert.deepEqual(tail.slice(0, 38), Array.from(ramp(65, 38)));
  assert.deepEqual(tail.slice(38), [0, 0]);
  assert.equal(q.stats.underruns, 1);
  q.push(ramp(500, 50));
  assert.deepEqual(pulled(q, 3), [0, 0, 0], 'waits for a tenth again');
  assert.deepEqual(q.stats, {received: 152, nonSilent: 152, played: 102, underruns: 1, dropped: 0});
});

test('a queue past four tenths drops its oldest samples down to one tenth', () => {
  const q = new SpeakerQueue(1000, 1000);
  q.push(ramp(1, 250));
  q.push(ramp(251, 150));
  assert.equal(q.stats.dropped, 0, '400 is not past four tenths');
  q.push(ramp(401, 1));
  assert.equal(q.stats.dropped, 301);
  assert.deepEqual(pulled(q, 3), [302, 303, 304]);
  // Dropped part way into a burst already being played.
  q.push(ramp(1000, 400));
  assert.equal(q.stats.dropped, 301 + 397);
  assert.deepEqual(pulled(q, 2), [1300, 1301]);
});

test('played at another rate, each frame plays the sample it falls on, across chunk ends', () => {
  for (const [inRate, outRate, chunk] of [[44100, 48000, 700], [48000, 44100, 3], [2000, 1000, 1],
                                          [1000, 3000, 5]]) {
    const q = new SpeakerQueue(inRate, outRate);
    const count = Math.ceil(inRate * 0.2);
    for (let first = 1; first <= count; first += chunk)
      q.push(ramp(first, Math.min(chunk, count - first + 1)));
    const frames = Math.floor(count * outRate / inRate) - 1;
    const got = pulled(q, frames);
    const want = Array.from({length: frames}, (_, i) => 1 + Math.floor(i * inRate / outRate));
    assert.deepEqual(got, want, `${inRate} to ${outRate} Hz`);
  }
});

test('silent samples are counted as received, not as sound; a cleared queue starts over', () => {
  const q = new SpeakerQueue(1000, 1000);
  q.push(new Int16Array(100));
  q.push(Int16Array.from([8192, -8192, 0]));
  assert.equal(q.stats.received, 103);
  assert.equal(q.stats.nonSilent, 2);
  q.clear();
  assert.deepEqual(pulled(q, 2), [0, 0]);
  assert.equal(q.stats.underruns, 0);
});

test('the screen pixel under a point: the box scaled to the canvas, kept within it', () => {
  const canvas = (width, height, box) => ({width, height, getBoundingClientRect: () => box});
  const box = {left: 100, top: 50, width: 960, height: 720};  // 320 x 200 shown 4:3
  for (const [x, y, want] of [
    [100, 50, {x: 0, y: 0}], [102.9, 53.5, {x: 0, y: 0}], [103, 53.6, {x: 1, y: 1}],
    [1059.9, 769.9, {x: 319, y: 199}], [1060, 770, {x: 319, y: 199}],
    [580, 410, {x: 160, y: 100}], [0, 0, {x: 0, y: 0}], [5000, 5000, {x: 319, y: 199}],
  ]) assert.deepEqual(screenPixel(canvas(320, 200, box), x, y), want, `${x}, ${y}`);
  // Text mode's canvas, 640 x 400, in the same box.
  assert.deepEqual(screenPixel(canvas(640, 400, box), 580, 410), {x: 320, y: 200});
});
