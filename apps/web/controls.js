// The controls around the screen: the touch keys, the text box that brings
// up a phone's keyboard for the prompts, the tools (the DOS program, filling
// the window, full screen), and what a screen reader is told.

// Touch: two rows of keys, shown on a touch screen (at once where touch is
// the main pointer, else at the first touch) and folded away again when a
// wide screen's keyboard is used. A swipe up or down by a row's height
// scrolls a line, as Down or Up.
function setUpTouch(canvas, touchKeys, pushKey, relayout) {
  const kWideScreen = 800;  // CSS pixels: a tablet with a keyboard, a desktop
  const show = (shown) => {
    if (touchKeys.hidden === !shown) return;
    touchKeys.hidden = !shown;
    relayout();
  };
  // A tap on a key leaves the focus where it was (the screen, or the text
  // box with the phone's keyboard up).
  touchKeys.addEventListener('mousedown', (e) => e.preventDefault());
  touchKeys.addEventListener('click', (e) => {
    const button = e.target.closest('button[data-key]');
    if (button) pushKey(parseInt(button.dataset.key, 16));
  });
  window.addEventListener('touchstart', () => show(true), {passive: true, capture: true});
  window.addEventListener('keydown', (e) => {
    if (e.isTrusted && e.target.id !== 'type-box' && innerWidth >= kWideScreen &&
        !(window.matchMedia && matchMedia('(pointer: coarse)').matches))
      show(false);
  }, {capture: true});
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches) show(true);

  let swipeY = null;
  canvas.addEventListener('touchstart', (e) => {
    swipeY = e.touches[0].clientY;
  }, {passive: true});
  canvas.addEventListener('touchmove', (e) => {
    if (swipeY === null) return;
    e.preventDefault();
    const step = canvas.getBoundingClientRect().height / kRows;
    const y = e.touches[0].clientY;
    while (Math.abs(y - swipeY) >= step) {
      const down = y < swipeY;  // the finger moves up: the text follows it
      pushKey(biosWord(down ? 0x50 : 0x48, 0));
      swipeY += down ? -step : step;
    }
  }, {passive: false});
  canvas.addEventListener('touchend', () => { swipeY = null; });
}

// The text box behind the Type key: focusing it brings up a phone's
// keyboard; what is typed in it goes to the viewer, character by character,
// and the box stays empty. Keys with a meaning of their own (Enter,
// Backspace, the arrows) come as key events and go as on the screen.
function setUpTypeBox(typeBox, keyboardButton, pushKey, wordOfEvent, wordOfChar) {
  keyboardButton.addEventListener('click', () => typeBox.focus());
  typeBox.addEventListener('keydown', (e) => {
    const word = wordOfEvent(e);
    if (word === null) return;  // Tab, or a key a phone's keyboard has yet to name
    e.preventDefault();
    pushKey(word);
  });
  typeBox.addEventListener('beforeinput', (e) => {
    if (e.inputType === 'deleteContentBackward') pushKey(biosWord(0x0e, 0x08));
    else if (e.inputType === 'insertLineBreak') pushKey(biosWord(0x1c, 0x0d));
  });
  typeBox.addEventListener('input', () => {
    for (const char of typeBox.value) {
      const word = wordOfChar(char);
      if (word !== null) pushKey(word);
    }
    typeBox.value = '';
  });
}

// The tools: the DOS program the page carries, as a download; the screen
// scaled to fill the window (the default on touch screens); full screen.
// A control used with the pointer gives the focus back to the screen, so
// the next key goes to the viewer. A book's page carries the list of its
// programs, which DOS needs as files side by side: it offers none to save.
function setUpTools(canvas, image, fillChanged) {
  const save = document.getElementById('save-program');
  const ending = String.fromCharCode(...image.subarray(Math.max(0, image.length - 16)));
  save.hidden = ending === 'TILDESHOW-BOOK\0\0';
  save.href = URL.createObjectURL(new Blob([image], {type: 'application/octet-stream'}));
  const page = decodeURIComponent(location.pathname.split('/').pop() || '');
  save.download = (page.replace(/\.html?$/i, '') || 'document') + '.exe';

  const fill = document.getElementById('fill');
  const setFill = (on) => {
    fill.setAttribute('aria-pressed', String(on));
    fillChanged(on);
  };
  setFill(Boolean(window.matchMedia && matchMedia('(pointer: coarse)').matches));
  fill.addEventListener('click', (e) => {
    setFill(fill.getAttribute('aria-pressed') !== 'true');
    if (e.detail > 0) canvas.focus();
  });

  const fullscreen = document.getElementById('fullscreen');
  if (document.fullscreenEnabled) {
    fullscreen.hidden = false;
    fullscreen.addEventListener('click', (e) => {
      if (document.fullscreenElement) document.exitFullscreen();
      else document.documentElement.requestFullscreen();
      if (e.detail > 0) canvas.focus();
    });
    document.addEventListener('fullscreenchange', () => {
      fullscreen.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    });
  }
}

// What a screen reader is told, through a polite live region, each time the
// viewer waits for a key: a prompt or a message as it opens (the text the
// screen shows up to the cursor), and the outcome of a search (F, C), which
// the screen shows only by where the view stands.
function createAnnouncer(region, screen) {
  const kFindScan = 0x21;
  const kContinueScan = 0x2e;
  const kEnter = biosWord(0x1c, 0x0d);
  let openRow = -1;  // the cursor's row while a prompt or message is open
  let openedBy = 0;  // the key that opened it
  let restingView = null;  // where the view stood at the last wait in it

  const say = (text) => {
    region.textContent = text;
  };

  // The message the screen shows from its top down to the cursor; the
  // title bar is not part of it.
  function messageUpTo(row, title) {
    const lines = [];
    for (let r = 0; r <= row; ++r) {
      const text = screen.rowText(r).trim();
      if (text && !(r === 0 && text === title)) lines.push(text);
    }
    return lines.join('\n');
  }

  return {
    // The viewer waits for a key after showing a new frame; lastKey is the
    // last key it took.
    keyWait(cursor, view, lastKey, title) {
      // At rest the cursor stands after the status line (BIOS output) or
      // at the start of row 23 (direct video output).
      const atRest = (cursor.row === 24 && cursor.column === 79) ||
                     (cursor.row === 23 && cursor.column === 0);
      if (!atRest) {
        if (cursor.row !== openRow) {
          openRow = cursor.row;
          openedBy = lastKey;
          say(cursor.row === kRows - 1 ? screen.rowText(cursor.row).trim()
                                       : messageUpTo(cursor.row, title));
        }
        return;
      }
      const searched = openRow === kRows - 1 ? openedBy >> 8 === kFindScan && lastKey === kEnter
                                             : openRow < 0 && lastKey >> 8 === kContinueScan;
      if (searched && restingView) {
        const moved = view.topLine !== restingView.topLine ||
                      view.columnOffset !== restingView.columnOffset;
        say(moved ? `Found: line ${view.topLine + 1} is at the top.`
                  : 'Not found: the view has not moved.');
      }
      openRow = -1;
      restingView = view;
    },
  };
}
