// Starts the demo (scripts/demo-server.sh: lighttpd on 127.0.0.1 with the
// sample photo folder), loads its page in headless Chromium and checks what
// a visitor sees: every picture decodes, the fitted pictures fit their
// boxes, and a reload brings other random pictures while the history holds
// fewer pictures than the folder.  Saves a screenshot of the page.
//
// Usage: node demo_test.mjs PATH-TO-BUILT-PROGRAM OUTPUT-DIRECTORY
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const [program, outputDir] = process.argv.slice(2);
if (!program || !outputDir) {
  console.error('usage: node demo_test.mjs PATH-TO-BUILT-PROGRAM OUTPUT-DIRECTORY');
  process.exit(2);
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Runs the demo server and waits for the lines that tell where it serves.
function startDemo(port) {
  const child = spawn('bash', [path.join(root, 'scripts/demo-server.sh'), program], {
    env: { ...process.env, SNAPDECK_PORT: String(port) },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const ready = new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the demo did not start within 60 s')), 60000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      process.stdout.write(chunk);
      const field = (name) => text.match(new RegExp(`^${name}: (\\S+)$`, 'm'))?.[1];
      if (/press Ctrl-C/.test(text)) {
        clearTimeout(timer);
        resolve({ url: field('Snapdeck demo page'), programDir: field('Program directory'), photoDir: field('Photo folder') });
      }
    });
    exited.then(({ code }) => reject(new Error(`the demo ended before serving (exit ${code})`)));
  });
  return { child, exited, ready };
}

async function stopDemo(demo, dirs) {
  if (demo.child.exitCode === null && demo.child.signalCode === null) demo.child.kill('SIGTERM');
  let timer;
  const timeout = new Promise((resolve) => { timer = setTimeout(() => resolve('timeout'), 15000); });
  const result = await Promise.race([demo.exited, timeout]);
  clearTimeout(timer);
  check(result !== 'timeout', 'the demo did not stop on SIGTERM');
  for (const dir of dirs) check(!fs.existsSync(dir), `the demo left ${dir} behind`);
}

// The sample photographs by the SHA-256 of their bytes: command I sends a
// picture byte for byte as it lies on disk.
function photosByHash(photoDir) {
  const names = new Map();
  for (const name of fs.readdirSync(photoDir)) {
    if (!/\.jpg$/i.test(name)) continue;
    names.set(createHash('sha256').update(fs.readFileSync(path.join(photoDir, name))).digest('hex'), name);
  }
  return names;
}

function historyLength(programDir) {
  const file = path.join(programDir, 'Snapdeck.usd');
  if (!fs.existsSync(file)) return 0;
  return fs.readFileSync(file, 'latin1').split('\r\n').filter((line) => line !== '').length;
}

// Loads (or reloads) the page; returns its pictures and, for each random
// picture, the sample photograph it showed.
async function loadPage(page, photos, action) {
  const bodies = new Map();
  const onResponse = (response) => {
    const url = new URL(response.url());
    if (url.pathname.endsWith('/snapdeck')) bodies.set(url.search, response.body());
  };
  page.on('response', onResponse);
  await action();
  await page.waitForFunction(() => Array.from(document.images).every((image) => image.complete), null, { timeout: 30000 });
  page.off('response', onResponse);

  const images = await page.$$eval('img', (all) =>
    all.map((image) => ({ id: image.id, src: image.getAttribute('src'), width: image.naturalWidth, height: image.naturalHeight })));
  check(images.length === 6, `the page has ${images.length} pictures, want 6`);
  for (const image of images) {
    check(image.width > 0 && image.height > 0, `${image.src} did not decode (naturalWidth ${image.width})`);
    const box = image.src.match(/\?Z&(\d+)x(\d+)$/);
    if (box) {
      check(image.width <= Number(box[1]) && image.height <= Number(box[2]),
            `${image.src} is ${image.width}x${image.height}, larger than its box`);
    }
  }
  const shown = [];
  for (const image of images.filter((each) => /\?I\d&$/.test(each.src))) {
    const query = image.src.slice(image.src.indexOf('?'));
    check(bodies.has(query), `no answer seen for ${image.src}`);
    const hash = createHash('sha256').update(await bodies.get(query)).digest('hex');
    check(photos.has(hash), `${image.src} showed a picture that is not in the photo folder`);
    shown.push(photos.get(hash));
  }
  check(shown.length === 3, `the page has ${shown.length} random pictures, want 3`);
  return { images, shown };
}

async function main() {
  const demo = startDemo(await freePort());
  let browser;
  let where;
  try {
    where = await demo.ready;
    const photos = photosByHash(where.photoDir);
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync'],
    });
    const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });

    const first = await loadPage(page, photos, () => page.goto(where.url, { waitUntil: 'load' }));
    console.log(`first load: ${first.images.map((i) => `${i.src} ${i.width}x${i.height}`).join(', ')}`);
    console.log(`random pictures: ${first.shown.join(', ')}`);

    const history = historyLength(where.programDir);
    check(history > 0 && history < photos.size,
          `the history holds ${history} pictures; the test needs more than none and fewer than the folder's ${photos.size}`);
    const second = await loadPage(page, photos, () => page.reload({ waitUntil: 'load' }));
    console.log(`after reload (history held ${history} of ${photos.size}): ${second.shown.join(', ')}`);
    for (const name of second.shown) {
      check(!first.shown.includes(name), `the reload showed ${name} again while the history held it`);
    }

    fs.mkdirSync(outputDir, { recursive: true });
    const screenshot = path.resolve(outputDir, 'demo.png');
    await page.screenshot({ path: screenshot, fullPage: true });
    console.log(`screenshot: ${screenshot}`);
  } finally {
    if (browser) await browser.close();
    await stopDemo(demo, where ? [path.dirname(where.programDir)] : []);
  }
  console.log('browser demo: all checks passed');
}

process.on('SIGTERM', () => process.exit(143));
main().catch((error) => {
  console.error(`FAIL: ${error.message}`);
  process.exit(1);
});
