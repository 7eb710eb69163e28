// The instrument in the page's audio worklet: one render per 128-frame quantum at the context's
// rate. Events come three ways, each acting at its frame within the quantum:
//   - a ring in shared memory from the page (notes, values, the pad's hold), read without
//     allocating, where the page is cross-origin isolated;
//   - messages on the port otherwise;
//   - a schedule given at construction, frames counted from the context's start (offline renders).
// What the editor shows (the seven values and the two positions) goes back through shared memory.
import { AudioSide, instantiateNow, kParameterCount, kQuantum } from './quorvane-wasm.js';
import { EventRing, StatusBlock, kEventMidi, kEventParameter, kEventPadHeld } from './shared-channel.js';

class QuorvaneProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { module, ring, status, schedule } = options.processorOptions ?? {};
    this.audio = new AudioSide(instantiateNow(module), sampleRate);
    this.ring = ring ? new EventRing(ring) : null;
    this.status = status ? new StatusBlock(status) : null;
    // Quadruples: frame, kind, a, b (see apply).
    this.schedule = schedule instanceof Float64Array ? schedule : new Float64Array(0);
    this.next = 0;
    this.frame = 0;
    this.port.onmessage = ({ data }) => {
      if (data && typeof data.kind === 'number') this.apply(data.kind, data.a, data.b);
    };
  }

  apply(kind, a, b) {
    if (kind === kEventMidi) this.audio.midi(a, b);
    else if (kind === kEventParameter) this.audio.setParameter(a, b);
    else if (kind === kEventPadHeld) this.audio.setPadHeld(a !== 0);
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const frames = output && output[0] ? Math.min(output[0].length, kQuantum) : kQuantum;
    const end = this.frame + frames;
    this.audio.begin(frames);
    // What the page sent acts at the quantum's start, the schedule at its own frames.
    if (this.ring) this.ring.drain(this);
    const schedule = this.schedule;
    while (this.next < schedule.length && schedule[this.next] < end) {
      const at = schedule[this.next] - this.frame;
      this.audio.until(at > 0 ? at : 0);
      this.apply(schedule[this.next + 1], schedule[this.next + 2], schedule[this.next + 3]);
      this.next += 4;
    }
    this.audio.end();
    if (output) this.audio.copyOut(output, 0, frames);
    this.frame = end;
    if (this.status) {
      for (let i = 0; i < kParameterCount; ++i) this.status.values[i] = this.audio.parameter(i);
      this.status.values[kParameterCount] = this.audio.loudness();
      this.status.values[kParameterCount + 1] = this.audio.pitch();
      this.status.publish();
    }
    return true;
  }
}

registerProcessor('quorvane', QuorvaneProcessor);
