// Browser tests of the page `tildeshow html` writes, in headless Chromium
// driven by puppeteer-core: the screen after every key equals the C++
// viewer's on the emulated PC (browser_reference) for the same keys; a
// screenshot equals the cells drawn from the font; the page works from
// file:// with the network cut off.
//
//   node browser_test.mjs GROUP   (GROUP: keys, screen, offline)
//   environment: TILDESHOW, BROWSER_REFERENCE, VGA_FONT, NODE_MODULES, WORK
// Exit status 0: passed; 1: failed (each difference listed); 77: skipped.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
const group = process.argv[2];
const work = env('WORK');
const tildeshow = env('TILDESHOW');
const reference = env('BROWSER_REFERENCE');
const fontFile = env('VGA_FONT');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

let puppeteer;
try {
  puppeteer = createRequire(path.join(env('NODE_MODULES'), 'x.js'))('puppeteer-core');
} catch {
  console.log('SKIP: puppeteer-core is not installed (scripts/bootstrap browser DIR)');
  process.exit(77);
}
if (!fs.existsSync(chromium)) {
  console.log(`SKIP: no browser at ${chromium}`);
  process.exit(77);
}

fs.rmSync(work, {recursive: true, force: true});
fs.mkdirSync(work, {recursive: true});

// --- Documents, made by tildeshow itself ---------------------------------------

const numbered = Array.from({length: 60}, (_, i) => {
  const n = i + 1;
  if (n === 40) return '~#1Line 40, the first label';
  if (n === 52) return '~#1Line 52, the label again';
  return `Line ${n}` + (n === 10 || n === 50 ? ' holds an apple' : '');
});
const documents = {
  numbered: numbered.join('\n') + '\n',
  colours: [
    '~1FWhite on blue, ~4Eyellow on red~1F, ~2Fwhite on green~1F,',
    '~70black on grey~1F, ~9Ebright blink~1F, ~0Ainvisible? no: green on black~1F.',
    '~07~01underline in mono~07 ~0Fbright~07 ~00hidden~07 ~70reverse~07~1F',
    ...Array.from({length: 8}, (_, b) =>
      Array.from({length: 16}, (_, f) => `~${b.toString(16)}${f.toString(16)}Xx`).join('') + '~1F'),
    'Box: \u2554\u2550\u2557 \u2591\u2592\u2593\u2588 \u263a\u263b\u2665 \u00e9\u00e8 end',
  ].join('\n') + '\n',
  hidden: [
    'Open ~/Osecret words~/N shown again',
    'A second line',
    ...Array.from({length: 30}, (_, i) => `Filler ${i + 3}`),
  ].join('\n') + '\n',
  wait: [
    'Before the wait ~/W after the wait',
    'The line after it',
    ...Array.from({length: 30}, (_, i) => `More ${i + 3}`),
  ].join('\n') + '\n',
  command: [
    ...Array.from({length: 30}, (_, i) => `Page one ${i + 1}`),
    'Here it runs: ~/X{dir /w $x} and more',
    ...Array.from({length: 10}, (_, i) => `Page two ${i + 1}`),
  ].join('\n') + '\n',
};

function make(name) {
  const source = path.join(work, `${name}.txt`);
  fs.writeFileSync(source, documents[name]);
  const image = path.join(work, `${name}.exe`);
  // Markup warnings (a colour cut by the view's edge, on purpose) stay quiet.
  execFileSync(tildeshow, ['make', source, '-o', image, '-t', `The ${name} document`, '--html'],
               {stdio: ['ignore', 'ignore', 'pipe']});
  return {image, page: path.join(work, `${name}.html`)};
}

// --- Keys: the page's steps and the reference's BIOS words ---------------------

const kLetterScans = {
  a: 0x1e, b: 0x30, c: 0x2e, d: 0x20, e: 0x12, f: 0x21, g: 0x22, h: 0x23, i: 0x17, j: 0x24,
  k: 0x25, l: 0x26, m: 0x32, n: 0x31, o: 0x18, p: 0x19, q: 0x10, r: 0x13, s: 0x1f, t: 0x14,
  u: 0x16, v: 0x2f, w: 0x11, x: 0x2d, y: 0x15, z: 0x2c,
};
const kNamedWords = {
  Escape: 0x011b, Enter: 0x1c0d, Backspace: 0x0e08, Space: 0x3920, ArrowLeft: 0x4b00,
  ArrowRight: 0x4d00, ArrowUp: 0x4800, ArrowDown: 0x5000, Home: 0x4700, End: 0x4f00,
  PageUp: 0x4900, PageDown: 0x5100, Insert: 0x5200, Delete: 0x5300,
  'Control+s': 0x1f13, 'Alt+s': 0x1f00, 'Shift+F1': 0x5400, 'Control+End': 0x7500,
};
for (let n = 1; n <= 10; ++n) kNamedWords[`F${n}`] = (0x3a + n) << 8;

function wordOf(key) {
  if (key in kNamedWords) return kNamedWords[key];
  if (/^[a-z]$/.test(key)) return (kLetterScans[key] << 8) | key.charCodeAt(0);
  if (/^[A-Z]$/.test(key)) return (kLetterScans[key.toLowerCase()] << 8) | key.charCodeAt(0);
  if (/^[1-9]$/.test(key)) return ((Number(key) + 1) << 8) | key.charCodeAt(0);
  if (key === '0') return 0x0b30;
  if (key === '.') return 0x342e;
  throw new Error(`no BIOS word for ${key}`);
}

// A step: a key name, "type:TEXT" (one step a character), or {tick: N}.
function expandSteps(steps) {
  const out = [];
  for (const s of steps) {
    if (typeof s === 'string' && s.startsWith('type:')) out.push(...[...s.slice(5)]);
    else out.push(s);
  }
  return out;
}

function referenceFrames(image, steps, mono = false) {
  const events = steps.map((s) =>
    typeof s === 'object' ? `tick=${s.tick}` : wordOf(s).toString(16).padStart(4, '0'));
  const args = [...(mono ? ['--mono'] : []), image, ...events];
  try {
    return JSON.parse(execFileSync(reference, args, {maxBuffer: 64 << 20, stdio: 'pipe'}));
  } catch (e) {
    throw new Error(`browser_reference ${args.join(' ')}: ${e.stderr || e.message}`);
  }
}

async function pressStep(page, step) {
  if (typeof step === 'object') {
    await page.evaluate((n) => tildeshow.setTicks(n), step.tick);
    return;
  }
  const parts = step.split('+');
  const key = parts.pop();
  for (const m of parts) await page.keyboard.down(m);
  await page.keyboard.press(key === 'Space' ? ' ' : key);
  for (const m of parts.reverse()) await page.keyboard.up(m);
}

// --- Screens -------------------------------------------------------------------

const hexOf = (cells) => cells.map((b) => b.toString(16).padStart(2, '0')).join('').toUpperCase();

function rowText(hex, r) {
  let s = '';
  for (let c = 0; c < 80; ++c) {
    const ch = parseInt(hex.substr((r * 80 + c) * 4, 2), 16);
    s += ch >= 0x20 && ch < 0x7f ? String.fromCharCode(ch) : ch === 0 ? ' ' : '.';
  }
  return s;
}

// The differences between an expected and a shown screen, as lines.
function screenDifferences(what, expected, cells, cursor) {
  const got = hexOf(cells);
  const lines = [];
  for (let r = 0; r < 25; ++r) {
    const e = expected.cells.substr(r * 320, 320), g = got.substr(r * 320, 320);
    if (e === g) continue;
    for (let c = 0; c < 80; ++c) {
      const ec = e.substr(c * 4, 4), gc = g.substr(c * 4, 4);
      if (ec !== gc) {
        lines.push(`${what}: row ${r} col ${c}: expected ${ec} (char attr), got ${gc}`);
        break;
      }
    }
    lines.push(`  expected |${rowText(expected.cells, r)}|`, `  got      |${rowText(got, r)}|`);
  }
  if (expected.cursor[0] !== cursor.row || expected.cursor[1] !== cursor.column)
    lines.push(`${what}: cursor expected ${expected.cursor}, got ${cursor.row},${cursor.column}`);
  return lines;
}

const failures = [];
function check(condition, message) {
  if (!condition) failures.push(message);
}

async function launch() {
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--force-device-scale-factor=1'],
  });
}

async function openPage(browser, file, query = '', viewport = {width: 800, height: 500}) {
  const page = await browser.newPage();
  await page.setViewport({...viewport, deviceScaleFactor: 1});
  page.on('pageerror', (e) => failures.push(`${path.basename(file)}: page error: ${e.message}`));
  await page.goto('file://' + file + query);
  await page.waitForFunction(() => window.tildeshow && window.tildeshow.frames() > 0,
                             {timeout: 10000});
  await page.evaluate(() => tildeshow.setTicks(0));
  await page.evaluate(() => tildeshow.settled());
  return page;
}

const screenOf = (page) =>
  page.evaluate(() => ({cells: tildeshow.cells(), cursor: tildeshow.cursor()}));

// Runs a key script on the page and compares the screen after every step
// with the reference; gives the page for further checks.
async function runScript(browser, name, doc, steps, {mono = false} = {}) {
  steps = expandSteps(steps);
  const expected = referenceFrames(doc.image, steps, mono);
  const page = await openPage(browser, doc.page, mono ? '?mono' : '');
  let screen = await screenOf(page);
  let differences = screenDifferences(`${name}, at the start`, expected.frames[0], screen.cells,
                                      screen.cursor);
  for (let i = 0; i < steps.length && differences.length === 0; ++i) {
    await pressStep(page, steps[i]);
    await page.evaluate(() => tildeshow.settled());
    const frame = expected.frames[i + 1];
    if (!frame) {
      differences.push(`${name}: the C++ viewer took no step ${i + 1} (${steps[i]})`);
      break;
    }
    screen = await screenOf(page);
    differences = screenDifferences(`${name}, after step ${i + 1} (${JSON.stringify(steps[i])})`,
                                    frame, screen.cells, screen.cursor);
  }
  failures.push(...differences);
  const running = await page.evaluate(() => tildeshow.running());
  check(running === !expected.quit,
        `${name}: the page ${running ? 'runs' : 'has ended'}, the C++ viewer ${
          expected.quit ? 'quit' : 'runs'}`);
  return {page, expected, screen};
}

const screenText = (cells) => {
  const rows = [];
  for (let r = 0; r < 25; ++r)
    rows.push(cells.slice(r * 160, r * 160 + 160).filter((_, i) => i % 2 === 0)
                  .map((b) => String.fromCharCode(b)).join(''));
  return rows.join('\n');
};

async function keysGroup() {
  const numberedDoc = make('numbered');
  const browser = await launch();
  try {
    const scripts = [
      ['paging', numberedDoc, ['PageDown', 'PageDown', 'PageUp', 'ArrowDown', 'ArrowUp',
                               'ArrowRight', 'ArrowLeft', 'Home']],
      ['End', numberedDoc, ['End', 'ArrowUp', 'Control+End', 'Home']],
      // From the second page the first apple is behind the view: C wraps to it.
      ['search with wrap', numberedDoc, ['PageDown', 'f', 'type:apple', 'Enter', 'c', 'c', 'c']],
      ['search edited and cancelled', numberedDoc,
       ['f', 'type:lime', 'Backspace', 'ArrowLeft', 'Delete', 'Insert', 'x', 'Home', 'Escape']],
      ['label jump', numberedDoc, ['F1', 'F1', 'F1', 'F2']],
      ['go to line', numberedDoc, ['n', 'type:45', 'Enter', 'n', 'type:7', 'Enter']],
      ['auto-scroll by the clock', numberedDoc,
       ['Control+s', {tick: 8}, {tick: 16}, {tick: 24}, 'Space', {tick: 64}, 'Space',
        {tick: 72}, 'Delete', {tick: 90}, 'Alt+s', 'ArrowUp']],
      ['Shift and function keys', numberedDoc, ['Shift+F1', 'F10', 'Home']],
    ];
    for (const [name, doc, steps] of scripts) (await runScript(browser, name, doc, steps)).page.close();

    // The write prompt: the text arrives as a download under the typed name.
    {
      const downloads = path.join(work, 'downloads');
      fs.mkdirSync(downloads, {recursive: true});
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      const {page, expected} = await runScript(browser, 'write prompt', numberedDoc,
                                               ['t', 'type:notes.txt', 'Enter']);
      const file = path.join(downloads, 'notes.txt');
      for (let i = 0; i < 50 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
      const text = execFileSync(tildeshow, ['text', numberedDoc.image]);
      check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file), text) === 0,
            'write prompt: the download notes.txt is not the document text as stored');
      check(expected.written.length === 1 && expected.written[0].bytes === text.length,
            'write prompt: the C++ viewer did not write the text once');
      const outputs = await page.evaluate(() => tildeshow.outputs);
      check(outputs.length === 1 && outputs[0].kind === 'download' && outputs[0].name === 'notes.txt',
            `write prompt: the page's outputs are ${JSON.stringify(outputs.map((o) => o.name))}`);
      await page.close();
    }
    // The viewer's keys are kept from the browser (help, find, save, scrolling);
    // Ctrl with another letter stays the browser's.
    {
      const page = await openPage(browser, numberedDoc.page);
      await page.evaluate(() => {
        window.prevented = {};
        window.addEventListener('keydown', (e) => {
          window.prevented[(e.ctrlKey ? 'Control+' : '') + (e.altKey ? 'Alt+' : '') + e.key] =
              e.defaultPrevented;
        });
      });
      const viewerKeys = ['F1', 'F3', 'F5', 'F10', 'ArrowDown', 'ArrowUp', 'ArrowLeft',
                          'ArrowRight', 'PageDown', 'PageUp', 'Home', 'End', 'Insert', 'Delete',
                          'Control+s', 'Alt+s', 'Space'];
      // Esc last: the viewer quits, and a page that has ended keeps no key.
      for (const k of [...viewerKeys, 'Control+f', 'Escape']) await pressStep(page, k);
      const prevented = await page.evaluate(() => window.prevented);
      const name = (k) => (k === 'Space' ? ' ' : k);
      const leaked = [...viewerKeys, 'Escape'].filter((k) => prevented[name(k)] !== true);
      check(leaked.length === 0, `keys the browser also acted on: ${leaked.join(', ')}`);
      check(prevented['Control+f'] === false, 'Ctrl+F was kept from the browser');
      await page.close();
    }
    // The devices: the printers open the print view, NUL takes the text away.
    for (const [name, kind] of [['LPT1', 'print'], ['prn', 'print'], ['nul', null]]) {
      const {page} = await runScript(browser, `writing to ${name}`, numberedDoc,
                                     ['t', `type:${name}`, 'Enter']);
      const outputs = await page.evaluate(() => tildeshow.outputs.map((o) => o.kind));
      check(JSON.stringify(outputs) === JSON.stringify(kind ? [kind] : []),
            `writing to ${name}: the page's outputs are ${JSON.stringify(outputs)}`);
      await page.close();
    }
    {
      const {page} = await runScript(browser, 'colour page', make('colours'),
                                     ['ArrowRight', 'ArrowLeft']);
      await page.close();
    }
    {
      const {page} = await runScript(browser, 'colour page in mode 7', make('colours'), ['PageDown'],
                                     {mono: true});
      check(await page.evaluate(() => tildeshow.monochrome), 'mode 7: ?mono did not ask for it');
      await page.close();
    }
    {
      const {page, screen} = await runScript(browser, 'hidden text', make('hidden'),
                                             ['ArrowDown', 'ArrowUp', 'PageDown', 'Home']);
      check(!screenText(screen.cells).includes('secret'), 'hidden text: "secret" is on the screen');
      await page.close();
    }
    {
      const doc = make('wait');
      const {page} = await runScript(browser, '~/W', doc, ['x', 'PageDown', 'Home', 'Escape']);
      await page.close();
    }
    {
      const {page, screen} = await runScript(browser, 'a command refused', make('command'),
                                             ['PageDown']);
      const text = screenText(screen.cells);
      check(text.includes('dir /w $x') && text.includes('Commands do not run in a web page.'),
            `a command refused: the screen does not show the command and why:\n${text}`);
      await page.close();
      (await runScript(browser, 'after a refused command', make('command'),
                       ['PageDown', 'Enter', 'ArrowDown'])).page.close();
    }
    {
      // Touch: a tap shows the row of keys, whose PgDn pages; a swipe up by
      // two rows and a half scrolls two lines down.
      const expected = referenceFrames(numberedDoc.image, ['PageDown', 'ArrowDown', 'ArrowDown']);
      const page = await openPage(browser, numberedDoc.page, '',
                                  {width: 800, height: 600, hasTouch: true});
      const box = await (await page.$('#screen')).boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      check(await page.$eval('#touch-keys', (e) => !e.hidden), 'touch: a tap shows no keys');
      await page.tap('#touch-keys button[data-key="5100"]');
      await page.evaluate(() => tildeshow.settled());
      let screen = await screenOf(page);
      failures.push(...screenDifferences('touch, PgDn', expected.frames[1], screen.cells,
                                         screen.cursor));
      const row = box.height / 25;
      const x = box.x + box.width / 2, y = box.y + box.height / 2;
      await page.touchscreen.touchStart(x, y);
      await page.touchscreen.touchMove(x, y - row * 1.5);
      await page.touchscreen.touchMove(x, y - row * 2.5);
      await page.touchscreen.touchEnd();
      await page.evaluate(() => tildeshow.settled());
      screen = await screenOf(page);
      failures.push(...screenDifferences('touch, a swipe up', expected.frames[3], screen.cells,
                                         screen.cursor));
      await page.close();
    }
    {
      // Esc: the end state stays, with a control that starts the document again.
      const {page, expected} = await runScript(browser, 'Esc', numberedDoc, ['PageDown', 'Escape']);
      const ended = await page.$eval('#ended', (e) => !e.hidden);
      check(ended, 'Esc: no "Start again" control after the viewer quit');
      if (ended) await page.click('#restart');
      await page.waitForFunction(() => tildeshow.running());
      await page.evaluate(() => tildeshow.settled());
      const again = await screenOf(page);
      failures.push(...screenDifferences('Esc, started again', expected.frames[0], again.cells,
                                         again.cursor));
      await page.close();
    }
  } finally {
    await browser.close();
  }
}

// --- Screenshot: the canvas's pixels against the cells drawn from the font ----

function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, colourType = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString('ascii', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8) throw new Error('not an 8-bit PNG');
      colourType = body[9];
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = colourType === 6 ? 4 : colourType === 2 ? 3 : 0;
  if (!channels) throw new Error(`PNG colour type ${colourType}`);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? line[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + p) & 0xff;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 3 + k] = line[x * channels + k];
    previous = line;
  }
  return {width, height, rgb: out};
}

const kPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

// The pixels one cell must show (colour screen); with blink on or off, and
// the cursor (two bottom scan lines) drawn or not.
function cellPixels(font, ch, attr, blinkOff, cursor) {
  const bg = kPalette[(attr >> 4) & 7];
  const fg = blinkOff && attr & 0x80 ? bg : kPalette[attr & 15];
  const px = [];
  for (let y = 0; y < 16; ++y) {
    const bits = cursor && y >= 14 ? 0xff : font[ch * 16 + y];
    for (let x = 0; x < 8; ++x) px.push(bits & (0x80 >> x) ? fg : bg);
  }
  return px;
}

async function screenGroup() {
  const font = fs.readFileSync(fontFile);
  check(font.length === 4096, `the font file holds ${font.length} bytes, not 256 glyphs of 16`);
  const tour = path.join(work, 'tour.html');
  execFileSync(tildeshow, ['html', '-o', tour]);
  // The image the page carries, for the reference.
  const carried = /<script type="application\/octet-stream" id="image">([^<]*)<\/script>/
                      .exec(fs.readFileSync(tour, 'utf8'));
  const tourImage = path.join(work, 'tour.exe');
  fs.writeFileSync(tourImage, Buffer.from(carried[1].replace(/\s+/g, ''), 'base64'));
  const browser = await launch();
  try {
    // 640x400 fits once: the canvas shows the screen at its own size.
    const page = await openPage(browser, tour, '', {width: 700, height: 450});
    const {cells, cursor} = await screenOf(page);
    const expected = referenceFrames(tourImage, [], false).frames[0];
    failures.push(...screenDifferences('the tour\'s first screen', expected, cells, cursor));
    const canvas = await page.$('#screen');
    const box = await canvas.boundingBox();
    check(box.width === 640 && box.height === 400,
          `the canvas shows ${box.width}x${box.height} CSS pixels, not 640x400`);
    const shot = decodePng(await canvas.screenshot({type: 'png'}));
    check(shot.width === 640 && shot.height === 400, `the screenshot is ${shot.width}x${shot.height}`);
    let wrongCells = 0;
    const listed = [];
    for (let i = 0; i < 2000 && shot.width === 640; ++i) {
      const ch = cells[2 * i], attr = cells[2 * i + 1];
      const r = Math.floor(i / 80), c = i % 80;
      const atCursor = r === cursor.row && c === cursor.column;
      const got = [];
      for (let y = 0; y < 16; ++y)
        for (let x = 0; x < 8; ++x) {
          const o = ((r * 16 + y) * 640 + c * 8 + x) * 3;
          got.push((shot.rgb[o] << 16) | (shot.rgb[o + 1] << 8) | shot.rgb[o + 2]);
        }
      const matches = [false, true].some((blinkOff) =>
        [false, atCursor].some((withCursor) =>
          cellPixels(font, ch, attr, blinkOff, withCursor).every((p, k) => p === got[k])));
      if (!matches && ++wrongCells <= 5) listed.push(`row ${r} col ${c} (char ${ch}, attr ${attr})`);
    }
    check(wrongCells === 0, `the screenshot differs from the font's pixels in ${wrongCells} cells: ${
      listed.join(', ')}`);

    // Reading and finding: the title and the text as plain text.
    const title = await page.title();
    check(title === 'tildeshow', `the page title is "${title}"`);
    // The text as the reader sees it: the glyphs, no markup.
    const text = await page.$eval('#text', (e) => e.textContent);
    const utf8 = execFileSync(tildeshow, ['text', '--utf8', tourImage]).toString();
    check(utf8.includes('~#1~71 F1  The keys') && text.includes('\n F1  The keys') &&
              !text.includes('~71'),
          'the page\'s plain text still holds markup');
    check(text.includes('    Esc        quit\n') && text.includes('╔═══'),
          'the page\'s plain text lacks the tour\'s lines');
    // The browser's own find reaches it.
    check(await page.evaluate(() => window.find('Self-displaying executables')),
          'the browser\'s find does not find the text');
    const hiddenBox = await page.$eval('#text', (e) => e.getBoundingClientRect().width);
    check(hiddenBox <= 1, 'the plain text takes room on the page');

    // A reader who asks the system for more contrast gets the monochrome screen.
    {
      const contrast = await browser.newPage();
      // Through CDP itself: puppeteer's own call does not know this feature.
      await (await contrast.createCDPSession()).send('Emulation.setEmulatedMedia', {
        features: [{name: 'prefers-contrast', value: 'more'}],
      });
      await contrast.goto('file://' + tour);
      await contrast.waitForFunction(() => window.tildeshow && tildeshow.frames() > 0);
      await contrast.evaluate(() => tildeshow.settled());
      check(await contrast.evaluate(() => tildeshow.monochrome),
            'prefers-contrast: more did not give the monochrome screen');
      const mono = await screenOf(contrast);
      const expectedMono = referenceFrames(tourImage, [], true).frames[0];
      failures.push(...screenDifferences('the tour in mode 7', expectedMono, mono.cells, mono.cursor));
      await contrast.close();
    }

    // Whole factors: twice the size where twice fits, never a fraction.
    await page.setViewport({width: 1500, height: 900, deviceScaleFactor: 1});
    await page.waitForFunction(() => innerWidth === 1500);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    const bigger = await canvas.boundingBox();
    check(bigger.width === 1280 && bigger.height === 800,
          `at 1500x900 the canvas is ${bigger.width}x${bigger.height}, not 1280x800`);
    await page.close();
  } finally {
    await browser.close();
  }
}

// --- Offline: from file:// with every other request failed ----------------------

async function offlineGroup() {
  const doc = make('numbered');
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const refused = [];
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      // The viewer's WebAssembly is inside the page as a data: URL.
      if (/^(file|data):/.test(request.url())) {
        request.continue();
      } else {
        refused.push(request.url());
        request.abort('internetdisconnected');
      }
    });
    page.on('pageerror', (e) => failures.push(`offline: page error: ${e.message}`));
    await page.goto('file://' + doc.page);
    await page.waitForFunction(() => window.tildeshow && window.tildeshow.frames() > 0,
                               {timeout: 10000});
    await page.evaluate(() => tildeshow.settled());
    await page.keyboard.press('PageDown');
    await page.evaluate(() => tildeshow.settled());
    const screen = await screenOf(page);
    const expected = referenceFrames(doc.image, ['PageDown'], false).frames[1];
    failures.push(...screenDifferences('offline, after PgDn', expected, screen.cells, screen.cursor));
    check(refused.length === 0, `offline: the page asked for ${refused.join(', ')}`);
    await page.close();
  } finally {
    await browser.close();
  }
}

const groups = {keys: keysGroup, screen: screenGroup, offline: offlineGroup};
if (!groups[group]) {
  console.error(`browser_test: no group ${group}`);
  process.exit(2);
}
try {
  await groups[group]();
} catch (e) {
  failures.push(`browser ${group}: ${e.stack || e}`);
}
if (failures.length) {
  console.log(failures.join('\n'));
  process.exit(1);
}
console.log(`browser ${group}: passed`);
