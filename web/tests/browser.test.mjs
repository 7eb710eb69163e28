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
async function open(path, prepare) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(error.message));
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(`${origin}/${path}`, { waitUntil: 'load' });
  return { page, errors };
}

async function openTryPage() {
  const opened = await open('index.html');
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
    const frequency = await page.evaluate(async () => {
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
      return ((crossings.length - 1) * context.sampleRate) / (crossings.at(-1) - crossings[0]);
    });
    await page.mouse.up();
    assert.ok(Math.abs(frequency - 440) < 0.5, `the held note sounds at ${frequency} Hz`);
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

  test("steps a knob under a pointer drag as the plug-in's editor does, on both sides", async () => {
    const { page, errors } = await openTryPage();
    const drag = JSON.parse(readFileSync(join(reference, 'drag.json'), 'utf8'));
    await page.mouse.move(...(await editorPoint(page, ...drag.press)));
    await page.mouse.down();
    for (const [x, y] of drag.moves) await page.mouse.move(...(await editorPoint(page, x, y)));
    // Pointer capture: the release lands far outside the canvas and still ends the drag.
    await page.mouse.move(900, 20);
    await page.mouse.up();
    const expected = Math.fround(drag.value);
    assert.equal(await page.evaluate((i) => globalThis.quorvane.state.view.value(i), drag.parameter), expected);
    await page.waitForSelector('html[data-audio="running"]', { timeout: 15000 });
    await page.waitForFunction((i, value) => globalThis.quorvane.state.status?.values[i] === value, { timeout: 5000 },
      drag.parameter, expected);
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
