// The PC speaker in the page's audio thread: the samples the run's worker sends (16-bit,
// mono, at the machine's rate) queued and played at the audio context's rate. The worker
// sends them at each turn it has, so they come in bursts: playing starts once a tenth of a
// second is queued and starts over that way after the queue ran dry; a queue grown past
// four tenths (the machine ahead of the audio clock: the virtual clock, a busy host) drops
// its oldest samples back to a tenth, so the sound never lags the screen by more than that.
'use strict';

class SpeakerQueue {
  // inRate: the machine's samples a second; outRate: the audio context's.
  constructor(inRate, outRate) {
    this.inRate = inRate;
    this.outRate = outRate;
    this.startAt = Math.round(inRate * 0.1);
    this.dropAt = Math.round(inRate * 0.4);
    this.chunks = [];  // Int16Arrays, oldest first
    this.index = 0;    // the first chunk's next sample
    // How far the next frame is past that sample, in 1/outRate of a sample: integers, so
    // that no rounding drifts.
    this.phase = 0;
    this.queued = 0;   // samples in the queue from there
    this.playing = false;
    // What the page's tests read: samples received and how many of them were not silent,
    // samples played, times the queue ran dry while playing, samples dropped.
    this.stats = {received: 0, nonSilent: 0, played: 0, underruns: 0, dropped: 0};
  }
  push(samples) {
    if (!samples.length) return;
    this.chunks.push(samples);
    this.queued += samples.length;
    this.stats.received += samples.length;
    for (let i = 0; i < samples.length; ++i) if (samples[i] !== 0) ++this.stats.nonSilent;
    if (this.queued > this.dropAt) {
      const count = this.queued - this.startAt;
      this.stats.dropped += count;
      this.advance(count);
    }
  }
  // Moves past the next `count` samples.
  advance(count) {
    this.queued -= count;
    this.index += count;
    while (this.chunks.length && this.index >= this.chunks[0].length)
      this.index -= this.chunks.shift().length;
  }
  // Fills `out` (floats from -1 to 1) with what is queued, each played frame the queued sample
  // it falls on; silence where there is none.
  pull(out) {
    if (!this.playing && this.queued >= this.startAt) this.playing = true;
    let i = 0;
    while (this.playing && i < out.length) {
      if (!this.chunks.length) {
        this.playing = false;
        ++this.stats.underruns;
        break;
      }
      out[i++] = this.chunks[0][this.index] / 32768;
      this.phase += this.inRate;
      const used = Math.min(Math.floor(this.phase / this.outRate), this.queued);
      this.phase %= this.outRate;
      this.stats.played += used;
      this.advance(used);
    }
    out.fill(0, i);
  }
  clear() {
    this.chunks = [];
    this.index = this.phase = this.queued = 0;
    this.playing = false;
  }
}

if (typeof registerProcessor === 'function') {
  // The samples come on a port the page hands over, straight from the run's worker; a new
  // port (a new run) starts an empty queue. The page is told the counts every half second.
  registerProcessor('vgakit-speaker', class extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.queue = new SpeakerQueue(options.processorOptions.rate, sampleRate);
      this.source = null;
      this.reported = 0;
      this.port.onmessage = ({data}) => {
        if (data.type !== 'source') return;
        if (this.source) this.source.close();
        this.source = data.port;
        this.queue.clear();
        if (this.source) this.source.onmessage = ({data: samples}) => this.queue.push(samples);
      };
    }
    process(inputs, outputs) {
      const channels = outputs[0];
      this.queue.pull(channels[0]);
      for (let c = 1; c < channels.length; ++c) channels[c].set(channels[0]);
      if (currentTime - this.reported >= 0.5) {
        this.reported = currentTime;
        this.port.postMessage(this.queue.stats);
      }
      return true;
    }
  });
}

if (typeof module === 'object') module.exports = {SpeakerQueue};
