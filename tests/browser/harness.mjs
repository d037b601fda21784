// What the browser tests share: the two engines (Debian's chromium through
// the DevTools protocol, Debian's firefox-esr through WebDriver BiDi, both
// driven by puppeteer-core), documents made by tildeshow itself, the C++
// viewer's frames for the same keys (browser_reference), and the comparison
// of a page's screen with them.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import path from 'node:path';

const env = (name) => {
  if (!process.env[name]) throw new Error(`${name} is not set`);
  return process.env[name];
};
export const work = env('WORK');
export const tildeshow = env('TILDESHOW');
const reference = env('BROWSER_REFERENCE');
export const fontFile = env('VGA_FONT');

export const engines = {
  chromium: process.env.CHROMIUM || '/usr/bin/chromium',
  firefox: process.env.FIREFOX || '/usr/bin/firefox-esr',
};

export let puppeteer = null;
try {
  puppeteer = createRequire(path.join(env('NODE_MODULES'), 'x.js'))('puppeteer-core');
} catch {
  puppeteer = null;
}

// --- Failures ------------------------------------------------------------------

export const failures = [];
export function check(condition, message) {
  if (!condition) failures.push(message);
}

// --- Browsers ------------------------------------------------------------------

// A reader's settings the page reacts to. Chromium takes them page by page
// through the DevTools protocol; Firefox at its start, as preferences, so
// each set has a browser of its own there.
const kFirefoxPrefs = {
  touch: {'ui.primaryPointerCapabilities': 1, 'ui.allPointerCapabilities': 1,
          'dom.w3c_touch_events.enabled': 1},
  reducedMotion: {'ui.prefersReducedMotion': 1},
  moreContrast: {'browser.display.prefers_contrast': 1, 'ui.useAccessibilityTheme': 1},
  noScript: {'javascript.enabled': false},
};

export class Browsers {
  constructor(engine) {
    this.engine = engine;
    this.launched = new Map();
  }
  async browser(setting = '') {
    const key = this.engine === 'firefox' ? setting : '';
    if (!this.launched.has(key)) this.launched.set(key, this.launch(kFirefoxPrefs[key] || {}));
    return this.launched.get(key);
  }
  launch(prefs) {
    if (this.engine === 'firefox') {
      // Headless Firefox would wait for ever in its print dialog: it prints
      // to a file at once instead.
      const printer = 'print.printer_Mozilla_Save_to_PDF.';
      return puppeteer.launch({
        browser: 'firefox', executablePath: engines.firefox, headless: true,
        protocol: 'webDriverBiDi',
        extraPrefsFirefox: {
          'print.always_print_silent': true, 'print.show_print_progress': false,
          'print_printer': 'Mozilla Save to PDF', [`${printer}print_to_file`]: true,
          [`${printer}print_to_filename`]: path.join(work, 'printed.pdf'), ...prefs,
        },
      });
    }
    const root = process.getuid && process.getuid() === 0;
    return puppeteer.launch({
      executablePath: engines.chromium,
      headless: true,
      args: [...(root ? ['--no-sandbox'] : []), '--disable-gpu', '--force-device-scale-factor=1'],
    });
  }
  async close() {
    for (const b of this.launched.values()) await (await b).close();
  }

  // A new page of the browser for a setting, the setting in force; with
  // downloads, what it downloads goes into that folder. An error of the page
  // is a failure; so is a refusal of its policy, unless the test provokes one.
  async newPage({setting = '', viewport = {width: 800, height: 500}, downloads = null,
                 refusals = false} = {}) {
    const browser = await this.browser(setting);
    const chromium = this.engine === 'chromium';
    let page;
    if (downloads && !chromium) {
      fs.mkdirSync(downloads, {recursive: true});
      const context = await browser.createBrowserContext({
        downloadBehavior: {policy: 'allow', downloadPath: downloads},
      });
      page = await context.newPage();
    } else {
      page = await browser.newPage();
    }
    if (downloads && chromium) {
      fs.mkdirSync(downloads, {recursive: true});
      await (await browser.target().createCDPSession())
          .send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    }
    await page.setViewport({deviceScaleFactor: 1, ...viewport,
                            ...(setting === 'touch' ? {hasTouch: true, isMobile: chromium} : {})});
    if (chromium && setting === 'reducedMotion')
      await page.emulateMediaFeatures([{name: 'prefers-reduced-motion', value: 'reduce'}]);
    if (chromium && setting === 'moreContrast') {
      // Through CDP itself: puppeteer's own call does not know this feature.
      await (await page.createCDPSession()).send('Emulation.setEmulatedMedia', {
        features: [{name: 'prefers-contrast', value: 'more'}],
      });
    }
    if (chromium && setting === 'noScript') await page.setJavaScriptEnabled(false);
    page.on('pageerror', (e) => {
      if (!(refusals && /Content-Security-Policy/.test(e.message)))
        failures.push(`${page.url()}: page error: ${e.message}`);
    });
    return page;
  }
}

// --- Documents, made by tildeshow itself ---------------------------------------

// A text too large for one image: a book, NAME.exe and its parts, and its
// page, which carries them all.
export function makeBook(name, text, title = `The ${name} book`) {
  return {...make(name, text, title), book: true};
}

export function make(name, text, title = `The ${name} document`) {
  const source = path.join(work, `${name}.txt`);
  fs.writeFileSync(source, text);
  const image = path.join(work, `${name}.exe`);
  // Markup warnings (a colour cut by the view's edge, on purpose) stay quiet.
  execFileSync(tildeshow, ['make', source, '-o', image, '-t', title, '--html'],
               {stdio: ['ignore', 'ignore', 'pipe']});
  return {image, page: path.join(work, `${name}.html`)};
}

export const numberedText = Array.from({length: 60}, (_, i) => {
  const n = i + 1;
  if (n === 40) return '~#1Line 40, the first label';
  if (n === 52) return '~#1Line 52, the label again';
  return `Line ${n}` + (n === 10 || n === 50 ? ' holds an apple' : '');
}).join('\n') + '\n';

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
  'Control+s': 0x1f13, 'Alt+s': 0x1f00,
};
for (let n = 1; n <= 10; ++n) kNamedWords[`F${n}`] = (0x3a + n) << 8;

export function wordOf(key) {
  if (key in kNamedWords) return kNamedWords[key];
  if (/^[a-z]$/.test(key)) return (kLetterScans[key] << 8) | key.charCodeAt(0);
  if (/^[A-Z]$/.test(key)) return (kLetterScans[key.toLowerCase()] << 8) | key.charCodeAt(0);
  if (/^[1-9]$/.test(key)) return ((Number(key) + 1) << 8) | key.charCodeAt(0);
  if (key === '0') return 0x0b30;
  if (key === '.') return 0x342e;
  if (key === ' ') return 0x3920;
  throw new Error(`no BIOS word for ${key}`);
}

// A step: a key name, "type:TEXT" (one step a character), or {tick: N}.
export function expandSteps(steps) {
  const out = [];
  for (const s of steps) {
    if (typeof s === 'string' && s.startsWith('type:')) out.push(...[...s.slice(5)]);
    else out.push(s);
  }
  return out;
}

export function referenceFrames(image, steps, mono = false, book = false) {
  const events = steps.map((s) =>
    typeof s === 'object' ? `tick=${s.tick}` : wordOf(s).toString(16).padStart(4, '0'));
  const args = [...(mono ? ['--mono'] : []), ...(book ? ['--book'] : []), image, ...events];
  try {
    return JSON.parse(execFileSync(reference, args, {maxBuffer: 64 << 20, stdio: 'pipe'}));
  } catch (e) {
    throw new Error(`browser_reference ${args.join(' ')}: ${e.stderr || e.message}`);
  }
}

export async function pressStep(page, step) {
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
export function screenDifferences(what, expected, cells, cursor) {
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

export const screenText = (cells) => {
  const rows = [];
  for (let r = 0; r < 25; ++r)
    rows.push(cells.slice(r * 160, r * 160 + 160).filter((_, i) => i % 2 === 0)
                  .map((b) => String.fromCharCode(b)).join(''));
  return rows.join('\n');
};

export const screenOf = (page) =>
  page.evaluate(() => ({cells: tildeshow.cells(), cursor: tildeshow.cursor()}));

// Opens a page and waits until its viewer waits for a key, the clock held.
export async function openPage(browsers, file, {query = '', ...options} = {}) {
  const page = await browsers.newPage(options);
  await page.goto('file://' + file + query);
  await page.waitForFunction(() => window.tildeshow && window.tildeshow.frames() > 0,
                             {timeout: 10000});
  await page.evaluate(() => tildeshow.setTicks(0));
  await page.evaluate(() => tildeshow.settled());
  return page;
}

// Runs a key script on the page and compares the screen after every step
// with the reference; gives the page for further checks.
export async function runScript(browsers, name, doc, steps, {mono = false, downloads = null} = {}) {
  steps = expandSteps(steps);
  const expected = referenceFrames(doc.image, steps, mono, doc.book);
  const page = await openPage(browsers, doc.page, {query: mono ? '?mono' : '', downloads});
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
