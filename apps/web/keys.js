// The keyboard: a browser key event as the BIOS key word (scan code high,
// character low) that INT 16h function 00h gives for it, or null for a key
// left to the browser. Pure functions of the event's key, code and
// modifiers, so that any layout can be tried as a table.

// A word of scan code and character.
const biosWord = (scan, char) => ((scan & 0xff) << 8) | (char & 0xff);

// Scan codes of the main block and the keypad by physical key.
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

// Where each ASCII character lies on a US keyboard: the scan code a letter
// command has whatever the reader's layout, and the one a character gets
// that comes without a physical key (an on-screen keyboard, the address).
const kUsScanOfChar = (() => {
  const rows = [
    [0x02, '1!2@3#4$5%6^7&8*9(0)-_=+'], [0x10, 'qQwWeErRtTyYuUiIoOpP[{]}'],
    [0x1e, 'aAsSdDfFgGhHjJkKlL;:\'"`~'], [0x2b, '\\|zZxXcCvVbBnNmM,<.>/?'],
  ];
  const table = {' ': 0x39};
  for (const [first, pairs] of rows)
    for (let i = 0; i < pairs.length; i += 2) table[pairs[i]] = table[pairs[i + 1]] = first + i / 2;
  return table;
})();

// The cursor block, by the key's meaning: with Shift the BIOS gives the
// same words; with Ctrl it gives others, which the viewer has no use for.
const kCursorScans = {
  Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d, End: 0x4f,
  ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
};

// The letter a key means: the character typed when it is an ASCII letter
// (Dvorak's "f" is F wherever it lies); on a layout with other letters
// (Cyrillic, Greek, Hebrew, Mac's Option characters) the Latin letter of its
// physical key, so that "a" on the F key still finds.
function letterOf(key, code) {
  if (/^[a-zA-Z]$/.test(key)) return key.toLowerCase();
  const physical = /^Key([A-Z])$/.exec(code);
  return physical && key.length === 1 && key.charCodeAt(0) >= 0x80 ? physical[1].toLowerCase()
                                                                    : null;
}

// The letters the viewer acts on with Alt held (T, F, C, N, S, U), and the
// one it acts on with Ctrl (auto-scroll). Others stay the browser's (Alt+D,
// Ctrl+F, Ctrl+C ...).
const kAltLetters = 'tfcnsu';

// The character of a typed character: ASCII as itself, the rest through the
// code page 437 table; 0 for a character the code page lacks.
function charByteOf(char, byteOf) {
  const code = char.codePointAt(0);
  return code < 0x80 ? code : byteOf.get(code) || 0;
}

// The BIOS word of a key event ({key, code, shiftKey, ctrlKey, altKey,
// metaKey}), or null when the key stays the browser's: Tab and Shift+Tab
// (focus can always leave the screen), every combination the viewer does
// nothing with (Shift, Ctrl or Alt with a function key, Ctrl or Alt with
// the cursor keys, Alt with a digit ...), and anything with Meta.
function keyWordOf(e, byteOf) {
  const key = e.key || '';
  const code = e.code || '';
  if (e.metaKey || e.isComposing) return null;
  // AltGr arrives as Ctrl and Alt together, with the character it makes.
  const altGr = e.ctrlKey && e.altKey && [...key].length === 1;
  const ctrl = e.ctrlKey && !altGr;
  const alt = e.altKey && !altGr;
  const f = /^F([1-9]|10)$/.exec(key);
  if (f) return e.shiftKey || ctrl || alt ? null : biosWord(0x3a + Number(f[1]), 0);
  if (key in kCursorScans) return ctrl || alt ? null : biosWord(kCursorScans[key], 0);
  switch (key) {
    case 'Escape': return ctrl || alt ? null : biosWord(0x01, 0x1b);
    case 'Enter': return ctrl || alt ? null : biosWord(0x1c, 0x0d);
    case 'Backspace': return alt ? null : biosWord(0x0e, ctrl ? 0x7f : 0x08);
    case 'Tab': return null;
  }
  if (key === ' ') return biosWord(0x39, 0x20);
  const letter = letterOf(key, code);
  if (alt) return letter && kAltLetters.includes(letter) ? biosWord(kUsScanOfChar[letter], 0) : null;
  if (ctrl) return letter === 's' ? biosWord(0x1f, 0x13) : null;
  if ([...key].length !== 1) return null;  // Shift, Dead, Unidentified ...
  const char = key.codePointAt(0);
  if (char < 0x20 || char === 0x7f) return null;
  // A letter by what it means; any other key by where it lies (the keypad's
  // digits keep their scan codes, as on a PC), or where it lies on a US
  // keyboard when the browser gives no place.
  const scan = /^[a-zA-Z]$/.test(key) ? kUsScanOfChar[letter]
                                      : kScanOfCode[code] || kUsScanOfChar[key] || 0;
  const word = biosWord(scan, charByteOf(key, byteOf));
  return word === 0 ? null : word;
}

// The word of a character that comes without a key event (an on-screen
// keyboard's text, the address): as a US keyboard would type it.
function charWordOf(char, byteOf) {
  if (char === '\n' || char === '\r') return biosWord(0x1c, 0x0d);
  const word = biosWord(kUsScanOfChar[char] || 0, charByteOf(char, byteOf));
  return word === 0 ? null : word;
}
