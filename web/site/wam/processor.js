// The Web Audio Module's processor: the SDK's WamProcessor around one instrument. The SDK slices
// each quantum at its events' frames; every slice is rendered as one block of the instrument.
import { AudioSide, instantiateNow, kParameterCount, textAt } from '../quorvane-wasm.js';

// descriptor.json's identifier, under which the SDK keeps this module's scope in the worklet.
const kModuleId = 'org.quorvane.instrument';
// Positions to the GUI every this many quanta (about 86 times a second at 44.1 kHz).
const kReportEvery = 4;

const { WamProcessor, WamParameterInfo } = globalThis.webAudioModules.getModuleScope(kModuleId);

// The worklet's scope has no btoa or atob: the state's base64 is done here.
const kDigits = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';

function base64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 3) {
    const word = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    text += kDigits[word >> 18] + kDigits[(word >> 12) & 63];
    text += i + 1 < bytes.length ? kDigits[(word >> 6) & 63] : '=';
    text += i + 2 < bytes.length ? kDigits[word & 63] : '=';
  }
  return text;
}

// Null for anything but base64 text of at most `limit` bytes.
function fromBase64(text, limit) {
  if (typeof text !== 'string' || text.length % 4 !== 0 || text.length > ((limit + 2) / 3) * 4) return null;
  const padding = text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
  const bytes = new Uint8Array((text.length / 4) * 3 - padding);
  for (let i = 0, at = 0; i < text.length; i += 4) {
    let word = 0;
    for (let k = 0; k < 4; ++k) {
      const digit = text[i + k] === '=' && i + k >= text.length - padding ? 0 : kDigits.indexOf(text[i + k]);
      if (digit < 0) return null;
      word = (word << 6) | digit;
    }
    for (let k = 0; k < 3 && at < bytes.length; ++k) bytes[at++] = (word >> (16 - 8 * k)) & 255;
  }
  return bytes;
}

function bytesOf(state) {
  if (state instanceof Uint8Array) return state;
  if (state instanceof ArrayBuffer) return new Uint8Array(state);
  return fromBase64(state?.quorvaneState, 36);
}

class QuorvaneWamProcessor extends WamProcessor {
  constructor(options) {
    super(options);
    this.audio = new AudioSide(instantiateNow(options.processorOptions.module), sampleRate);
    const x = this.audio.x;
    // The ids: the symbols every format identifies the parameters by, in the table's order.
    this.ids = Array.from({ length: kParameterCount }, (_, i) => textAt(x, x.qv_parameter_symbol(i)));
    this.quanta = 0;
    this.report = new Float32Array(kParameterCount + 2);
  }

  _generateWamParameterInfo() {
    const x = this.audio.x;
    const info = {};
    this.ids.forEach((id, i) => {
      info[id] = new WamParameterInfo(id, {
        type: 'float',
        label: textAt(x, x.qv_parameter_full_name(i)),
        defaultValue: x.qv_parameter_default(i),
        minValue: x.qv_parameter_lower(i),
        maxValue: x.qv_parameter_upper(i),
      });
    });
    return info;
  }

  // Values go to the instrument as they come, each held to its range there (a not-a-number to
  // the lower limit); an id that is none of the seven changes nothing.
  _setParameterValue(update) {
    const index = this.ids.indexOf(update?.id);
    if (index < 0) return;
    const info = this._parameterInfo[update.id];
    let value = Number(update.value);
    if (update.normalized) value = info.denormalize(value);
    this.audio.setParameter(index, value);
    super._setParameterValue({ id: update.id, value: this.audio.parameter(index), normalized: false }, false);
  }

  _getParameterValues(normalized, parameterIds) {
    const values = {};
    const ids = parameterIds?.length ? parameterIds : this.ids;
    for (const id of ids) {
      const index = this.ids.indexOf(id);
      if (index < 0) continue;
      const value = this.audio.parameter(index);
      values[id] = { id, value: normalized ? this._parameterInfo[id].normalize(value) : value, normalized };
    }
    return values;
  }

  _getState() {
    return { quorvaneState: base64(this.audio.saveState()) };
  }

  // Anything but a whole state of this version is ignored.
  _setState(state) {
    const bytes = bytesOf(state);
    if (bytes) this.audio.loadState(bytes);
  }

  _onMidi(midi) {
    const bytes = midi?.bytes;
    if (!bytes || typeof bytes.length !== 'number') return;
    const size = Math.min(bytes.length, 3);
    let packed = 0;
    for (let i = 0; i < size; ++i) {
      const byte = bytes[i];
      if (!Number.isInteger(byte) || byte < 0 || byte > 255) return;
      packed |= byte << (8 * i);
    }
    if (size > 0) this.audio.midi(packed, size);
  }

  // Automation from a host: the same as a value set.
  _processEvent(event) {
    if (event?.type === 'wam-automation') this._setParameterValue(event.data);
    else if (event?.type === 'wam-midi') this._onMidi(event.data);
  }

  _onMessage(message) {
    if (message.data && 'quorvanePadHeld' in message.data) this.audio.setPadHeld(!!message.data.quorvanePadHeld);
    else super._onMessage(message);
  }

  // The SDK's parameter interpolation is not used: the instrument's own springs glide.
  _interpolateParameterValues() {}

  _process(start, end, inputs, outputs) {
    const frames = end - start;
    if (frames <= 0) return;
    this.audio.begin(frames);
    this.audio.end();
    if (outputs[0]) this.audio.copyOut(outputs[0], start, frames);
    if (end >= 128 && ++this.quanta % kReportEvery === 0) {
      for (let i = 0; i < kParameterCount; ++i) this.report[i] = this.audio.parameter(i);
      this.report[kParameterCount] = this.audio.loudness();
      this.report[kParameterCount + 1] = this.audio.pitch();
      this.port.postMessage({ quorvaneStatus: this.report });
    }
  }
}

registerProcessor(kModuleId, QuorvaneWamProcessor);
