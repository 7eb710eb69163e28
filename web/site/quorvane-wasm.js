// The instrument's WebAssembly module from script: instantiation, and the audio side of one
// instrument as the worklet processors drive it. Runs in a page, in an AudioWorkletGlobalScope and
// under Node alike, so it uses nothing but WebAssembly and typed arrays.

// The module asks for nothing but a way to stop, which it never takes: a failed call would end
// in it. Anything else a later build asks for gets a harmless stand-in.
function importsFor(module) {
  const imports = {
    wasi_snapshot_preview1: {
      proc_exit(code) {
        throw new Error(`the instrument's module stopped (${code})`);
      },
    },
  };
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    imports[from] ??= {};
    imports[from][name] ??= () => 0;
  }
  return imports;
}

function ready(instance) {
  instance.exports._initialize?.();
  return instance.exports;
}

// Where compiling synchronously is allowed (a worklet, Node).
export function instantiateNow(module) {
  return ready(new WebAssembly.Instance(module, importsFor(module)));
}

export async function instantiate(module) {
  return ready(await WebAssembly.instantiate(module, importsFor(module)));
}

export const kParameterCount = 7;

// A zero-terminated text the module answers with (ASCII, as all of its texts are).
export function textAt(exports, pointer) {
  const bytes = new Uint8Array(exports.memory.buffer, pointer);
  let text = '';
  for (let i = 0; bytes[i] !== 0 && i < 256; ++i) text += String.fromCharCode(bytes[i]);
  return text;
}
export const kQuantum = 128;

// Packs up to three MIDI bytes, first byte lowest, as qv_audio_midi takes them. Anything but
// numbers 0 to 255 gives -1.
export function packMidi(bytes, count) {
  let packed = 0;
  for (let i = 0; i < count; ++i) {
    const byte = bytes[i];
    if (!Number.isInteger(byte) || byte < 0 || byte > 255) return -1;
    packed |= byte << (8 * i);
  }
  return packed;
}

// One instrument in its own instance of the module. Every view of the module's memory is taken
// here, once: the memory never grows, so the audio thread allocates nothing afterwards.
export class AudioSide {
  constructor(exports, sampleRate) {
    this.x = exports;
    this.handle = exports.qv_audio_create(sampleRate);
    if (!this.handle) throw new Error('no memory for the instrument');
    const buffer = exports.memory.buffer;
    this.left = new Float32Array(buffer, exports.qv_audio_left(this.handle), kQuantum);
    this.right = new Float32Array(buffer, exports.qv_audio_right(this.handle), kQuantum);
    this.state = new Uint8Array(buffer, exports.qv_audio_state_buffer(this.handle), exports.qv_state_size());
  }

  begin(frames) {
    this.x.qv_audio_begin(this.handle, frames);
  }
  until(frame) {
    this.x.qv_audio_render_until(this.handle, frame);
  }
  end() {
    this.x.qv_audio_end(this.handle);
  }
  midi(packed, size) {
    if (packed >= 0) this.x.qv_audio_midi(this.handle, packed, size);
  }
  setParameter(index, value) {
    this.x.qv_audio_set_parameter(this.handle, index | 0, +value);
  }
  parameter(index) {
    return this.x.qv_audio_parameter(this.handle, index | 0);
  }
  setPadHeld(held) {
    this.x.qv_audio_set_pad_held(this.handle, held ? 1 : 0);
  }
  loudness() {
    return this.x.qv_audio_loudness(this.handle);
  }
  pitch() {
    return this.x.qv_audio_pitch(this.handle);
  }

  // Copies `frames` rendered samples into the output channels from `offset` on; an output with
  // one channel gets the left, with none nothing.
  copyOut(channels, offset, frames) {
    const left = channels[0];
    const right = channels[1];
    if (left) for (let i = 0; i < frames; ++i) left[offset + i] = this.left[i];
    if (right) for (let i = 0; i < frames; ++i) right[offset + i] = this.right[i];
  }

  // The versioned state every format stores, a new copy of its 36 bytes.
  saveState() {
    this.x.qv_audio_save_state(this.handle);
    return this.state.slice();
  }
  // False, with nothing changed, for anything but a whole state of this version.
  loadState(bytes) {
    if (!(bytes instanceof Uint8Array) || bytes.length !== this.state.length) return false;
    this.state.set(bytes);
    return this.x.qv_audio_load_state(this.handle, bytes.length) === 1;
  }
}
