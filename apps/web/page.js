// The page around the viewer: the 80x25 screen on a canvas, the keyboard
// as BIOS key events, the PC's clock, and what the viewer writes. The viewer
// itself (compiled to WebAssembly) runs the document; this script only
// shows the machine's video memory and cursor and feeds it keys and ticks.
'use strict';

function tildeshowStart() {
  const kColumns = 80;
  const kRows = 25;
  const kCells = kColumns * kRows;
  const kCellWidth = 8;
  const kCellHeight = 16;
  const kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const kMonoNormal = 0xaaaaaa;
  const kMonoBright = 0xffffff;
  // The PC's timer: 65,536 counts of a 1,193,182 Hz clock a tick; the count
  // starts again at midnight.
  const kTickMs = (65536 / 1193182) * 1000;
  const kTicksPerDay = 0x1800b0;
  // A VGA text screen refreshes 70 times a second; the cursor changes every
  // 8 frames, blinking characters every 16.
  const kCursorPhaseMs = 8000 / 70;
  // The BIOS cursor covers the last two scan lines of its cell.
  const kCursorFirstLine = 14;
  const kUnderlineLine = 15;
  const kKeyBufferSize = 15;  // the BIOS keyboard buffer's keys
  const kBlinkRestMs = 10000;  // no key or touch for this long: the blinking rests

  const params = new URLSearchParams(location.search);
  const monochrome =
    params.has('mono') || (window.matchMedia && matchMedia('(prefers-contrast: more)').matches);

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const frame = context.createImageData(kColumns * kCellWidth, kRows * kCellHeight);
  const pixels = new Uint32Array(frame.data.buffer);
  const ended = document.getElementById('ended');
  const message = document.getElementById('message');

  let font = null;  // 256 glyphs of 16 rows, from the viewer's module
  const unicodeOf = new Array(256);  // code page 437 byte to its character
  const byteOf = new Map();          // and back
  const shown = new Uint16Array(kCells);
  let shownOnce = false;
  let cursor = {row: 0, column: 0};
  let cursorOn = true;
  let blinkOn = true;
  let blinkPhase = 0;

  // Little-endian canvas pixels: ABGR.
  const rgba = (rgb) =>
    (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff)) >>> 0;
  const paletteRgba = kPalette.map(rgba);
  const black = rgba(0);
  const monoNormal = rgba(kMonoNormal);
  const monoBright = rgba(kMonoBright);

  // Foreground, background and underline of an attribute, blink applied.
  function coloursOf(attribute) {
    const blinking = (attribute & 0x80) !== 0 && !blinkOn;
    if (monochrome) {
      const a = attribute & 0x77;
      if (a === 0) return [black, black, false];
      if (a === 0x70) return [blinking ? monoNormal : black, monoNormal, false];
      const fg = attribute & 0x08 ? monoBright : monoNormal;
      return [blinking ? black : fg, black, (attribute & 0x07) === 1];
    }
    const bg = paletteRgba[(attribute >> 4) & 0x07];
    return [blinking ? bg : paletteRgba[attribute & 0x0f], bg, false];
  }

  function drawCell(index) {
    const cell = shown[index];
    const glyph = (cell & 0xff) * kCellHeight;
    const [fg, bg, underline] = coloursOf(cell >> 8);
    const withCursor = cursorOn && index === cursor.row * kColumns + cursor.column;
    const x0 = (index % kColumns) * kCellWidth;
    const y0 = Math.floor(index / kColumns) * kCellHeight;
    for (let y = 0; y < kCellHeight; ++y) {
      let bits = font[glyph + y];
      if ((underline && y === kUnderlineLine) || (withCursor && y >= kCursorFirstLine)) bits = 0xff;
      let at = (y0 + y) * kColumns * kCellWidth + x0;
      for (let x = 0; x < kCellWidth; ++x) pixels[at++] = bits & (0x80 >> x) ? fg : bg;
    }
  }

  // Draws the given cells and puts the rectangle around them on the canvas.
  function drawCells(indices) {
    let top = kRows, bottom = -1, left = kColumns, right = -1;
    for (const i of indices) {
      if (i >= kCells) continue;  // a cursor parked off the screen
      drawCell(i);
      const r = Math.floor(i / kColumns), c = i % kColumns;
      top = Math.min(top, r);
      bottom = Math.max(bottom, r);
      left = Math.min(left, c);
      right = Math.max(right, c);
    }
    if (bottom < 0) return;
    context.putImageData(frame, 0, 0, left * kCellWidth, top * kCellHeight,
                         (right - left + 1) * kCellWidth, (bottom - top + 1) * kCellHeight);
  }

  // Only the cells that changed are drawn, and the cursor's old and new cells.
  function present(cells, row, column) {
    const changed = [];
    for (let i = 0; i < kCells; ++i) {
      if (shownOnce && cells[i] === shown[i]) continue;
      shown[i] = cells[i];
      changed.push(i);
    }
    const oldCursor = cursor.row * kColumns + cursor.column;
    if (row !== cursor.row || column !== cursor.column) {
      cursor = {row, column};
      changed.push(oldCursor, row * kColumns + column);
    }
    shownOnce = true;
    drawCells(changed);
    ++frames;
    for (const w of frameWaiters.splice(0)) w();
  }

  function blinkingCells() {
    const cells = [];
    for (let i = 0; i < kCells; ++i) if (shown[i] & 0x8000) cells.push(i);
    return cells;
  }

  // Every change of the screen costs the browser a frame, so a page left
  // alone rests: after a while with no key or touch the cursor and blinking
  // characters stay shown, until the reader comes back or the page shows
  // again.
  let blinkTimer = 0;
  let lastActivity = performance.now();

  function blinkStep() {
    const cells = [cursor.row * kColumns + cursor.column];
    if (performance.now() - lastActivity >= kBlinkRestMs || document.hidden) {
      clearInterval(blinkTimer);
      blinkTimer = 0;
      if (!blinkOn) cells.push(...blinkingCells());
      cursorOn = blinkOn = true;
      blinkPhase = 0;
    } else {
      cursorOn = !cursorOn;
      if (++blinkPhase % 2 === 0) {
        blinkOn = !blinkOn;
        cells.push(...blinkingCells());
      }
    }
    drawCells(cells);
  }

  function active() {
    lastActivity = performance.now();
    if (!blinkTimer && font && !document.hidden) blinkTimer = setInterval(blinkStep, kCursorPhaseMs);
  }
  for (const event of ['keydown', 'pointerdown', 'touchstart', 'wheel', 'focus'])
    window.addEventListener(event, active, {passive: true, capture: true});
  document.addEventListener('visibilitychange', active);

  // A whole factor of the screen's 640x400 pixels that fits the window, in
  // device pixels, so every pixel stays sharp.
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const keys = document.getElementById('touch-keys');
    const reserved = keys.hidden ? 0 : keys.getBoundingClientRect().height;
    const width = window.innerWidth * ratio;
    const height = (window.innerHeight - reserved) * ratio;
    const factor = Math.max(1, Math.floor(Math.min(width / canvas.width, height / canvas.height)));
    canvas.style.width = (canvas.width * factor) / ratio + 'px';
    canvas.style.height = (canvas.height * factor) / ratio + 'px';
  }

  // --- The clock -------------------------------------------------------------

  const loadedAt = performance.now();
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const msSinceMidnightAtLoad = Date.now() - midnight.getTime();
  let manualTicks = null;  // set by a test: the clock then moves only when told

  function ticks() {
    if (manualTicks !== null) return manualTicks;
    const ms = msSinceMidnightAtLoad + (performance.now() - loadedAt);
    return Math.floor(ms / kTickMs) % kTicksPerDay;
  }

  function msToNextTick() {
    const ms = msSinceMidnightAtLoad + (performance.now() - loadedAt);
    return Math.max(1, Math.ceil((Math.floor(ms / kTickMs) + 1) * kTickMs - ms));
  }

  // --- Keys and waits ----------------------------------------------------------

  const keyQueue = [];
  let wake = null;  // resolves the viewer's wait
  let waiting = null;  // 'key' or 'tick' while the viewer waits
  let tickTimer = 0;
  let running = false;
  let frames = 0;
  const settleWaiters = [];
  const frameWaiters = [];

  // Every new key ends a wait for the clock, so a viewer in one has seen
  // every key there is to see.
  function isSettled() {
    return !running || waiting === 'tick' || (waiting === 'key' && keyQueue.length === 0);
  }
  function checkSettled() {
    if (isSettled()) for (const w of settleWaiters.splice(0)) setTimeout(w, 0);
  }

  function resume() {
    if (!wake) return;
    const w = wake;
    wake = null;
    waiting = null;
    clearTimeout(tickTimer);
    w();
  }

  function pushKey(word) {
    if (!running || keyQueue.length >= kKeyBufferSize) return;
    keyQueue.push(word);
    resume();
  }

  const page = {
    takeKey: () => (keyQueue.length ? keyQueue.shift() : -1),
    ticks,
    keyArrival() {
      if (keyQueue.length) return Promise.resolve();
      return new Promise((resolve) => {
        wake = resolve;
        waiting = 'key';
        checkSettled();
      });
    },
    // Keys already waiting do not end this wait: a viewer waiting for the
    // clock does not look at them, and one polling the keyboard has taken
    // them. Only a new key or the next tick does.
    tickOrKeyArrival() {
      return new Promise((resolve) => {
        wake = resolve;
        waiting = 'tick';
        if (manualTicks === null) tickTimer = setTimeout(resume, msToNextTick());
        checkSettled();
      });
    },
    present,
    deliver(kind, name, bytes) {
      const copy = new Uint8Array(bytes);
      outputs.push({kind: ['download', 'print'][kind], name, bytes: Array.from(copy)});
      if (kind === 0) download(name, copy);
      else printText(textOf(copy));
    },
  };
  const outputs = [];

  function textOf(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; ++i) {
      const b = bytes[i];
      if (b === 0x0d && bytes[i + 1] === 0x0a) continue;
      text += b === 0x0a || b === 0x0d ? '\n' : unicodeOf[b];
    }
    return text;
  }

  function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The browser's print view of the text, in a frame of its own.
  function printText(text) {
    const frameElement = document.createElement('iframe');
    frameElement.className = 'print-frame';
    frameElement.setAttribute('aria-hidden', 'true');
    document.body.appendChild(frameElement);
    const doc = frameElement.contentDocument;
    const pre = doc.createElement('pre');
    pre.textContent = text;
    doc.body.appendChild(pre);
    frameElement.contentWindow.focus();
    frameElement.contentWindow.print();
    setTimeout(() => frameElement.remove(), 1000);
  }

  // --- The keyboard ------------------------------------------------------------

  // Scan codes of the main block by physical key.
  const kScanOfCode = {
    Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06, Digit6: 0x07,
    Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c, Equal: 0x0d,
    KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13, KeyT: 0x14, KeyY: 0x15, KeyU: 0x16,
    KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a, BracketRight: 0x1b,
    KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20, KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24,
    KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, Backslash: 0x2b,
    KeyZ: 0x2c, KeyX: 0x2d, KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32,
    Comma: 0x33, Period: 0x34, Slash: 0x35, Space: 0x39, IntlBackslash: 0x56,
    NumpadMultiply: 0x37, NumpadSubtract: 0x4a, NumpadAdd: 0x4e, NumpadDivide: 0x35,
    Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, Numpad4: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d,
    Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumpadDecimal: 0x53,
  };
  // The cursor block: scan code, and with Ctrl (0: none that function 00h gives).
  const kCursorKeys = {
    Home: [0x47, 0x77], ArrowUp: [0x48, 0], PageUp: [0x49, 0x84], ArrowLeft: [0x4b, 0x73],
    ArrowRight: [0x4d, 0x74], End: [0x4f, 0x75], ArrowDown: [0x50, 0], PageDown: [0x51, 0x76],
    Insert: [0x52, 0], Delete: [0x53, 0],
  };
  const word = (scan, char) => ((scan & 0xff) << 8) | (char & 0xff);

  // The BIOS key (scan code high, character low) of a browser key event;
  // null for a key the PC would not pass on, or one left to the browser.
  function biosKeyOf(e) {
    const key = e.key;
    const shift = e.shiftKey, ctrl = e.ctrlKey, alt = e.altKey;
    if (e.metaKey) return null;
    const f = /^F([1-9]|10)$/.exec(key);
    if (f) {
      const n = Number(f[1]) - 1;
      if (alt) return word(0x68 + n, 0);
      if (ctrl) return word(0x5e + n, 0);
      if (shift) return word(0x54 + n, 0);
      return word(0x3b + n, 0);
    }
    if (key in kCursorKeys) {
      const [scan, ctrlScan] = kCursorKeys[key];
      if (alt) return null;
      if (ctrl) return ctrlScan ? word(ctrlScan, 0) : null;
      return word(scan, 0);
    }
    switch (key) {
      case 'Escape': return word(0x01, 0x1b);
      case 'Enter': return alt ? null : word(0x1c, ctrl ? 0x0a : 0x0d);
      case 'Backspace': return alt ? null : word(0x0e, ctrl ? 0x7f : 0x08);
      case 'Tab': return ctrl || alt ? null : word(0x0f, shift ? 0 : 0x09);
    }
    const scan = kScanOfCode[e.code] || 0;
    // AltGr arrives as Ctrl and Alt together, with the character it makes.
    const altGr = ctrl && alt && key.length === 1;
    if (alt && !altGr) {
      if (key === ' ') return word(0x39, 0x20);
      if (scan >= 0x02 && scan <= 0x0b) return word(0x76 + scan, 0);  // Alt+1..0: 78..81
      return scan ? word(scan, 0) : null;
    }
    if (ctrl && !altGr) {
      // Ctrl and a letter: only Ctrl+S is the viewer's; the rest stay the
      // browser's (find, copy, print).
      if (e.code === 'KeyS') return word(0x1f, 0x13);
      if (e.code === 'Space') return word(0x39, 0x20);
      return null;
    }
    if ([...key].length !== 1) return null;
    const code = key.codePointAt(0);
    const byte = code < 0x80 ? code : byteOf.get(code);
    if (byte === undefined) return null;
    return word(code < 0x80 ? scan : 0, byte);
  }

  document.addEventListener('keydown', (e) => {
    if (!running) return;
    const bios = biosKeyOf(e);
    if (bios === null) return;
    e.preventDefault();
    pushKey(bios);
  });

  // Touch: a row of keys and a swipe to scroll a line for every cell's height.
  const touchKeys = document.getElementById('touch-keys');
  touchKeys.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (button) pushKey(parseInt(button.dataset.key, 16));
  });
  let swipeY = null;
  canvas.addEventListener('touchstart', (e) => {
    if (touchKeys.hidden) {
      touchKeys.hidden = false;
      fitScreen();
    }
    swipeY = e.touches[0].clientY;
  }, {passive: true});
  canvas.addEventListener('touchmove', (e) => {
    if (swipeY === null) return;
    e.preventDefault();
    const step = canvas.getBoundingClientRect().height / kRows;
    const y = e.touches[0].clientY;
    while (Math.abs(y - swipeY) >= step) {
      const down = y < swipeY;  // the finger moves up: the text follows it
      pushKey(word(down ? 0x50 : 0x48, 0));
      swipeY += down ? -step : step;
    }
  }, {passive: false});
  canvas.addEventListener('touchend', () => { swipeY = null; });
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) touchKeys.hidden = false;

  // --- Running -----------------------------------------------------------------

  function imageBytes() {
    const text = document.getElementById('image').textContent.replace(/\s+/g, '');
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  let module = null;

  async function run() {
    ended.hidden = true;
    keyQueue.length = 0;
    running = true;
    const bytes = imageBytes();
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    canvas.focus();
    const status = await module.ccall('tildeshow_run', 'number', ['number', 'number', 'number'],
                                      [at, bytes.length, monochrome ? 1 : 0], {async: true});
    module._free(at);
    running = false;
    if (status === 2) message.textContent = 'This page holds no document the viewer can show.';
    ended.hidden = false;
    checkSettled();
  }

  document.getElementById('restart').addEventListener('click', () => run());

  // For the tests: the screen as video memory holds it, and the clock.
  window.tildeshow = {
    cells() {
      const bytes = [];
      for (let i = 0; i < kCells; ++i) bytes.push(shown[i] & 0xff, shown[i] >> 8);
      return bytes;
    },
    cursor: () => ({row: cursor.row, column: cursor.column}),
    // Resolves when the viewer waits with nothing left to take, or has ended.
    settled: () => new Promise((resolve) => {
      settleWaiters.push(resolve);
      checkSettled();
    }),
    // Resolves at the next frame drawn.
    nextFrame: () => new Promise((resolve) => frameWaiters.push(resolve)),
    frames: () => frames,
    setTicks(n) {
      manualTicks = n % kTicksPerDay;
      if (waiting === 'tick') resume();
    },
    running: () => running,
    monochrome,
    outputs,
  };

  window.addEventListener('resize', fitScreen);
  fitScreen();
  createTildeshowViewer({page}).then((instance) => {
    module = instance;
    const fontAt = module._tildeshow_font();
    font = module.HEAPU8.slice(fontAt, fontAt + 256 * kCellHeight);
    const glyphsAt = module._tildeshow_glyphs() >> 2;
    const heap32 = new Uint32Array(module.HEAPU8.buffer);
    for (let b = 0; b < 256; ++b) {
      unicodeOf[b] = String.fromCodePoint(heap32[glyphsAt + b]);
      if (b >= 0x80) byteOf.set(heap32[glyphsAt + b], b);
    }
    active();
    run();
  });
}
