// The try page: the editor on its canvas, notes from the on-screen keys, the computer keyboard and
// Web MIDI, and the instrument in an audio worklet, started on the first gesture as browsers
// require.
import { EditorView } from './editor-view.js';
import { kParameterCount, instantiate, packMidi, textAt } from './quorvane-wasm.js';
import { EventRing, StatusBlock, kEventMidi, kEventPadHeld, kEventParameter } from './shared-channel.js';

const message = document.getElementById('message');
const statusLine = document.getElementById('status');

// What this browser lacks of what the page needs, or an empty list.
function missingFeatures() {
  const missing = [];
  if (typeof WebAssembly !== 'object') missing.push('WebAssembly');
  if (typeof AudioContext !== 'function' && typeof webkitAudioContext !== 'function') missing.push('Web Audio');
  else if (typeof AudioWorkletNode !== 'function') missing.push("Web Audio's AudioWorklet");
  return missing;
}

function fail(text) {
  message.textContent = text;
  statusLine.textContent = '';
}

const state = {
  view: null,
  module: null,
  context: null,
  node: null,
  ring: null,
  status: null,
  pending: [],  // events sent before the audio started
  starting: null,
};

// Events to the audio side: through the shared ring where the page is cross-origin isolated,
// else as messages.
function sendEvent(kind, a, b) {
  if (!state.node) {
    // The note or gesture that starts the audio plays as soon as it runs.
    state.pending.push([kind, a, b]);
    return;
  }
  if (state.ring) state.ring.push(kind, a, b);
  else state.node.port.postMessage({ kind, a, b });
}

function noteOn(note, velocity = 100) {
  startAudio();
  sendEvent(kEventMidi, packMidi([0x90, note, velocity], 3), 3);
}
function noteOff(note) {
  sendEvent(kEventMidi, packMidi([0x80, note, 0], 3), 3);
}

async function startAudio() {
  if (state.starting) return state.starting;
  state.starting = (async () => {
    const Context = globalThis.AudioContext ?? globalThis.webkitAudioContext;
    const context = new Context({ latencyHint: 'interactive' });
    await context.audioWorklet.addModule('processor.js');
    const isolated = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
    const ring = isolated ? EventRing.create() : null;
    const status = isolated ? StatusBlock.create() : null;
    const node = new AudioWorkletNode(context, 'quorvane', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { module: state.module, ring, status },
    });
    node.connect(context.destination);
    state.context = context;
    state.ring = ring ? new EventRing(ring) : null;
    state.status = status ? new StatusBlock(status) : null;
    state.node = node;
    // The knobs and targets as the editor holds them, then whatever came before the start.
    for (let i = 0; i < kParameterCount; ++i) sendEvent(kEventParameter, i, state.view.value(i));
    for (const [kind, a, b] of state.pending.splice(0)) sendEvent(kind, a, b);
    if (context.state !== 'running') await context.resume();
    statusLine.textContent = `Playing at ${context.sampleRate} Hz` + (isolated ? '.' : ' (without shared memory: the editor shows the knobs, not the glide).');
    document.documentElement.dataset.audio = 'running';
  })().catch((error) => {
    fail(`The sound could not start: ${error.message}`);
    state.starting = null;
  });
  return state.starting;
}

function buildValues(exports) {
  const table = document.getElementById('values');
  const cells = [];
  for (let i = 0; i < kParameterCount; ++i) {
    const row = table.insertRow();
    row.insertCell().textContent = textAt(exports, exports.qv_parameter_full_name(i));
    cells.push(row.insertCell());
  }
  return cells;
}

// The factory presets: each sets the five knobs, on the editor and in the instrument, and leaves
// the two targets to the player.
function buildPresets(exports) {
  const count = exports.qv_preset_count();
  if (count <= 0) return;
  const label = document.createElement('label');
  label.textContent = 'Preset ';
  const select = document.createElement('select');
  select.id = 'preset';
  select.append(new Option('(choose one)', ''));
  for (let p = 0; p < count; ++p) select.append(new Option(textAt(exports, exports.qv_preset_name(p)), String(p)));
  select.addEventListener('change', () => {
    if (select.value === '') return;
    startAudio();
    const preset = Number(select.value);
    for (let i = 0; i < kParameterCount; ++i) {
      const value = exports.qv_preset_value(preset, i);
      if (Number.isNaN(value)) continue;
      state.view.set(i, value);
      sendEvent(kEventParameter, i, value);
    }
  });
  label.append(select);
  document.getElementById('presets').append(label);
}

function buildKeys() {
  const keys = document.getElementById('keys');
  const letters = 'awsedftgyhujk';
  const black = new Set([1, 3, 6, 8, 10]);
  const buttons = new Map();
  let white = 0;
  for (let offset = 0; offset <= 12; ++offset) {
    const note = 60 + offset;
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.note = String(note);
    button.textContent = letters[offset].toUpperCase();
    button.setAttribute('aria-label', `note ${note}`);
    if (black.has(offset % 12)) {
      button.className = 'black';
      button.style.left = `${white * 34 - 11}px`;
    } else {
      white += 1;
    }
    const release = () => {
      if (!button.classList.contains('down')) return;
      button.classList.remove('down');
      noteOff(note);
    };
    button.addEventListener('pointerdown', (event) => {
      button.setPointerCapture(event.pointerId);
      button.classList.add('down');
      noteOn(note);
    });
    button.addEventListener('pointerup', release);
    button.addEventListener('pointercancel', release);
    keys.append(button);
    buttons.set(letters[offset], button);
  }
  window.addEventListener('keydown', (event) => {
    const button = buttons.get(event.key.toLowerCase());
    if (!button || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
    button.classList.add('down');
    noteOn(Number(button.dataset.note));
  });
  window.addEventListener('keyup', (event) => {
    const button = buttons.get(event.key.toLowerCase());
    if (!button) return;
    button.classList.remove('down');
    noteOff(Number(button.dataset.note));
  });
}

// Web MIDI only when asked for: the browser may ask the user's leave first.
function connectMidi() {
  const label = document.getElementById('midi-status');
  if (typeof navigator.requestMIDIAccess !== 'function') {
    label.textContent = 'This browser offers no Web MIDI.';
    return;
  }
  navigator.requestMIDIAccess().then((access) => {
    const listen = () => {
      let count = 0;
      for (const input of access.inputs.values()) {
        input.onmidimessage = ({ data }) => {
          const size = Math.min(data.length, 3);
          startAudio();
          sendEvent(kEventMidi, packMidi(data, size), size);
        };
        count += 1;
      }
      label.textContent = count ? `${count} MIDI input${count > 1 ? 's' : ''} connected.` : 'No MIDI input found.';
    };
    access.onstatechange = listen;
    listen();
  }, () => {
    label.textContent = 'MIDI was not allowed.';
  });
}

async function main() {
  const missing = missingFeatures();
  if (missing.length) {
    fail(`Quorvane needs ${missing.join(' and ')}, which this browser does not offer. Try a current Chrome, Edge, Firefox or Safari.`);
    document.documentElement.dataset.unsupported = missing.join(',');
    return;
  }
  const response = await fetch('quorvane.wasm');
  if (!response.ok) throw new Error(`quorvane.wasm: ${response.status}`);
  state.module = await WebAssembly.compile(await response.arrayBuffer());
  const exports = await instantiate(state.module);
  const canvas = document.getElementById('editor');
  state.view = new EditorView(exports, canvas, {
    onChange: (index, value) => sendEvent(kEventParameter, index, value),
    onPadHeld: (held) => sendEvent(kEventPadHeld, held ? 1 : 0, 0),
    onGesture: () => startAudio(),
  });
  const cells = buildValues(exports);
  buildPresets(exports);
  buildKeys();
  document.getElementById('midi').addEventListener('click', connectMidi);
  window.addEventListener('keydown', () => startAudio(), { once: true });

  const shown = new Float32Array(kParameterCount + 2);
  const frame = () => {
    // The audio side's values once it has written them: before its first quantum they are zeros.
    if (state.status && state.status.quanta() > 0) {
      state.view.show(state.status.values);
      shown.set(state.status.values);
    } else {
      for (let i = 0; i < kParameterCount; ++i) shown[i] = state.view.value(i);
    }
    state.view.draw();
    const rate = state.context?.sampleRate ?? 44100;
    for (let i = 0; i < kParameterCount; ++i) {
      const text = textAt(exports, exports.qv_parameter_text(i, shown[i], rate));
      if (cells[i].textContent !== text) cells[i].textContent = text;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  document.documentElement.dataset.ready = 'true';
}

// For the page's tests and for anyone at the console.
globalThis.quorvane = { state, startAudio, noteOn, noteOff };

main().catch((error) => fail(`Quorvane could not load: ${error.message}`));
