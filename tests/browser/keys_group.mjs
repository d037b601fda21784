// The keys: scripts of keys on small documents, the screen after every step
// equal to the C++ viewer's; browser key events of several layouts as BIOS
// words, or left to the browser; the focus free to leave the screen; what
// the write prompt gives (a download, the print view, nothing); touch.

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import {check, failures, make, numberedText, openPage, referenceFrames, runScript,
        screenDifferences, screenOf, screenText, tildeshow, work} from './harness.mjs';

const documents = {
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

// Key events as browsers of each layout send them, and the BIOS word each
// must give; null: the key stays the browser's (the page does not take it).
const S = {shiftKey: true}, C = {ctrlKey: true}, A = {altKey: true};
const kKeyTable = [
  // US
  ['US f', {key: 'f', code: 'KeyF'}, 0x2166],
  ['US Shift+F', {key: 'F', code: 'KeyF', ...S}, 0x2146],
  ['US Ctrl+S', {key: 's', code: 'KeyS', ...C}, 0x1f13],
  ['US Alt+S', {key: 's', code: 'KeyS', ...A}, 0x1f00],
  ['US Alt+F', {key: 'f', code: 'KeyF', ...A}, 0x2100],
  ['US F3', {key: 'F3', code: 'F3'}, 0x3d00],
  ['US Shift+Down', {key: 'ArrowDown', code: 'ArrowDown', ...S}, 0x5000],
  ['keypad 7, Num Lock on', {key: '7', code: 'Numpad7'}, 0x4737],
  ['keypad 7, Num Lock off', {key: 'Home', code: 'Numpad7'}, 0x4700],
  ['Ctrl+Backspace', {key: 'Backspace', code: 'Backspace', ...C}, 0x0e7f],
  ['Space', {key: ' ', code: 'Space'}, 0x3920],
  ['Enter', {key: 'Enter', code: 'Enter'}, 0x1c0d],
  ['a character without a place', {key: '.', code: ''}, 0x342e],
  // Left to the browser: the viewer does nothing with these.
  ['Tab', {key: 'Tab', code: 'Tab'}, null],
  ['Shift+Tab', {key: 'Tab', code: 'Tab', ...S}, null],
  ['Ctrl+F (the browser\'s find)', {key: 'f', code: 'KeyF', ...C}, null],
  ['Ctrl+F5', {key: 'F5', code: 'F5', ...C}, null],
  ['Shift+F5', {key: 'F5', code: 'F5', ...S}, null],
  ['Ctrl+F4', {key: 'F4', code: 'F4', ...C}, null],
  ['Shift+F10', {key: 'F10', code: 'F10', ...S}, null],
  ['Alt+D', {key: 'd', code: 'KeyD', ...A}, null],
  ['Alt+1', {key: '1', code: 'Digit1', ...A}, null],
  ['Ctrl+End', {key: 'End', code: 'End', ...C}, null],
  ['Ctrl+Enter', {key: 'Enter', code: 'Enter', ...C}, null],
  ['Alt+Left', {key: 'ArrowLeft', code: 'ArrowLeft', ...A}, null],
  ['Meta+S', {key: 's', code: 'KeyS', metaKey: true}, null],
  ['a dead key', {key: 'Dead', code: 'BracketLeft'}, null],
  // German
  ['German z on KeyY', {key: 'z', code: 'KeyY'}, 0x2c7a],
  ['German \u00df', {key: '\u00df', code: 'Minus'}, 0x0ce1],
  ['German \u00f6', {key: '\u00f6', code: 'Semicolon'}, 0x2794],
  ['German AltGr+Q: @', {key: '@', code: 'KeyQ', ...C, ...A}, 0x1040],
  // French
  ['French a on KeyQ', {key: 'a', code: 'KeyQ'}, 0x1e61],
  ['French \u00e9 on Digit2', {key: '\u00e9', code: 'Digit2'}, 0x0382],
  ['French & on Digit1', {key: '&', code: 'Digit1'}, 0x0226],
  // Dvorak: letters by what they are, wherever they lie
  ['Dvorak f on KeyY', {key: 'f', code: 'KeyY'}, 0x2166],
  ['Dvorak u on KeyF', {key: 'u', code: 'KeyF'}, 0x1675],
  ['Dvorak Ctrl+S on Semicolon', {key: 's', code: 'Semicolon', ...C}, 0x1f13],
  ['Dvorak Alt+T on KeyK', {key: 't', code: 'KeyK', ...A}, 0x1400],
  // Russian, Hebrew, Greek: the Latin letter of the physical key
  ['Russian \u0430 on KeyF', {key: '\u0430', code: 'KeyF'}, 0x2100],
  ['Russian \u0435 on KeyT', {key: '\u0435', code: 'KeyT'}, 0x1400],
  ['Russian \u0442 on KeyN', {key: '\u0442', code: 'KeyN'}, 0x3100],
  ['Russian Ctrl+\u044b on KeyS', {key: '\u044b', code: 'KeyS', ...C}, 0x1f13],
  ['Hebrew \u05db on KeyF', {key: '\u05db', code: 'KeyF'}, 0x2100],
  ['Greek \u03c6 on KeyF', {key: '\u03c6', code: 'KeyF'}, 0x21ed],
  ['Greek Ctrl+\u03c3 on KeyS', {key: '\u03c3', code: 'KeyS', ...C}, 0x1f13],
];

async function keyTable(browsers, doc) {
  const page = await openPage(browsers, doc.page);
  const results = await page.evaluate((table) => table.map(([, init]) => {
    const word = tildeshow.keyWordOf(init);
    const event = new KeyboardEvent('keydown', {...init, bubbles: true, cancelable: true});
    const taken = !document.getElementById('screen').dispatchEvent(event);
    return {word, taken};
  }), kKeyTable);
  const hex = (w) => (w === null ? 'left to the browser' : `0x${w.toString(16).padStart(4, '0')}`);
  kKeyTable.forEach(([name, , expected], i) => {
    const {word, taken} = results[i];
    check(word === expected, `keys: ${name} gives ${hex(word)}, not ${hex(expected)}`);
    check(taken === (expected !== null),
          `keys: ${name} is ${taken ? 'kept from' : 'left to'} the browser`);
  });
  await page.close();
}

// Tab takes the focus on from the screen, and Shift+Tab back to it; the
// screen shows that it has the focus.
async function focusCanLeave(browsers, doc) {
  const page = await openPage(browsers, doc.page);
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
  const ring = () => page.$eval('#screen-area', (e) => getComputedStyle(e, '::after').boxShadow);
  check(await focused() === 'screen', `focus: the page starts with ${await focused()} focused`);
  check(/inset/.test(await ring()), 'focus: the focused screen shows no focus ring');
  await page.keyboard.press('Tab');
  check(await focused() !== 'screen', 'focus: Tab leaves the focus on the screen');
  check(!/inset/.test(await ring()), 'focus: the screen shows a focus ring without the focus');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  check(await focused() === 'screen', `focus: Shift+Tab goes to ${await focused()}, not the screen`);
  await page.close();
}

export async function keysGroup(browsers) {
  const numbered = make('numbered', numberedText);
  const scripts = [
    ['paging', numbered, ['PageDown', 'PageDown', 'PageUp', 'ArrowDown', 'ArrowUp',
                          'ArrowRight', 'ArrowLeft', 'Home']],
    ['End', numbered, ['End', 'ArrowUp', 'Home']],
    // From the second page the first apple is behind the view: C wraps to it.
    ['search with wrap', numbered, ['PageDown', 'f', 'type:apple', 'Enter', 'c', 'c', 'c']],
    ['search edited and cancelled', numbered,
     ['f', 'type:lime', 'Backspace', 'ArrowLeft', 'Delete', 'Insert', 'x', 'Home', 'Escape']],
    ['label jump', numbered, ['F1', 'F1', 'F1', 'F2']],
    ['go to line', numbered, ['n', 'type:45', 'Enter', 'n', 'type:7', 'Enter']],
    ['auto-scroll by the clock', numbered,
     ['Control+s', {tick: 8}, {tick: 16}, {tick: 24}, 'Space', {tick: 64}, 'Space',
      {tick: 72}, 'Delete', {tick: 90}, 'Alt+s', 'ArrowUp']],
    ['function keys', numbered, ['F10', 'Home']],
    ['colour page', make('colours', documents.colours), ['ArrowRight', 'ArrowLeft']],
    ['~/W', make('wait', documents.wait), ['x', 'PageDown', 'Home', 'Escape']],
    ['after a refused command', make('command', documents.command),
     ['PageDown', 'Enter', 'ArrowDown']],
  ];
  for (const [name, doc, steps] of scripts) await (await runScript(browsers, name, doc, steps)).page.close();

  await keyTable(browsers, numbered);
  await focusCanLeave(browsers, numbered);

  {
    const {page} = await runScript(browsers, 'colour page in mode 7', make('colours', documents.colours),
                                   ['PageDown'], {mono: true});
    check(await page.evaluate(() => tildeshow.monochrome), 'mode 7: ?mono did not ask for it');
    await page.close();
  }
  {
    const {page, screen} = await runScript(browsers, 'hidden text', make('hidden', documents.hidden),
                                           ['ArrowDown', 'ArrowUp', 'PageDown', 'Home']);
    check(!screenText(screen.cells).includes('secret'), 'hidden text: "secret" is on the screen');
    await page.close();
  }
  {
    const {page, screen} = await runScript(browsers, 'a command refused',
                                           make('command', documents.command), ['PageDown']);
    const text = screenText(screen.cells);
    check(text.includes('dir /w $x') && text.includes('Commands do not run in a web page.'),
          `a command refused: the screen does not show the command and why:\n${text}`);
    await page.close();
  }

  // The write prompt: the text arrives as a download under the typed name.
  {
    const downloads = path.join(work, 'downloads');
    const {page, expected} = await runScript(browsers, 'write prompt', numbered,
                                             ['t', 'type:notes.txt', 'Enter'], {downloads});
    const file = path.join(downloads, 'notes.txt');
    for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
    const text = execFileSync(tildeshow, ['text', numbered.image]);
    check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file), text) === 0,
          'write prompt: the download notes.txt is not the document text as stored');
    check(expected.written.length === 1 && expected.written[0].bytes === text.length,
          'write prompt: the C++ viewer did not write the text once');
    const outputs = await page.evaluate(() => tildeshow.outputs);
    check(outputs.length === 1 && outputs[0].kind === 'download' && outputs[0].name === 'notes.txt',
          `write prompt: the page's outputs are ${JSON.stringify(outputs.map((o) => o.name))}`);
    await page.close();
  }
  // The devices: the printers open the print view, and the next key goes
  // to the viewer again; NUL, CON and the serial ports take the text away.
  for (const [name, kind] of [['LPT1', 'print'], ['prn', 'print'], ['lpt3', 'print'], ['nul', null],
                              ['CON', null], ['com1.txt', null]]) {
    const {page} = await runScript(browsers, `writing to ${name}`, numbered,
                                   ['t', `type:${name}`, 'Enter', 'PageDown']);
    const outputs = await page.evaluate(() => tildeshow.outputs.map((o) => o.kind));
    check(JSON.stringify(outputs) === JSON.stringify(kind ? [kind] : []),
          `writing to ${name}: the page's outputs are ${JSON.stringify(outputs)}`);
    if (kind === 'print') {
      const focused = await page.evaluate(() => document.activeElement.id);
      check(focused === 'screen', `writing to ${name}: after printing ${focused || 'nothing'} has the focus`);
      const framesLeft = await page.evaluate(() => {
        for (const f of document.querySelectorAll('.print-frame'))
          f.contentWindow.dispatchEvent(new Event('afterprint'));
        return document.querySelectorAll('.print-frame').length;
      });
      check(framesLeft === 0, `writing to ${name}: the print frame stays after printing`);
    }
    await page.close();
  }
  await touchKeys(browsers, numbered);
  {
    // Esc: the end state stays, with a control that starts the document again.
    const {page, expected} = await runScript(browsers, 'Esc', numbered, ['PageDown', 'Escape']);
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
}

// Touch: the rows of keys show on a touch screen; PgDn pages, a swipe up by
// two rows and a half scrolls two lines down; F, the Type key (the phone's
// keyboard) and Enter find.
async function touchKeys(browsers, doc) {
  const expected = referenceFrames(doc.image, ['PageDown', 'ArrowDown', 'ArrowDown', 'f', 'a',
                                               'p', 'p', 'l', 'e', 'Enter']);
  const page = await openPage(browsers, doc.page, {setting: 'touch',
                                                   viewport: {width: 800, height: 700}});
  const box = await (await page.$('#screen')).boundingBox();
  check(await page.$eval('#touch-keys', (e) => !e.hidden), 'touch: no keys on a touch screen');
  const compare = async (what, frame) => {
    await page.evaluate(() => tildeshow.settled());
    const screen = await screenOf(page);
    failures.push(...screenDifferences(`touch, ${what}`, frame, screen.cells, screen.cursor));
  };
  await page.tap('#touch-keys button[aria-label="Page down"]');
  await compare('PgDn', expected.frames[1]);
  const row = box.height / 25;
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchMove(x, y - row * 1.5);
  await page.touchscreen.touchMove(x, y - row * 2.5);
  await page.touchscreen.touchEnd();
  await compare('a swipe up', expected.frames[3]);
  await page.tap('#touch-keys button[data-key="2166"]');
  await page.tap('#keyboard');
  check(await page.evaluate(() => document.activeElement.id) === 'type-box',
        'touch: the Type key does not focus the text box');
  for (const c of 'apple') await page.keyboard.sendCharacter(c);
  await page.tap('#touch-keys button[aria-label="Enter"]');
  await compare('F, apple typed and Enter', expected.frames[10]);
  await page.close();
}
