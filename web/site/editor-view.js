// The instrument's editor on a canvas: the frames the module composes, drawn through ImageData,
// and the canvas's pointer events handed to the same pad and knob logic as in every plug-in.
//
// The editor runs apart from the instrument. `show` hands it what the audio side holds; what the
// pointer changes comes out through `onChange(index, value)` and `onPadHeld(held)`.
import { kParameterCount } from './quorvane-wasm.js';

const kDown = 0;
const kMove = 1;
const kUp = 2;
const kPadHeldBit = 1 << 7;
// A value the pointer changed is shown as the pointer left it for this long, whatever the audio
// side reports meanwhile: its reports lag behind what it has been sent.
const kOwnValueMs = 300;

export class EditorView {
  constructor(exports, canvas, { onChange = () => {}, onPadHeld = () => {}, onGesture = () => {} } = {}) {
    this.x = exports;
    this.handle = exports.qv_editor_create();
    if (!this.handle) throw new Error("the editor's window could not be made");
    // On a screen of two or more device pixels to the CSS pixel the 2x artwork is drawn, at the
    // same size in CSS pixels; where no 2x artwork exists, the 1x frame is scaled without blur.
    this.scale = exports.qv_editor_set_scale(this.handle, (globalThis.devicePixelRatio ?? 1) >= 2 ? 2 : 1);
    this.width = exports.qv_editor_width(this.handle);
    this.height = exports.qv_editor_height(this.handle);
    this.canvas = canvas;
    canvas.width = this.width;
    canvas.height = this.height;
    canvas.style.width = `${this.width / this.scale}px`;
    canvas.style.height = `${this.height / this.scale}px`;
    canvas.style.imageRendering = 'pixelated';
    this.context = canvas.getContext('2d');
    this.image = this.context.createImageData(this.width, this.height);
    this.pixels = new Uint8ClampedArray(exports.memory.buffer, exports.qv_editor_pixels(this.handle), this.width * this.height * 4);
    this.onChange = onChange;
    this.onPadHeld = onPadHeld;
    this.onGesture = onGesture;
    this.pointer = null;  // the id of the pointer whose button is held
    this.changedAt = new Float64Array(kParameterCount).fill(-Infinity);
    canvas.style.touchAction = 'none';
    canvas.addEventListener('pointerdown', (event) => this.pointerDown(event));
    canvas.addEventListener('pointermove', (event) => this.pointerMove(event));
    canvas.addEventListener('pointerup', (event) => this.pointerUp(event));
    canvas.addEventListener('pointercancel', (event) => this.pointerUp(event));
    canvas.addEventListener('lostpointercapture', (event) => this.pointerUp(event));
    this.draw(true);
  }

  // Editor pixels of an event: the canvas may be shown at any size.
  at(event) {
    const box = this.canvas.getBoundingClientRect();
    const x = Math.floor(((event.clientX - box.left) * this.width) / (box.width || this.width));
    const y = Math.floor(((event.clientY - box.top) * this.height) / (box.height || this.height));
    return [x, y];
  }

  pointerDown(event) {
    if (event.button !== 0 || this.pointer !== null) return;
    this.pointer = event.pointerId;
    this.canvas.setPointerCapture?.(event.pointerId);
    this.onGesture();
    this.send(kDown, event);
  }

  pointerMove(event) {
    if (event.pointerId !== this.pointer) return;
    this.send(kMove, event);
  }

  pointerUp(event) {
    if (event.pointerId !== this.pointer) return;
    this.pointer = null;
    this.send(kUp, event);
    if (this.canvas.hasPointerCapture?.(event.pointerId)) this.canvas.releasePointerCapture(event.pointerId);
  }

  send(kind, event) {
    const [x, y] = this.at(event);
    this.x.qv_editor_pointer(this.handle, kind, x, y);
    const changes = this.x.qv_editor_take_changes(this.handle);
    for (let i = 0; i < kParameterCount; ++i) {
      if (changes & (1 << i)) {
        this.changedAt[i] = performance.now();
        this.onChange(i, this.value(i));
      }
    }
    if (changes & kPadHeldBit) this.onPadHeld(this.x.qv_editor_pad_held(this.handle) === 1);
    this.draw();
  }

  // A value set here rather than by the pointer (a preset), shown as set until the audio side
  // has it.
  set(index, value) {
    this.changedAt[index] = performance.now();
    this.x.qv_editor_show_value(this.handle, index, value);
  }

  value(index) {
    return this.x.qv_editor_value(this.handle, index);
  }

  // What the audio side holds now: the seven values, then the loudness and pitch positions.
  show(values) {
    const now = performance.now();
    for (let i = 0; i < kParameterCount; ++i) {
      if (now - this.changedAt[i] >= kOwnValueMs) this.x.qv_editor_show_value(this.handle, i, values[i]);
    }
    this.x.qv_editor_show_positions(this.handle, values[kParameterCount], values[kParameterCount + 1]);
  }

  // Puts a new frame on the canvas when anything shown changed.
  draw(force = false) {
    if (!this.x.qv_editor_frame(this.handle, force ? 1 : 0)) return false;
    this.image.data.set(this.pixels);
    this.context.putImageData(this.image, 0, 0);
    return true;
  }
}
