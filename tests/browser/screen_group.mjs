// The screen: the tour's first screen as a screenshot of the canvas, pixel
// for pixel the font's; the page's title and plain text; mode 7 for more
// contrast; the screen's size and place in windows of every kind; the
// resting screen for a reader who asks for less motion.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {check, failures, fontFile, openPage, referenceFrames, screenDifferences, screenOf,
        tildeshow, work} from './harness.mjs';
import {decodePng} from './png.mjs';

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

async function screenshot(page, tourImage, font) {
  const {cells, cursor} = await screenOf(page);
  const expected = referenceFrames(tourImage, []).frames[0];
  failures.push(...screenDifferences('the tour\'s first screen', expected, cells, cursor));
  // Without the focus, so that no focus ring lies over the screen.
  await page.evaluate(() => document.getElementById('screen').blur());
  const canvas = await page.$('#screen');
  const box = await canvas.boundingBox();
  check(box.width === 640 && box.height === 400,
        `the canvas shows ${box.width}x${box.height} CSS pixels, not 640x400`);
  const shot = decodePng(Buffer.from(await canvas.screenshot({type: 'png'})));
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
}

async function readingAndFinding(page, tourImage) {
  const title = await page.title();
  check(title === 'tildeshow', `the page title is "${title}"`);
  // The text as the reader sees it: the glyphs, no markup.
  const text = await page.$eval('#text', (e) => e.textContent);
  const utf8 = execFileSync(tildeshow, ['text', '--utf8', tourImage]).toString();
  check(utf8.includes('~#1~71 F1  The keys') && text.includes('\n F1  The keys') &&
            !text.includes('~71'),
        'the page\'s plain text still holds markup');
  check(text.includes('    Esc        quit\n') && text.includes('\u2554\u2550\u2550\u2550'),
        'the page\'s plain text lacks the tour\'s lines');
  // The browser's own find reaches it (Chromium's window.find; Firefox's
  // needs a selection it can move, which a test page has not).
  if (page.browser().process() && !/firefox/i.test(await page.browser().version()))
    check(await page.evaluate(() => window.find('Self-displaying executables')),
          'the browser\'s find does not find the text');
  const hiddenBox = await page.$eval('#text', (e) => e.getBoundingClientRect().width);
  check(hiddenBox <= 1, 'the plain text takes room on the page');
}

// Windows of every kind, and where the screen must lie in each: inside the
// window, on whole device pixels, with the panel under it inside too. The
// size, where it is known: the largest whole factor that fits, or the whole
// width (a phone, a window narrower than 640 pixels).
const kWindows = [
  ['600x450 at 1', {width: 600, height: 450, deviceScaleFactor: 1}, '', [600, 375]],
  ['700x450 at 1', {width: 700, height: 450, deviceScaleFactor: 1}, '', [640, 400]],
  ['1500x900 at 1', {width: 1500, height: 900, deviceScaleFactor: 1}, '', [1280, 800]],
  ['1280x800 at 1, after Esc', {width: 1280, height: 800, deviceScaleFactor: 1}, 'Escape', [640, 400]],
  ['1280x720 at 1.5', {width: 1280, height: 720, deviceScaleFactor: 1.5}, '', [1280, 800]],
  ['1280x720 at 1.75', {width: 1280, height: 720, deviceScaleFactor: 1.75}, '', [1920, 1200]],
  ['1920x1080 at 3', {width: 1920, height: 1080, deviceScaleFactor: 3}, '', [5120, 3200]],
  ['390x844 at 3, a phone', {width: 390, height: 844, deviceScaleFactor: 3}, 'touch', [1170, 731]],
  ['568x320 at 3, a phone held sideways', {width: 568, height: 320, deviceScaleFactor: 3}, 'touch', null],
  // 1280x720 at 200% zoom: larger than the 640x400 device pixels of 100%.
  ['640x360 at 2, zoomed in', {width: 640, height: 360, deviceScaleFactor: 2}, '', 'larger'],
];

async function windows(browsers, tour) {
  for (const [name, viewport, how, size] of kWindows) {
    const page = await openPage(browsers, tour, {viewport, setting: how === 'touch' ? 'touch' : ''});
    if (how === 'Escape') {
      await page.keyboard.press('Escape');
      await page.evaluate(() => tildeshow.settled());
    }
    const got = await page.evaluate(() => {
      const inside = (e) => {
        const r = e.getBoundingClientRect();
        return r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.01 &&
               r.bottom <= innerHeight + 0.01;
      };
      const shown = [...document.querySelectorAll('#panel button, #panel a, .key-row')]
                        .filter((e) => e.getClientRects().length && !e.closest('.key-row button'));
      const canvas = document.getElementById('screen');
      const r = canvas.getBoundingClientRect();
      const restart = document.getElementById('restart');
      return {
        device: [r.left, r.top, r.width, r.height].map((v) => v * devicePixelRatio),
        inside: inside(canvas),
        outside: shown.filter((e) => !inside(e)).map((e) => e.textContent.trim()),
        restart: restart.getClientRects().length > 0 && inside(restart),
      };
    });
    // On whole device pixels (as near as the engine's layout units come),
    // and no edge blended with its neighbour: the title bar's corners in
    // its grey, the page's black just beside them.
    const ratio = viewport.deviceScaleFactor;
    check(got.device.every((v) => Math.abs(v - Math.round(v)) <= ratio / 64 + 0.001),
          `${name}: the screen lies at ${got.device} device pixels, between whole ones`);
    const [x, y, w, h] = got.device.map(Math.round);
    await page.evaluate(() => document.getElementById('screen').blur());
    const shot = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
    const pixel = (px, py) => {
      const o = (py * shot.width + px) * 3;
      return (shot.rgb[o] << 16) | (shot.rgb[o + 1] << 8) | shot.rgb[o + 2];
    };
    // (After Esc the status line is blank, in blue.)
    const corners = [[x, y, 0xaaaaaa], [x + w - 1, y, 0xaaaaaa],
                     [x, y + h - 1, how === 'Escape' ? 0x0000aa : 0xaaaaaa], [x - 1, y, 0],
                     [x + w, y, 0]]
                        .filter(([px]) => px >= 0 && px < shot.width)
                        .filter(([px, py, rgb]) => pixel(px, py) !== rgb);
    check(corners.length === 0, `${name}: at the screen's edges ${corners.map(([px, py, rgb]) =>
      `(${px},${py}) is ${pixel(px, py).toString(16)}, not ${rgb.toString(16)}`).join('; ')}`);
    check(got.inside, `${name}: the screen is not inside the window`);
    check(got.outside.length === 0, `${name}: outside the window: ${got.outside.join(', ')}`);
    check(Math.abs(w * 400 - h * 640) <= 640, `${name}: the screen is ${w}x${h}, not 8 by 5`);
    if (Array.isArray(size))
      check(w === size[0] && h === size[1], `${name}: the screen is ${w}x${h} device pixels, not ${size}`);
    if (size === 'larger') check(w > 640, `${name}: the screen stays ${w}x${h} device pixels`);
    if (how === 'Escape') check(got.restart, `${name}: "Start again" is not inside the window`);
    await page.close();
  }
}

// Less motion: nothing is drawn while the page waits, the cursor shown; a
// page without the setting draws the cursor's blinking.
async function reducedMotion(browsers, tour) {
  for (const setting of ['reducedMotion', '']) {
    const page = await openPage(browsers, tour, {setting});
    const before = await page.evaluate(() => tildeshow.draws());
    await new Promise((r) => setTimeout(r, 2000));
    const drawn = (await page.evaluate(() => tildeshow.draws())) - before;
    if (setting) check(drawn === 0, `less motion: ${drawn} drawings in 2 s of waiting`);
    else check(drawn > 0, 'blinking: nothing drawn in 2 s of waiting');
    await page.close();
  }
}

export async function screenGroup(browsers) {
  const font = fs.readFileSync(fontFile);
  check(font.length === 4096, `the font file holds ${font.length} bytes, not 256 glyphs of 16`);
  const tour = path.join(work, 'tour.html');
  execFileSync(tildeshow, ['html', '-o', tour]);
  // The image the page carries, for the reference.
  const carried = /<script type="application\/octet-stream" id="image">([^<]*)<\/script>/
                      .exec(fs.readFileSync(tour, 'utf8'));
  const tourImage = path.join(work, 'tour.exe');
  fs.writeFileSync(tourImage, Buffer.from(carried[1].replace(/\s+/g, ''), 'base64'));

  // 640x400 fits once: the canvas shows the screen at its own size.
  const page = await openPage(browsers, tour, {viewport: {width: 700, height: 450}});
  await screenshot(page, tourImage, font);
  await readingAndFinding(page, tourImage);
  await page.close();

  // A reader who asks the system for more contrast gets the monochrome screen.
  const contrast = await openPage(browsers, tour, {setting: 'moreContrast'});
  check(await contrast.evaluate(() => tildeshow.monochrome),
        'prefers-contrast: more did not give the monochrome screen');
  const mono = await screenOf(contrast);
  failures.push(...screenDifferences('the tour in mode 7', referenceFrames(tourImage, [], true).frames[0],
                                     mono.cells, mono.cursor));
  await contrast.close();

  await windows(browsers, tour);
  await reducedMotion(browsers, tour);
}
