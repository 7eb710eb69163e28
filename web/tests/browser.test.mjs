// The browser build in a real browser: Chromium, headless, driven through the DevTools protocol.
//   QUORVANE_WEB_SITE       the built folder (build/web)
//   QUORVANE_WEB_REFERENCE  what the Linux build wrote for it (tests/web/web_reference.cpp)
//   CHROMIUM                the browser, else chromium from PATH
// Run by scripts/web-tests.sh: node --test web/tests/
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

const site = process.env.QUORVANE_WEB_SITE ?? 'build/web';
const reference = process.env.QUORVANE_WEB_REFERENCE;
assert.ok(reference, 'QUORVANE_WEB_REFERENCE names the folder of the Linux build\'s references');

function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
}

let server;
let browser;
let origin;
let profile;

before(async () => {
  server = await serve(site, 0, { '/reference/': reference });
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = mkdtempSync(join(tmpdir(), 'quorvane-chromium-'));
  const args = [
    '--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to start as root inside its sandbox; a user's run keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: chromium(), args, headless: true, userDataDir: profile });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

// A page with every console error and uncaught exception collected.
async function open(path, prepare, deviceScaleFactor = 1) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900, deviceScaleFactor });
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(`${origin}/${path}`, { waitUntil: 'load' });
  return { page, errors };
}

async function openTryPage(deviceScaleFactor = 1) {
  const opened = await open('index.html', undefined, deviceScaleFactor);
  await opened.page.waitForSelector('html[data-ready="true"]', { timeout: 15000 });
  return opened;
}

// Where editor pixel (x, y) is on the screen, the canvas shown at its own size.
async function editorPoint(page, x, y) {
  const box = await (await page.$('#editor')).boundingBox();
  return [box.x + x + 0.5, box.y + y + 0.5];
}

describe('the try page', () => {
  test('loads without a console error, starts its worklet on a key and sounds a held A4 at 440 Hz', async () => {
    const { page, errors } = await openTryPage();
    assert.equal(await page.$eval('#message', (element) => element.textContent), '');
    const key = await (await page.$('#keys button[data-note="69"]')).boundingBox();
    await page.mouse.move(key.x + key.width / 2, key.y + key.height - 10);
    await page.mouse.down();
    await page.waitForSelector('html[data-audio="running"]', { timeout: 15000 });
    // The pitch glides from the top of its range and settles; then a second of the output.
    const measured = await page.evaluate(async () => {
      const { context, node } = globalThis.quorvane.state;
      const analyser = new AnalyserNode(context, { fftSize: 32768 });
      node.connect(analyser);
      await new Promise((done) => setTimeout(done, 2500));
      const samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      // Rising zero crossings, placed between samples by interpolation.
      const crossings = [];
      for (let i = 1; i < samples.length; ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) crossings.push(i - 1 + -samples[i - 1] / (samples[i] - samples[i - 1]));
      }
      if (crossings.length < 2) return 0;
      return {
        frequency: ((crossings.length - 1) * context.sampleRate) / (crossings.at(-1) - crossings[0]),
        values: Array.from(globalThis.quorvane.state.status.values),
      };
    });
    await page.mouse.up();
    const { frequency, values } = measured;
    assert.ok(Math.abs(frequency - 440) < 0.5, `the held note sounds at ${frequency} Hz`);
    // The note that started the audio holds the voice: its loudness target does not decay.
    assert.equal(values[4], Math.fround(100 / 127));
    assert.ok(values[7] > 0.7, `the loudness glides to the note's (${values[7]})`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("draws the Linux editor's first frame pixel for pixel", async () => {
    const { page, errors } = await openTryPage();
    const result = await page.evaluate(async () => {
      const expected = new Uint8Array(await (await fetch('/reference/editor.rgba')).arrayBuffer());
      const canvas = document.getElementById('editor');
      const actual = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let differing = 0;
      let first = -1;
      for (let i = 0; i < expected.length; ++i) {
        if (actual[i] !== expected[i]) {
          if (first < 0) first = i;
          differing += 1;
        }
      }
      return { width: canvas.width, height: canvas.height, length: actual.length, expected: expected.length, differing, first };
    });
    assert.equal(result.width, 297);
    assert.equal(result.height, 394);
    assert.equal(result.length, result.expected);
    assert.equal(result.differing, 0, `the first difference at pixel ${Math.floor(result.first / 4)}`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  for (const scale of [1, 2]) test(`steps a knob under a pointer drag as the plug-in's editor does, on both sides, at ${scale}x`, async () => {
    const { page, errors } = await openTryPage(scale);
    const drag = JSON.parse(readFileSync(join(reference, 'drag.json'), 'utf8'));
    await page.mouse.move(...(await editorPoint(page, ...drag.press)));
    await page.mouse.down();
    // The last move and the release land outside the canvas: pointer capture keeps them the drag's.
    for (const [x, y] of drag.moves) await page.mouse.move(...(await editorPoint(page, x, y)));
    await page.mouse.up();
    const expected = Math.fround(drag.value);
    assert.equal(await page.evaluate((i) => globalThis.quorvane.state.view.value(i), drag.parameter), expected);
    await page.waitForSelector('html[data-audio="running"]', { timeout: 15000 });
    await page.waitForFunction((i, value) => globalThis.quorvane.state.status?.values[i] === value, { timeout: 5000 },
      drag.parameter, expected);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('plays from the pad: the targets where it is pressed, held while pressed, decaying once let go', async () => {
    const { page, errors } = await openTryPage();
    const [x, y] = [150, 200];
    await page.mouse.move(...(await editorPoint(page, x, y)));
    await page.mouse.down();
    await page.waitForSelector('html[data-audio="running"]', { timeout: 15000 });
    // The plug-in's pad mapping: loudness across from x = 12 over 274 pixels, pitch down from y = 11 over 300.
    const loudness = Math.fround((x - 12) / 274);
    const pitch = Math.fround((y - 11) / 300);
    const values = () => page.evaluate(() => Array.from(globalThis.quorvane.state.status.values));
    await page.waitForFunction((a, f) => {
      const values = globalThis.quorvane.state.status.values;
      return values[4] === a && values[0] === f;
    }, { timeout: 5000 }, loudness, pitch);
    await new Promise((done) => setTimeout(done, 300));
    assert.equal((await values())[4], loudness, 'the loudness target holds while the pad is pressed');
    await page.mouse.up();
    await page.waitForFunction((a) => globalThis.quorvane.state.status.values[4] < a / 2, { timeout: 5000 }, loudness);
    assert.equal((await values())[0], pitch);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("lists the factory presets, and one chosen sets the knobs on both sides and leaves the targets", async () => {
    const { page, errors } = await openTryPage();
    const presets = JSON.parse(readFileSync(join(reference, 'presets.json'), 'utf8'));
    const names = await page.$$eval('#preset option', (options) => options.slice(1).map((option) => option.textContent));
    assert.deepEqual(names, presets.map((preset) => preset.name));
    const chosen = presets.length - 1;
    await page.select('#preset', String(chosen));
    await page.waitForSelector('html[data-audio="running"]', { timeout: 15000 });
    const expected = presets[chosen].values.map((value) => (value === null ? null : Math.fround(value)));
    await page.waitForFunction((expected) => {
      const values = globalThis.quorvane.state.status?.values;
      return values && expected.every((value, i) => value === null || values[i] === value);
    }, { timeout: 5000 }, expected);
    const shown = await page.evaluate(() => [0, 1, 2, 3, 4, 5, 6].map((i) => globalThis.quorvane.state.view.value(i)));
    expected.forEach((value, i) => {
      if (value !== null) assert.equal(shown[i], value);
    });
    // The targets are the player's: the pitch target stays where it was.
    assert.equal(expected[0], null);
    assert.equal(shown[0], 0.5);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('draws the 2x artwork on a screen of two device pixels a CSS pixel, at the same size', async () => {
    const { page, errors } = await openTryPage(2);
    const result = await page.evaluate(() => {
      const canvas = document.getElementById('editor');
      const box = canvas.getBoundingClientRect();
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      // A frame merely doubled would hold every 2 x 2 block in one colour.
      let finer = 0;
      for (let y = 0; y < canvas.height; y += 2) {
        for (let x = 0; x < canvas.width; x += 2) {
          const at = (y * canvas.width + x) * 4;
          for (const other of [at + 4, at + canvas.width * 4, at + canvas.width * 4 + 4]) {
            if (pixels[other] !== pixels[at] || pixels[other + 1] !== pixels[at + 1] || pixels[other + 2] !== pixels[at + 2]) {
              finer += 1;
              break;
            }
          }
        }
      }
      return { size: [canvas.width, canvas.height], shown: [box.width, box.height], finer };
    });
    assert.deepEqual(result.size, [594, 788]);
    assert.deepEqual(result.shown, [297, 394]);
    assert.ok(result.finer > 1000, `only ${result.finer} blocks show finer detail`);
    assert.deepEqual(errors, []);
    await page.close();
  });

  for (const rate of [44100, 48000]) {
    test(`renders the performance offline at ${rate} Hz as the Linux build does, bit for bit`, async () => {
      const { page, errors } = await openTryPage();
      const result = await page.evaluate(async (rate) => {
        const performance = await (await fetch('/reference/performance.json')).json();
        const expected = new Uint32Array(await (await fetch(`/reference/render-${rate}.f32`)).arrayBuffer());
        const schedule = new Float64Array(performance.events.length * 4);
        performance.events.forEach((event, i) => {
          if (event.midi) {
            const packed = event.midi.reduce((sum, byte, k) => sum | (byte << (8 * k)), 0);
            schedule.set([event.frame, 0, packed, event.midi.length], 4 * i);
          } else {
            schedule.set([event.frame, 1, event.parameter, event.value], 4 * i);
          }
        });
        const context = new OfflineAudioContext(2, performance.frames, rate);
        await context.audioWorklet.addModule('processor.js');
        const node = new AudioWorkletNode(context, 'quorvane', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: { module: globalThis.quorvane.state.module, schedule },
        });
        node.connect(context.destination);
        const rendered = await context.startRendering();
        const channels = [0, 1].map((c) => new Uint32Array(rendered.getChannelData(c).buffer));
        let first = -1;
        for (const samples of channels) {
          for (let i = 0; i < samples.length && first < 0; ++i) if (samples[i] !== expected[i]) first = i;
        }
        let loud = 0;
        for (const sample of rendered.getChannelData(0)) loud = Math.max(loud, Math.abs(sample));
        return { length: channels[0].length, expected: expected.length, first, loud };
      }, rate);
      assert.equal(result.length, result.expected);
      assert.ok(result.loud > 0.1, 'the render is not silent');
      assert.equal(result.first, -1, `the renders part at sample ${result.first}`);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }

  for (const [missing, lacks] of [['AudioWorkletNode', "Web Audio's AudioWorklet"], ['WebAssembly', 'WebAssembly']]) {
    test(`says so plainly in a browser without ${missing}`, async () => {
      const { page } = await open('index.html', `delete globalThis.${missing};`);
      await page.waitForFunction(() => document.getElementById('message').textContent !== '', { timeout: 10000 });
      const text = await page.$eval('#message', (element) => element.textContent);
      assert.match(text, new RegExp(`needs ${lacks}`));
      await page.close();
    });
  }
});

describe('the Web Audio Module', () => {
  test('loads by URL into our host page, plays a note, and saves and restores its state', async () => {
    const { page, errors } = await open('wam-host.html');
    await page.click('#load button');
    await page.waitForSelector('html[data-loaded="true"]', { timeout: 15000 });
    const result = await page.evaluate(async () => {
      const { wam, context, playNote } = globalThis.wamHost;
      const node = wam.audioNode;
      const info = await node.getParameterInfo();
      const analyser = new AnalyserNode(context, { fftSize: 2048 });
      node.connect(analyser);
      playNote(wam, 69, 100, 2);
      await new Promise((done) => setTimeout(done, 600));
      const samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      const peak = samples.reduce((most, sample) => Math.max(most, Math.abs(sample)), 0);

      const saved = await node.getState();
      await node.setParameterValues({ frq_rate: { id: 'frq_rate', value: 0.9, normalized: false } });
      const changed = (await node.getParameterValues(false, 'frq_rate')).frq_rate.value;
      await node.setState(saved);
      const restored = (await node.getParameterValues(false, 'frq_rate')).frq_rate.value;
      const bytes = Uint8Array.from(atob(saved.quorvaneState), (c) => c.charCodeAt(0));
      const gui = document.querySelector('#gui canvas');
      return {
        descriptor: wam.descriptor,
        info: Object.values(info).map(({ id, label, type, minValue, maxValue, defaultValue }) =>
          ({ id, label, type, minValue, maxValue, defaultValue })),
        peak,
        changed,
        restored,
        header: String.fromCharCode(...bytes.slice(0, 4)),
        version: new DataView(bytes.buffer).getUint32(4, true),
        length: bytes.length,
        gui: gui ? [gui.width, gui.height] : null,
      };
    });
    assert.equal(result.descriptor.identifier, 'org.quorvane.instrument');
    assert.equal(result.descriptor.name, 'Quorvane');
    assert.match(result.descriptor.version, /^\d+\.\d+\.\d+$/);
    assert.equal(result.descriptor.isInstrument, true);
    assert.deepEqual(result.info.map((p) => p.id), ['frq_targ', 'frq_osht', 'frq_rate', 'amp_dcy', 'amp_targ', 'amp_osht', 'amp_rate']);
    assert.deepEqual(result.info.map((p) => p.label), ['Pitch target', 'Pitch overshoot', 'Pitch rate', 'Loudness decay',
      'Loudness target', 'Loudness overshoot', 'Loudness rate']);
    for (const parameter of result.info) {
      assert.equal(parameter.type, 'float');
      assert.equal(parameter.defaultValue, 0.5);
      assert.equal(parameter.minValue, 0);
    }
    assert.equal(result.info[0].maxValue, Math.fround(106 / 96));
    assert.ok(result.peak > 0.05, `the note sounds (peak ${result.peak})`);
    assert.equal(result.changed, Math.fround(0.9));
    assert.equal(result.restored, 0.5);
    assert.deepEqual([result.header, result.version, result.length], ['Quor', 1, 36]);
    assert.deepEqual(result.gui, [297, 394]);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test("answers a host's odd calls harmlessly and never renders a non-finite sample", async () => {
    const { page, errors } = await open('wam-host.html');
    const result = await page.evaluate(async () => {
      const context = new OfflineAudioContext(2, 48000, 48000);
      const wam = await globalThis.wamHost.loadWam('wam/index.js', context);
      const node = wam.audioNode;
      node.connect(context.destination);
      const before = await node.getParameterValues(false);
      const answers = [];
      answers.push(await node.getParameterInfo('no-such-id'));
      await node.setParameterValues({
        'no-such-id': { id: 'no-such-id', value: 1, normalized: false },
        amp_dcy: { id: 'amp_dcy', value: NaN, normalized: false },
        amp_osht: { id: 'amp_osht', value: Infinity, normalized: true },
        frq_osht: { id: 'frq_osht', value: 'loud', normalized: false },
      });
      for (const garbage of [null, 42, 'state', {}, { quorvaneState: 'AAAA' }, { quorvaneState: '%%%' },
        new Uint8Array(36), new ArrayBuffer(3), { quorvaneState: 'x'.repeat(1e5) }]) {
        await node.setState(garbage);
      }
      const after = await node.getParameterValues(false);
      // Events out of order, at odd times, with odd bytes.
      node.scheduleEvents(
        { type: 'wam-midi', time: 0.5, data: { bytes: [0x80, 69, 0] } },
        { type: 'wam-midi', time: 0.1, data: { bytes: [0x90, 69, 127] } },
        { type: 'wam-midi', time: NaN, data: { bytes: [0x90, 300, -1] } },
        { type: 'wam-midi', time: -5, data: { bytes: [] } },
        { type: 'wam-midi', time: 0.2, data: null },
        { type: 'wam-automation', time: 0.3, data: { id: 'frq_targ', value: NaN, normalized: false } },
        { type: 'wam-automation', time: 0.3, data: { id: 'nothing', value: 1, normalized: false } },
        { type: 'wam-sysex', time: 0.4, data: { bytes: [0xf0, 0xf7] } },
      );
      const rendered = await context.startRendering();
      let finite = true;
      let peak = 0;
      for (let c = 0; c < 2; ++c) {
        for (const sample of rendered.getChannelData(c)) {
          if (!Number.isFinite(sample)) finite = false;
          peak = Math.max(peak, Math.abs(sample));
        }
      }
      return { unknown: answers[0], before, after, finite, peak };
    });
    assert.equal(result.finite, true);
    assert.ok(result.peak > 0.01, 'the note in between still sounds');
    assert.deepEqual(result.unknown, {});
    // NaN and text fall to the lower limit, infinity to the upper; no state took.
    assert.equal(result.after.amp_dcy.value, 0);
    assert.equal(result.after.amp_osht.value, 1);
    assert.equal(result.after.frq_osht.value, 0);
    assert.equal(result.after.frq_rate.value, result.before.frq_rate.value);
    assert.equal(Object.keys(result.after).length, 7);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
