// Quorvane as a Web Audio Module (WAM 2.0), on the WAM SDK: load this file by its URL, then
// `createInstance(groupId, audioContext, initialState)` as with any WAM.
//
// The state is the versioned 36 bytes every other format of the instrument stores (the four
// characters "Quor", the layout's version, the seven values), carried as base64 text so that a
// host may keep it in JSON: { quorvaneState: "..." }. setState also takes the bytes themselves.
import { WamNode, WebAudioModule } from './sdk.js';
import { EditorView } from '../editor-view.js';
import { instantiate } from '../quorvane-wasm.js';

const base = new URL('.', import.meta.url).href;
let compiled = null;

async function compiledModule() {
  compiled ??= fetch(new URL('../quorvane.wasm', base))
    .then((response) => {
      if (!response.ok) throw new Error(`quorvane.wasm: ${response.status}`);
      return response.arrayBuffer();
    })
    .then((bytes) => WebAssembly.compile(bytes));
  return compiled;
}

class QuorvaneNode extends WamNode {
  constructor(module, options) {
    super(module, options);
    // The latest values and positions the audio side reported, for the GUI.
    this.shown = new Float32Array(9);
    this.shown.fill(0.5, 0, 7);
    this.shown[8] = 1;
  }

  // Reports from the processor come beside the SDK's own messages.
  _onMessage(message) {
    const report = message.data?.quorvaneStatus;
    if (report) this.shown.set(report);
    else super._onMessage(message);
  }

  setPadHeld(held) {
    this.port.postMessage({ quorvanePadHeld: !!held });
  }
}

export default class QuorvaneWam extends WebAudioModule {
  _descriptorUrl = `${base}descriptor.json`;

  async initialize(state) {
    await this._loadDescriptor();
    return super.initialize(state);
  }

  async createAudioNode(initialState) {
    await QuorvaneNode.addModules(this.audioContext, this.moduleId);
    await this.audioContext.audioWorklet.addModule(`${base}processor.js`);
    const node = new QuorvaneNode(this, {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { module: await compiledModule() },
    });
    await node._initialize();
    if (initialState) await node.setState(initialState);
    return node;
  }

  // The editor, drawn by the same code as in every plug-in: a canvas whose knobs and pad change
  // this instance's parameters.
  async createGui() {
    const exports = await instantiate(await compiledModule());
    const canvas = document.createElement('canvas');
    canvas.style.imageRendering = 'pixelated';
    canvas.setAttribute('aria-label', "Quorvane's editor");
    const node = this.audioNode;
    const ids = (await node.getParameterInfo()) ?? {};
    const idOf = Object.keys(ids);
    const view = new EditorView(exports, canvas, {
      onChange: (index, value) => {
        const id = idOf[index];
        node.setParameterValues({ [id]: { id, value, normalized: false } });
      },
      onPadHeld: (held) => node.setPadHeld(held),
    });
    const frame = () => {
      if (!canvas.isConnected && canvas.dataset.shown) return;
      if (canvas.isConnected) canvas.dataset.shown = '1';
      view.show(node.shown);
      view.draw();
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    canvas.quorvaneView = view;
    return canvas;
  }
}
