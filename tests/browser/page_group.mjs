// The page as a whole: it asks for nothing outside itself; its policy
// refuses a script a document could smuggle in; without JavaScript or
// WebAssembly it is the document's text; it reads the same in any
// character set; an address opens a place and follows the view; a screen
// reader hears the prompts; the tab's title follows the title bar; it
// carries its DOS program.

import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

import {check, expandSteps, failures, make, makeBook, numberedText, openPage, referenceFrames,
        runScript, screenDifferences, screenOf, work} from './harness.mjs';

// From file://: the page asks for nothing but itself and its own data:
// addresses, and works (Chromium fails every other request; Firefox has
// the page's policy and its resource list tell).
async function offline(browsers, doc) {
  const page = await browsers.newPage();
  const refused = [];
  if (browsers.engine === 'chromium') {
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (/^(file|data):/.test(request.url())) {
        request.continue();
      } else {
        refused.push(request.url());
        request.abort('internetdisconnected');
      }
    });
  }
  await page.evaluateOnNewDocument(() => {
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.blockedURI));
  });
  await page.goto('file://' + doc.page);
  await page.waitForFunction(() => window.tildeshow && window.tildeshow.frames() > 0,
                             {timeout: 10000});
  await page.evaluate(() => tildeshow.settled());
  await page.keyboard.press('PageDown');
  await page.evaluate(() => tildeshow.settled());
  const screen = await screenOf(page);
  const expected = referenceFrames(doc.image, ['PageDown']).frames[1];
  failures.push(...screenDifferences('offline, after PgDn', expected, screen.cells, screen.cursor));
  const asked = await page.evaluate(() => performance.getEntriesByType('resource')
                                              .map((e) => e.name).filter((n) => !/^data:/.test(n)));
  check(refused.length === 0 && asked.length === 0,
        `offline: the page asked for ${[...refused, ...asked].join(', ')}`);
  const violations = await page.evaluate(() => window.violations);
  check(violations.length === 0, `offline: the page's own policy refused ${violations.join(', ')}`);
  await page.close();
}

// A script put into the page (as a document's text could if it were not
// escaped) does not run, and the policy says why.
async function policyRefusesScripts(browsers, doc) {
  const page = await openPage(browsers, doc.page, {refusals: true});
  const result = await page.evaluate(() => new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation',
                              (e) => resolve({ran: Boolean(window.injected), refused: e.violatedDirective}));
    const script = document.createElement('script');
    script.textContent = 'window.injected = true;';
    document.body.appendChild(script);
    setTimeout(() => resolve({ran: Boolean(window.injected), refused: null}), 2000);
  }));
  check(!result.ran, 'policy: an injected script ran');
  check(/^script-src/.test(result.refused || ''),
        `policy: no script-src refusal for an injected script (${result.refused})`);
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (e) => e.content);
  check(/default-src 'none'/.test(policy), `policy: ${policy}`);
  await page.close();
}

// Without JavaScript, and without WebAssembly: the title as a heading, one
// line on what the viewer needs, and the whole text, readable.
async function withoutScripts(browsers, doc) {
  for (const how of ['JavaScript', 'WebAssembly']) {
    const page = await browsers.newPage({setting: how === 'JavaScript' ? 'noScript' : ''});
    if (how === 'WebAssembly') await page.evaluateOnNewDocument(() => delete window.WebAssembly);
    await page.goto('file://' + doc.page);
    // Firefox runs the test's own scripts even where the page's are off.
    const seen = await page.evaluate(() => {
      const box = (id) => {
        const e = document.getElementById(id) || document.querySelector(id);
        const r = e.getBoundingClientRect();
        return r.width > 1 && r.height > 1 && getComputedStyle(e).visibility === 'visible';
      };
      const text = document.getElementById('text');
      return {
        heading: box('h1') && document.querySelector('h1').textContent,
        line: box('needs-script'),
        text: box('text') && text.scrollHeight <= text.getBoundingClientRect().height + 1 &&
              text.innerText,
        monospace: /mono/i.test(getComputedStyle(text).fontFamily),
        screen: document.getElementById('screen').getClientRects().length > 0,
      };
    });
    check(seen.heading === 'The numbered document', `without ${how}: heading ${seen.heading}`);
    check(seen.line, `without ${how}: no line says what the viewer needs`);
    check(typeof seen.text === 'string' && seen.text.includes('Line 1\nLine 2\n') &&
              seen.text.includes('Line 60'),
          `without ${how}: the text is not all shown`);
    check(seen.monospace, `without ${how}: the text is not in a monospace font`);
    check(!seen.screen, `without ${how}: the empty screen is shown`);
    await page.close();
  }
}

// Served by a web server that says ISO-8859-1: the text reads the same.
async function anyCharacterSet(browsers, doc) {
  const bytes = fs.readFileSync(doc.page);
  check(bytes.every((b) => b < 0x80), 'charset: the page is not ASCII');
  const server = http.createServer((request, response) => {
    response.writeHead(200, {'Content-Type': 'text/html; charset=iso-8859-1'});
    response.end(bytes);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  try {
    // Firefox asks for the server's favicon.ico, which the policy refuses.
    const page = await browsers.newPage({refusals: true});
    await page.goto(`http://127.0.0.1:${server.address().port}/page.html`);
    const text = await page.$eval('#text', (e) => e.textContent);
    check(text.includes('Stra\u00dfe \u2591'), 'charset: served as ISO-8859-1 the text reads otherwise');
    await page.close();
  } finally {
    server.close();
  }
}

// An address opens its place as the viewer's keys would take it there,
// screen for screen; then the address follows the view.
async function addresses(browsers, doc) {
  // Past the prompt's four digits: from line 9,999 a page and lines down.
  const long = make('long', Array.from({length: 10050}, (_, i) => `${i % 10}\n`).join(''));
  const cases = [
    [doc, '#line=45', ['n', 'type:45', 'Enter'], '#line=45'],
    [doc, '#label=1', ['F1'], '#line=40'],
    [doc, '#find=APPLE', ['f', 'type:APPLE', 'Enter'], '#line=10'],
    [doc, '#find=no+such+thing', ['f', 'type:no such thing', 'Enter'], ''],
    [doc, '#line=0x1', [], ''],
    [long, '#line=10025', ['n', 'type:9999', 'Enter', 'PageDown', 'ArrowDown', 'ArrowDown', 'ArrowDown'],
     '#line=10025'],
  ];
  for (const [{image, page: file}, hash, steps, after] of cases) {
    const expected = referenceFrames(image, expandSteps(steps));
    const page = await openPage(browsers, file, {query: hash});
    const screen = await screenOf(page);
    failures.push(...screenDifferences(`opened at ${hash}`, expected.frames.at(-1), screen.cells,
                                       screen.cursor));
    const address = await page.evaluate(() => location.hash);
    check(address === after, `opened at ${hash}: the address says "${address}", not "${after}"`);
    await page.close();
  }
  // Paging on changes the address; a new address takes the view there.
  const page = await openPage(browsers, doc.page);
  await page.keyboard.press('PageDown');
  await page.keyboard.press('ArrowDown');
  await page.evaluate(() => tildeshow.settled());
  const address = await page.evaluate(() => location.hash);
  check(address === '#line=25', `after PgDn and Down the address says "${address}"`);
  await page.evaluate(() => (location.hash = '#line=7'));
  await page.waitForFunction(() => tildeshow.cursor().row === 24 && location.hash === '#line=7');
  await page.evaluate(() => tildeshow.settled());
  const screen = await screenOf(page);
  const expected = referenceFrames(doc.image, ['PageDown', 'ArrowDown', 'n', '7', 'Enter']);
  failures.push(...screenDifferences('the address changed to #line=7', expected.frames.at(-1),
                                     screen.cells, screen.cursor));
  await page.close();
}

// The live region: the find prompt as it opens, a search's outcome, and the
// message after a command.
async function liveRegion(browsers, doc, command) {
  const page = await openPage(browsers, doc.page);
  const said = () => page.$eval('#announce', (e) => e.textContent);
  const press = async (...keys) => {
    for (const k of keys) await page.keyboard.press(k);
    await page.evaluate(() => tildeshow.settled());
  };
  await press('f');
  check(await said() === 'Enter string:', `live region after F: "${await said()}"`);
  for (const k of 'apple') await page.keyboard.press(k);
  await press('Enter');
  check(await said() === 'Found: line 10 is at the top.', `live region after a find: "${await said()}"`);
  await press('f', 'x', 'y', 'z', 'Enter');
  check(await said() === 'Not found: the view has not moved.',
        `live region after finding nothing: "${await said()}"`);
  const role = await page.$eval('#screen', (e) => e.getAttribute('role'));
  check(role === 'application', `the screen's role is ${role}`);
  const pageDown = await page.$eval('#touch-keys button[data-key="5100"]', (e) => e.ariaLabel);
  check(pageDown === 'Page down', `the touch key PgDn is named "${pageDown}"`);
  await page.close();

  const after = await openPage(browsers, command.page);
  await after.keyboard.press('PageDown');
  await after.evaluate(() => tildeshow.settled());
  const message = await after.$eval('#announce', (e) => e.textContent);
  check(message.includes('dir') && message.includes('Commands do not run in a web page.') &&
            /Press any key to continue/.test(message),
        `live region after a command: "${message}"`);
  await after.close();
}

// The tab's title follows the title bar; control bytes do not reach it.
async function titles(browsers) {
  const doc = make('titled', 'First page\n' + Array.from({length: 30}, (_, i) => `Line ${i + 2}`)
                                 .join('\n') + '\n~/H{A title \u00e9t\u00e9 ~ new}Here\n');
  const page = await openPage(browsers, doc.page);
  check(await page.title() === 'The titled document', `title at the start: "${await page.title()}"`);
  await page.keyboard.press('PageDown');
  await page.evaluate(() => tildeshow.settled());
  check(await page.title() === 'A title \u00e9t\u00e9 ~ new', `title after ~/H: "${await page.title()}"`);
  await page.close();
}

// "Save the DOS program" downloads the image the page carries.
async function savesTheProgram(browsers, doc) {
  const downloads = path.join(work, 'program');
  const page = await openPage(browsers, doc.page, {downloads});
  await page.click('#save-program');
  const file = path.join(downloads, 'numbered.exe');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await new Promise((r) => setTimeout(r, 50));
  check(fs.existsSync(file) && Buffer.compare(fs.readFileSync(file), fs.readFileSync(doc.image)) === 0,
        'save: numbered.exe is not the document\'s DOS program');
  await page.close();
}

// A book's page carries every part: F2 shows part 2 in place, not refused
// as a command is, then Esc the continue message and a key the contents'
// top, each screen the C++ viewer's.
async function book(browsers) {
  const lines = [];
  for (let v = 1; v <= 100; ++v) {
    lines.push(`Version 1.${v}`, '===========', '');
    for (let i = 1; i <= 25; ++i) lines.push(`  * Item ${i} of version 1.${v}, a change worth a line.`);
    lines.push('');
  }
  const doc = makeBook('book', lines.join('\n') + '\n', 'News');
  check(fs.existsSync(path.join(path.dirname(doc.image), 'book3.exe')), 'no book of 3 parts');
  const {page} = await runScript(browsers, 'book', doc,
                                 ['F2', 'ArrowDown', 'Escape', 'Space', 'F3', 'Escape', 'Space']);
  check(await page.$eval('#save-program', (e) => e.hidden), 'a book\'s page offers one DOS program');
  const text = await page.$eval('#text', (e) => e.textContent);
  check(text.includes('Version 1.1\n') && text.includes('Version 1.100\n') &&
            !text.includes('End of part'),
        'the page\'s text is not the whole text of the book');
  await page.close();
}

export async function pageGroup(browsers) {
  const text = numberedText.replace('Line 3\n', 'Line 3 Stra\u00dfe \u2591\n');
  const doc = make('numbered', text);
  const command = make('command', 'One\n'.repeat(30) + '~/X{dir}\n' + 'More\n'.repeat(10));
  await offline(browsers, doc);
  await policyRefusesScripts(browsers, doc);
  await withoutScripts(browsers, doc);
  await anyCharacterSet(browsers, doc);
  await addresses(browsers, doc);
  await liveRegion(browsers, doc, command);
  await titles(browsers);
  await savesTheProgram(browsers, doc);
  await book(browsers);
}
