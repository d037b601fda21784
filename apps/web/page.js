// The page around the viewer: the 80x25 screen on a canvas, the keyboard
// as BIOS key events, the PC's clock, and what the viewer writes. The viewer
// itself (compiled to WebAssembly) runs the document; this script only
// shows the machine's video memory and cursor and feeds it keys and ticks.

// With WebAssembly the page shows the viewer; without it (or without
// JavaScript) the document's text. Set while the page's head is read, so
// that the text is never seen first.
if (typeof WebAssembly === 'object') document.documentElement.classList.add('scripted');

function tildeshowStart() {
  if (!document.documentElement.classList.contains('scripted')) return;
  // The PC's timer: 65,536 counts of a 1,193,182 Hz clock a tick; the count
  // starts again at midnight.
  const kTickMs = (65536 / 1193182) * 1000;
  const kTicksPerDay = 0x1800b0;
  const kKeyBufferSize = 15;  // the BIOS keyboard buffer's keys

  const params = new URLSearchParams(location.search);
  const monochrome =
    params.has('mono') || (window.matchMedia && matchMedia('(prefers-contrast: more)').matches);

  const canvas = document.getElementById('screen');
  const area = document.getElementById('screen-area');
  const ended = document.getElementById('ended');
  const message = document.getElementById('message');
  const screen = createScreen(canvas, monochrome);
  const unicodeOf = new Array(256);  // code page 437 byte to its character
  const byteOf = new Map();          // and back, for the bytes beyond ASCII

  // --- Fitting the window --------------------------------------------------------

  let fill = false;
  const viewer = document.getElementById('viewer');
  const panel = document.getElementById('panel');
  const relayout = () => fitScreen(viewer, canvas, area, panel, fill);
  // The area changes with the window, the panel under it and the zoom; a
  // device pixel ratio of its own (a window moved to another screen) too.
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(relayout);
    try {
      observer.observe(area, {box: 'device-pixel-content-box'});
    } catch {
      observer.observe(area);
    }
  }
  window.addEventListener('resize', relayout);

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

  // To the count's tick `tick` (the next one when it is -1 or has passed),
  // or to its reset at midnight if that comes first.
  function msToTick(tick) {
    const ms = msSinceMidnightAtLoad + (performance.now() - loadedAt);
    const now = Math.floor(ms / kTickMs);
    const target = tick < 0 ? now + 1 : now - (now % kTicksPerDay) + Math.min(tick, kTicksPerDay);
    return Math.max(1, Math.ceil(Math.max(target, now + 1) * kTickMs - ms));
  }

  // --- Keys and waits ----------------------------------------------------------

  const keyQueue = [];
  // The keys that take the viewer to the place the address names: one at
  // each wait, as the C++ viewer takes keys one at a time from a script.
  const startKeys = [];
  let wake = null;  // resolves the viewer's wait
  let waiting = null;  // 'key' or 'tick' while the viewer waits
  let tickTimer = 0;
  let running = false;
  let frames = 0;
  let framesAtLastWait = 0;
  let lastKey = 0;
  let view = {topLine: 0, columnOffset: 0};
  const settleWaiters = [];
  const frameWaiters = [];
  const announcer = createAnnouncer(document.getElementById('announce'), screen);

  // Every new key ends a wait for the clock, so a viewer in one has seen
  // every key there is to see.
  function isSettled() {
    return !running || (startKeys.length === 0 &&
                        (waiting === 'tick' || (waiting === 'key' && keyQueue.length === 0)));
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
    screen.active();
    resume();
  }

  // A wait begins: the next start key, if any, arrives at once.
  function startKeyArrived() {
    if (!startKeys.length) return false;
    keyQueue.push(startKeys.shift());
    return true;
  }

  // The address follows the view, so that a copied link opens where the
  // reader is; once the start keys are taken, not to lose a #find= still
  // being typed.
  function followView(next) {
    const address = addressOf(next.topLine);
    if (!startKeys.length && location.pathname + location.search + location.hash !== address)
      history.replaceState(null, '', address);
  }

  const page = {
    takeKey() {
      if (!keyQueue.length) return -1;
      lastKey = keyQueue.shift();
      return lastKey;
    },
    ticks,
    keyArrival() {
      if (keyQueue.length || startKeyArrived()) return Promise.resolve();
      if (frames !== framesAtLastWait) {
        framesAtLastWait = frames;
        announcer.keyWait(screen.cursor(), view, lastKey, document.title);
      }
      return new Promise((resolve) => {
        wake = resolve;
        waiting = 'key';
        checkSettled();
      });
    },
    // Keys already waiting do not end this wait: a viewer waiting for the
    // clock does not look at them, and one polling the keyboard has taken
    // them. Only a new key or the tick (the next at -1, the one the viewer
    // waits for, or none at -2: a poll of the keyboard alone) does.
    tickOrKeyArrival(tick) {
      if (startKeyArrived()) return Promise.resolve();
      return new Promise((resolve) => {
        wake = resolve;
        waiting = 'tick';
        if (manualTicks === null && tick !== -2) tickTimer = setTimeout(resume, msToTick(tick));
        checkSettled();
      });
    },
    present(cells, row, column, where) {
      screen.present(cells, row, column);
      followView(where);
      view = where;
      ++frames;
      for (const w of frameWaiters.splice(0)) w();
    },
    title(text) {
      document.title = text;
    },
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

  // The browser's print view of the text, in a frame of its own, which goes
  // when the printing is over; the keys go to the screen again.
  function printText(text) {
    const frameElement = document.createElement('iframe');
    frameElement.className = 'print-frame';
    frameElement.setAttribute('aria-hidden', 'true');
    frameElement.tabIndex = -1;
    document.body.appendChild(frameElement);
    const doc = frameElement.contentDocument;
    const pre = doc.createElement('pre');
    pre.textContent = text;
    doc.body.appendChild(pre);
    const printer = frameElement.contentWindow;
    printer.addEventListener('afterprint', () => {
      frameElement.remove();
      canvas.focus();
    });
    printer.focus();
    printer.print();
    canvas.focus();
  }

  // --- The keyboard ------------------------------------------------------------

  const wordOfEvent = (e) => keyWordOf(e, byteOf);
  const wordOfChar = (c) => charWordOf(c, byteOf);

  // Keys go to the viewer while nothing else on the page has the focus; a
  // key the viewer has no use for stays the browser's.
  document.addEventListener('keydown', (e) => {
    if (!running) return;
    const target = e.target;
    if (target !== canvas && target !== document.body && target !== document.documentElement &&
        target !== document)
      return;
    const word = wordOfEvent(e);
    if (word === null) return;
    e.preventDefault();
    pushKey(word);
  });
  for (const event of ['pointerdown', 'touchstart', 'wheel', 'focus'])
    window.addEventListener(event, () => screen.active(), {passive: true, capture: true});
  document.addEventListener('visibilitychange', () => screen.active());

  setUpTouch(canvas, document.getElementById('touch-keys'), pushKey, relayout);
  setUpTypeBox(document.getElementById('type-box'), document.getElementById('keyboard'), pushKey,
               wordOfEvent, wordOfChar);

  // --- Running -----------------------------------------------------------------

  function imageBytes() {
    const text = document.getElementById('image').textContent.replace(/\s+/g, '');
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  const image = imageBytes();
  setUpTools(canvas, image, (on) => {
    fill = on;
    relayout();
  });
  let module = null;

  function goToAddress() {
    startKeys.length = 0;
    startKeys.push(...startKeysOf(location.hash, byteOf));
    if (waiting) resume();
  }
  window.addEventListener('hashchange', goToAddress);

  async function run() {
    ended.hidden = true;
    relayout();
    keyQueue.length = 0;
    running = true;
    goToAddress();
    const at = module._malloc(image.length);
    module.HEAPU8.set(image, at);
    canvas.focus();
    const status = await module.ccall('tildeshow_run', 'number', ['number', 'number', 'number'],
                                      [at, image.length, monochrome ? 1 : 0], {async: true});
    module._free(at);
    running = false;
    startKeys.length = 0;
    if (status === 2) message.textContent = 'This page holds no document the viewer can show.';
    ended.hidden = false;
    relayout();
    checkSettled();
  }

  // Starting again starts at the top, whatever place the address names.
  document.getElementById('restart').addEventListener('click', () => {
    history.replaceState(null, '', addressOf(0));
    run();
  });

  // For the tests: the screen as video memory holds it, and the clock.
  window.tildeshow = {
    cells: () => screen.cells(),
    cursor: () => screen.cursor(),
    // Resolves when the viewer waits with nothing left to take, or has ended.
    settled: () => new Promise((resolve) => {
      settleWaiters.push(resolve);
      checkSettled();
    }),
    // Resolves at the next frame drawn.
    nextFrame: () => new Promise((resolve) => frameWaiters.push(resolve)),
    frames: () => frames,
    draws: () => screen.draws(),
    setTicks(n) {
      manualTicks = n % kTicksPerDay;
      if (waiting === 'tick') resume();
    },
    running: () => running,
    keyWordOf: wordOfEvent,
    monochrome,
    outputs,
  };

  relayout();
  // A viewer that cannot start leaves the page to its text.
  const shownAsText = () => document.documentElement.classList.remove('scripted');
  if (typeof createTildeshowViewer !== 'function') return shownAsText();
  createTildeshowViewer({page}).then((instance) => {
    module = instance;
    const fontAt = module._tildeshow_font();
    const glyphsAt = module._tildeshow_glyphs() >> 2;
    const heap32 = new Uint32Array(module.HEAPU8.buffer);
    for (let b = 0; b < 256; ++b) {
      unicodeOf[b] = String.fromCodePoint(heap32[glyphsAt + b]);
      if (b >= 0x80) byteOf.set(heap32[glyphsAt + b], b);
    }
    screen.setFont(module.HEAPU8.slice(fontAt, fontAt + 256 * kCellHeight), unicodeOf);
    screen.active();
    run();
  }, shownAsText);
}
