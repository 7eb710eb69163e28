// Not a test: takes docs/web-page.png, the try page in headless Chromium while a note plays and
// a knob is being dragged.   node web/screenshot.mjs [build/web] [docs/web-page.png]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const [site = 'build/web', output = 'docs/web-page.png'] = process.argv.slice(2);
const executablePath = process.env.CHROMIUM ??
  execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], { encoding: 'utf8' }).trim();
const profile = mkdtempSync(join(tmpdir(), 'quorvane-chromium-'));
const server = await serve(site, 0);
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--mute-audio', `--user-data-dir=${profile}`];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath, args, userDataDir: profile });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 640 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('html[data-ready="true"]');
  // E4 held from the computer keyboard while the mouse drags the pitch spring's knob.
  await page.keyboard.down('d');
  await page.waitForSelector('html[data-audio="running"]');
  await new Promise((done) => setTimeout(done, 300));
  const box = await (await page.$('#editor')).boundingBox();
  await page.mouse.move(box.x + 222, box.y + 368);
  await page.mouse.down();
  for (let step = 1; step <= 4; ++step) await page.mouse.move(box.x + 222, box.y + 368 - 4 * step);
  await new Promise((done) => setTimeout(done, 250));
  await page.screenshot({ path: output });
  await page.mouse.up();
  await page.keyboard.up('d');
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
