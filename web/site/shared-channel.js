// The page and its audio worklet share two small blocks of memory, so that neither side waits on
// the other and the audio thread allocates nothing:
//   EventRing: events from the page, four 32-bit words each (kind, a, b as float bits, spare),
//              one writer and one reader, with a write and a read count in front;
//   StatusBlock: what the editor shows, rewritten by the audio side after each quantum.

export const kEventMidi = 0;
export const kEventParameter = 1;
export const kEventPadHeld = 2;

const kRingSlots = 256;
const kWords = 4;

export class EventRing {
  static create() {
    return new SharedArrayBuffer(4 * (2 + kRingSlots * kWords));
  }

  constructor(buffer) {
    this.header = new Int32Array(buffer, 0, 2);
    this.words = new Int32Array(buffer, 8, kRingSlots * kWords);
    this.floats = new Float32Array(buffer, 8, kRingSlots * kWords);
  }

  // The page's side. False when the ring is full: the audio side has stopped reading.
  push(kind, a, b) {
    const written = Atomics.load(this.header, 0);
    const read = Atomics.load(this.header, 1);
    if (written - read >= kRingSlots) return false;
    const at = (written % kRingSlots) * kWords;
    this.words[at] = kind;
    this.words[at + 1] = a | 0;
    if (kind === kEventParameter) this.floats[at + 2] = b;
    else this.words[at + 2] = b | 0;
    Atomics.store(this.header, 0, written + 1);
    return true;
  }

  // The audio side: hands each waiting event to `target.apply(kind, a, b)`.
  drain(target) {
    const written = Atomics.load(this.header, 0);
    let read = Atomics.load(this.header, 1);
    while (read !== written) {
      const at = (read % kRingSlots) * kWords;
      const kind = this.words[at];
      const b = kind === kEventParameter ? this.floats[at + 2] : this.words[at + 2];
      target.apply(kind, this.words[at + 1], b);
      read += 1;
    }
    Atomics.store(this.header, 1, read);
  }
}

// Seven values, then the loudness and pitch positions; the count of quanta rendered after them.
export class StatusBlock {
  static create() {
    return new SharedArrayBuffer(4 * 10);
  }

  constructor(buffer) {
    this.values = new Float32Array(buffer, 0, 9);
    this.count = new Int32Array(buffer, 36, 1);
  }

  publish() {
    Atomics.add(this.count, 0, 1);
  }

  quanta() {
    return Atomics.load(this.count, 0);
  }
}
