// The PC speaker through Web Audio. A browser lets a page make sound only after a key or a
// tap, so the audio context is made at the first one (start()); until then, and while the
// sound is off, the run's worker is given nowhere to send its samples and sends none. The
// samples go from the worker straight to the audio thread (speaker_worklet.js) on a channel
// of their own, never through the page's thread.
'use strict';

class PageSpeaker {
  // rate: the machine's samples a second; on: whether sound is wanted at all.
  constructor(rate, on) {
    this.rate = rate;
    this.on = on;
    this.context = null;
    this.node = null;    // the worklet, once its module has loaded
    this.worker = null;  // the current run's
    // What the audio thread last counted (speaker_worklet.js), and the context's state.
    this.stats = null;
  }
  get state() { return this.context ? this.context.state : 'none'; }
  // At a key or a tap: the context made and resumed while the browser still counts it as the
  // person's doing.
  start() {
    if (!this.on || typeof AudioContext !== 'function') return;
    if (this.context) {
      if (this.context.state === 'suspended') this.context.resume().catch(() => {});
      return;
    }
    for (const options of [{sampleRate: this.rate}, {}]) {  // else resampled in the worklet
      try {
        this.context = new AudioContext({...options, latencyHint: 'interactive'});
        break;
      } catch (e) {
        // the next, or no sound at all
      }
    }
    if (!this.context) return;
    this.context.resume().catch(() => {});
    // A browser without audio worklets (or refusing them on an insecure origin) plays nothing;
    // the keys still go to the program.
    if (!this.context.audioWorklet) return;
    this.context.audioWorklet.addModule('speaker_worklet.js').then(() => {
      this.node = new AudioWorkletNode(this.context, 'vgakit-speaker',
                                       {numberOfInputs: 0, outputChannelCount: [1],
                                        processorOptions: {rate: this.rate}});
      this.node.port.onmessage = ({data}) => { this.stats = data; };
      this.node.connect(this.context.destination);
      this.connect();
    }).catch(() => { this.node = null; });
  }
  // The run whose samples are played from now on (null: none).
  attach(worker) {
    this.worker = worker;
    this.connect();
  }
  // Sound on or off; off, the worker stops sending and the context is suspended.
  set(on) {
    this.on = on;
    if (!on && this.context) this.context.suspend().catch(() => {});
    if (on && this.context) this.context.resume().catch(() => {});
    this.connect();
  }
  // A channel from the current worker to the audio thread, or none.
  connect() {
    if (!this.worker) return;
    if (!this.on || !this.node) {
      this.worker.postMessage({type: 'speaker', port: null});
      return;
    }
    const channel = new MessageChannel();
    this.node.port.postMessage({type: 'source', port: channel.port1}, [channel.port1]);
    this.worker.postMessage({type: 'speaker', port: channel.port2}, [channel.port2]);
  }
}
