// A link to a place: the page's address names where the view stands, and
// opening an address goes there with the viewer's own keys, as a reader
// would type them, so the viewer knows nothing of addresses.
//   #line=120   the go-to-line prompt with 120 (line 120 at the top)
//   #label=3    F3 (#label=0: F10)
//   #find=word  the find prompt with the word

const kGoToLineDigits = 4;  // the go-to-line prompt's field
const kFindFieldLength = 63;  // the find prompt's field
const kPageLines = 23;

// The keys that take the viewer to the place an address names; none for an
// address that names none.
function startKeysOf(hash, byteOf) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const keys = [];
  const typed = (text) =>
    [...text].filter((c) => c >= ' ').map((c) => charWordOf(c, byteOf)).filter((w) => w !== null);
  const enter = charWordOf('\n', byteOf);
  const line = params.get('line');
  if (line !== null && /^\d{1,5}$/.test(line) && Number(line) >= 1) {
    // The prompt takes four digits; further on, pages and lines down from
    // the farthest line it reaches.
    const n = Number(line);
    const prompted = Math.min(n, 10 ** kGoToLineDigits - 1);
    keys.push(charWordOf('n', byteOf), ...typed(String(prompted)), enter);
    const rest = n - prompted;
    for (let i = 0; i < Math.floor(rest / kPageLines); ++i) keys.push(biosWord(0x51, 0));
    for (let i = 0; i < rest % kPageLines; ++i) keys.push(biosWord(0x50, 0));
  }
  const label = params.get('label');
  if (label !== null && /^\d$/.test(label)) keys.push(biosWord(0x3a + (Number(label) || 10), 0));
  const find = params.get('find');
  if (find) keys.push(charWordOf('f', byteOf), ...typed(find.slice(0, kFindFieldLength)), enter);
  return keys;
}

// The address of a view: #line=N for line N at the top, none at the top of
// the document. The query (?mono) stays.
function addressOf(topLine) {
  const base = location.pathname + location.search;
  return topLine >= 1 ? `${base}#line=${topLine + 1}` : base;
}
