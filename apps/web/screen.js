// The 80x25 text screen on a canvas: the cells the viewer shows, drawn from
// the 8x16 font in the PC's sixteen colours (or mode 7's greys), with the
// cursor and the blinking characters blinking as a VGA blinks them.

const kColumns = 80;
const kRows = 25;
const kCells = kColumns * kRows;
const kCellWidth = 8;
const kCellHeight = 16;
const kScreenWidth = kColumns * kCellWidth;
const kScreenHeight = kRows * kCellHeight;

function createScreen(canvas, monochrome) {
  const kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  const kMonoNormal = 0xaaaaaa;
  const kMonoBright = 0xffffff;
  // A VGA text screen refreshes 70 times a second; the cursor changes every
  // 8 frames, blinking characters every 16.
  const kCursorPhaseMs = 8000 / 70;
  // The BIOS cursor covers the last two scan lines of its cell.
  const kCursorFirstLine = 14;
  const kUnderlineLine = 15;
  const kBlinkRestMs = 10000;  // no key or touch for this long: the blinking rests

  const context = canvas.getContext('2d', {alpha: false});
  const frame = context.createImageData(kScreenWidth, kScreenHeight);
  const pixels = new Uint32Array(frame.data.buffer);
  let font = null;  // 256 glyphs of 16 rows
  let glyphs = null;  // code page 437 byte to its character
  const shown = new Uint16Array(kCells);
  let shownOnce = false;
  let cursor = {row: 0, column: 0};
  let cursorOn = true;
  let blinkOn = true;
  let blinkPhase = 0;
  let draws = 0;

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
      let at = (y0 + y) * kScreenWidth + x0;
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
    ++draws;
  }

  function blinkingCells() {
    const cells = [];
    for (let i = 0; i < kCells; ++i) if (shown[i] & 0x8000) cells.push(i);
    return cells;
  }

  // Every change of the screen costs the browser a frame, so a page left
  // alone rests: after a while with no key or touch the cursor and blinking
  // characters stay shown, until the reader comes back or the page shows
  // again. A reader who asks for less motion gets the resting screen
  // throughout.
  const reducedMotion = window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)');
  let blinkTimer = 0;
  let lastActivity = performance.now();

  function rest() {
    clearInterval(blinkTimer);
    blinkTimer = 0;
    const cells = [cursor.row * kColumns + cursor.column];
    if (!blinkOn) cells.push(...blinkingCells());
    const moved = !cursorOn || !blinkOn;
    cursorOn = blinkOn = true;
    blinkPhase = 0;
    if (moved) drawCells(cells);
  }

  function blinkStep() {
    if (performance.now() - lastActivity >= kBlinkRestMs || document.hidden) return rest();
    const cells = [cursor.row * kColumns + cursor.column];
    cursorOn = !cursorOn;
    if (++blinkPhase % 2 === 0) {
      blinkOn = !blinkOn;
      cells.push(...blinkingCells());
    }
    drawCells(cells);
  }

  function active() {
    lastActivity = performance.now();
    if (reducedMotion && reducedMotion.matches) return;
    if (!blinkTimer && font && !document.hidden) blinkTimer = setInterval(blinkStep, kCursorPhaseMs);
  }
  if (reducedMotion) {
    reducedMotion.addEventListener('change', () => (reducedMotion.matches ? rest() : active()));
  }

  return {
    setFont(fontBytes, glyphTable) {
      font = fontBytes;
      glyphs = glyphTable;
    },
    // Only the cells that changed are drawn, and the cursor's old and new cells.
    present(cells, row, column) {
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
    },
    active,
    // A row's characters as the screen shows them, blanks at the end left out.
    rowText(row) {
      let text = '';
      for (let c = 0; c < kColumns; ++c) text += glyphs[shown[row * kColumns + c] & 0xff];
      return text.trimEnd();
    },
    cells() {
      const bytes = [];
      for (let i = 0; i < kCells; ++i) bytes.push(shown[i] & 0xff, shown[i] >> 8);
      return bytes;
    },
    cursor: () => ({row: cursor.row, column: cursor.column}),
    draws: () => draws,
  };
}

// The size and place of the screen in its area, in device pixels: the
// largest whole factor of its 640x400 pixels that fits, every pixel a sharp
// square. A fraction fills the area instead (every pixel as near its place
// as the device's pixels allow) where even 1 does not fit, where the reader
// asks for it, and where the reader's zoom asks for more than the whole
// factor gives: at 200% the screen is 640x400 CSS pixels where it fits.
function screenFit(areaWidth, areaHeight, ratio, fill) {
  const fit = Math.min(areaWidth / kScreenWidth, areaHeight / kScreenHeight);
  const whole = Math.floor(fit);
  const factor = fill || whole < 1 ? fit : whole >= ratio ? whole : Math.min(ratio, fit);
  const width = Math.max(1, Math.floor(kScreenWidth * factor));
  const height = Math.max(1, Math.floor(kScreenHeight * factor));
  return {
    width, height,
    left: Math.floor((areaWidth - width) / 2),
    top: Math.floor((areaHeight - height) / 2),
    whole: Number.isInteger(factor),
  };
}

// Puts the canvas in its area at the size screenFit gives, on whole device
// pixels, so that no edge is blended with its neighbour; the panel of
// controls goes under the screen or beside it, wherever it leaves the
// screen larger (beside: a wide window, a phone held sideways).
function fitScreen(viewer, canvas, area, panel, fill) {
  const ratio = window.devicePixelRatio || 1;
  const toDevice = (css) => Math.floor(css * ratio + 1e-6);
  const fitFor = (beside) => {
    viewer.classList.toggle('beside', beside);
    const box = area.getBoundingClientRect();
    const fits = !beside || panel.scrollHeight <= panel.clientHeight;
    return fits ? screenFit(toDevice(box.width), toDevice(box.height), ratio, fill) : null;
  };
  const under = fitFor(false);
  const beside = fitFor(true);
  const fit = beside && beside.width > under.width ? beside : under;
  viewer.classList.toggle('beside', fit === beside);
  // A transform, not a size and a place: an engine's layout units (Chromium's
  // are 1/64 of a CSS pixel) would leave the edges a little off the device
  // pixels, and the compositor would blend them with the page.
  canvas.style.transform = `translate(${fit.left / ratio}px, ${fit.top / ratio}px) scale(${
    fit.width / kScreenWidth / ratio}, ${fit.height / kScreenHeight / ratio})`;
  // The focus ring, around the screen as it is shown.
  for (const [name, value] of [['left', fit.left], ['top', fit.top], ['width', fit.width],
                               ['height', fit.height]])
    area.style.setProperty(`--screen-${name}`, `${value / ratio}px`);
  return fit;
}
