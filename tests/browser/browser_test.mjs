// Browser tests of the page `tildeshow html` writes, in Debian's chromium
// and Debian's firefox-esr, headless, driven by puppeteer-core: the screen
// after every key equals the C++ viewer's on the emulated PC
// (browser_reference) for the same keys; a screenshot equals the cells drawn
// from the font; the page fits every window, works from file:// with no
// network, and is readable without its scripts.
//
//   node browser_test.mjs ENGINE GROUP   (ENGINE: chromium, firefox;
//                                          GROUP: keys, screen, page)
//   environment: TILDESHOW, BROWSER_REFERENCE, VGA_FONT, NODE_MODULES, WORK
// Exit status 0: passed; 1: failed (each difference listed); 77: skipped.

import fs from 'node:fs';

import {Browsers, engines, failures, puppeteer, work} from './harness.mjs';
import {keysGroup} from './keys_group.mjs';
import {pageGroup} from './page_group.mjs';
import {screenGroup} from './screen_group.mjs';

const [engine, group] = process.argv.slice(2);
const groups = {keys: keysGroup, screen: screenGroup, page: pageGroup};
if (!engines[engine] || !groups[group]) {
  console.error('usage: browser_test.mjs chromium|firefox keys|screen|page');
  process.exit(2);
}
if (!puppeteer) {
  console.log('SKIP: puppeteer-core is not installed (scripts/bootstrap browser DIR)');
  process.exit(77);
}
if (!fs.existsSync(engines[engine])) {
  console.log(`SKIP: no browser at ${engines[engine]}`);
  process.exit(77);
}

fs.rmSync(work, {recursive: true, force: true});
fs.mkdirSync(work, {recursive: true});
const browsers = new Browsers(engine);
try {
  await groups[group](browsers);
} catch (e) {
  failures.push(`browser ${engine} ${group}: ${e.stack || e}`);
} finally {
  await browsers.close();
}
if (failures.length) {
  console.log(failures.join('\n'));
  process.exit(1);
}
console.log(`browser ${engine} ${group}: passed`);
