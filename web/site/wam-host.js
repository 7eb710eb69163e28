// A host of Web Audio Modules in a few lines: it loads one by URL into a group of its own, wires
// it to the speakers, shows its GUI, plays a note through it and keeps and restores its state.
import { initializeWamHost } from './wam/sdk.js';

const log = (text) => {
  document.getElementById('log').textContent += `${text}\n`;
};

export async function loadWam(url, context) {
  const [groupId] = await initializeWamHost(context);
  const { default: Wam } = await import(new URL(url, location.href).href);
  if (typeof Wam?.createInstance !== 'function') throw new Error(`${url} is no Web Audio Module`);
  return Wam.createInstance(groupId, context);
}

export function playNote(wam, note, velocity, seconds) {
  const now = wam.audioContext.currentTime;
  wam.audioNode.scheduleEvents(
    { type: 'wam-midi', time: now, data: { bytes: [0x90, note, velocity] } },
    { type: 'wam-midi', time: now + seconds, data: { bytes: [0x80, note, 0] } },
  );
}

const host = { context: null, wam: null, saved: null, loadWam, playNote };
globalThis.wamHost = host;

document.getElementById('load').addEventListener('submit', async (event) => {
  event.preventDefault();
  try {
    host.context ??= new AudioContext();
    await host.context.resume();
    host.wam?.audioNode.disconnect();
    const wam = await loadWam(document.getElementById('url').value, host.context);
    wam.audioNode.connect(host.context.destination);
    host.wam = wam;
    const { name, vendor, version, identifier } = wam.descriptor;
    log(`loaded ${name} ${version} by ${vendor} (${identifier})`);
    const gui = await wam.createGui();
    document.getElementById('gui').replaceChildren(gui ?? '');
    for (const id of ['note', 'save', 'restore']) document.getElementById(id).disabled = false;
    document.documentElement.dataset.loaded = 'true';
  } catch (error) {
    log(`cannot load: ${error.message}`);
  }
});

document.getElementById('note').addEventListener('click', () => playNote(host.wam, 69, 100, 1));
document.getElementById('save').addEventListener('click', async () => {
  host.saved = await host.wam.audioNode.getState();
  log(`state: ${JSON.stringify(host.saved)}`);
});
document.getElementById('restore').addEventListener('click', async () => {
  if (host.saved) await host.wam.audioNode.setState(host.saved);
  log('state restored');
});
