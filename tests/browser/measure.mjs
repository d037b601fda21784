// Figures of the browser page for docs/performance.md (a measurement, not a
// test): the page's size, the time from load to the first frame and from a
// key to its frame (medians of 20), and the CPU an idle page uses over 10 s,
// in Debian's chromium or firefox-esr.
//
//   node measure.mjs NODE_MODULES chromium|firefox PAGE.html...
// Each page is measured on its own; the first frame counts from the start of
// navigation; a key's frame is the first frame drawn after the key event.

import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';

const [modules, engine, ...pages] = process.argv.slice(2);
const puppeteer = createRequire(path.resolve(modules, 'x.js'))('puppeteer-core');
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// CPU seconds of every process of the browser, from /proc.
function browserCpuSeconds(rootPid) {
  const ticks = 100;  // the kernel's clock ticks a second (getconf CLK_TCK)
  let total = 0;
  const children = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/)
          .filter(Boolean).map(Number);
    } catch {
      return [];
    }
  };
  const visit = (pid) => {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / ticks;  // utime + stime
    } catch {
      return;
    }
    for (const c of children(pid)) visit(c);
  };
  visit(rootPid);
  return total;
}

// Firefox rounds performance.now() to the millisecond unless told not to.
const browser = await puppeteer.launch(engine === 'firefox' ? {
  browser: 'firefox', executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
  headless: true, protocol: 'webDriverBiDi',
  extraPrefsFirefox: {'privacy.reduceTimerPrecision': false},
} : {
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  for (const file of pages) {
    const loads = [];
    for (let i = 0; i < 20; ++i) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(() => {
        // Looks for the page's test interface as soon as its script has made it.
        const start = () => {
          if (!window.tildeshow) return setTimeout(start, 0);
          if (window.tildeshow.frames() > 0) window.firstFrameMs = performance.now();
          else window.tildeshow.nextFrame().then(() => (window.firstFrameMs = performance.now()));
        };
        start();
      });
      await page.goto('file://' + path.resolve(file));
      await page.waitForFunction(() => window.firstFrameMs !== undefined);
      loads.push(await page.evaluate(() => window.firstFrameMs));
      await page.close();
    }

    const page = await browser.newPage();
    await page.goto('file://' + path.resolve(file));
    await page.waitForFunction(() => window.tildeshow && window.tildeshow.frames() > 0);
    await page.evaluate(() => tildeshow.settled());
    const keys = [];
    for (let i = 0; i < 20; ++i) {
      // PgDn and PgUp in turn, so that every key changes the screen.
      const key = i % 2 ? 'PageUp' : 'PageDown';
      await page.evaluate(() => {
        window.keyFrame = tildeshow.nextFrame().then(() => performance.now());
      });
      const sent = await page.evaluate((k) => {
        const at = performance.now();
        document.dispatchEvent(new KeyboardEvent('keydown', {key: k, code: k, bubbles: true}));
        return at;
      }, key);
      const drawn = await page.evaluate(() => window.keyFrame);
      keys.push(drawn - sent);
      await page.evaluate(() => tildeshow.settled());
    }

    // Idle: the viewer waits for a key. First while the cursor blinks (the
    // 8 s after the last key), then once the page rests (10 s after it).
    // The page's main thread from the DevTools protocol (Chromium only);
    // every browser process from /proc.
    let metric = async () => NaN;
    if (engine !== 'firefox') {
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      metric = async (name) =>
        (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
    }
    const spell = async (ms) => {
      const task0 = await metric('TaskDuration');
      const cpu0 = browserCpuSeconds(browser.process().pid);
      const wall0 = Date.now();
      await new Promise((r) => setTimeout(r, ms));
      const wall = (Date.now() - wall0) / 1000;
      const mainThread = (((await metric('TaskDuration')) - task0) / wall) * 100;
      return {
        ...(Number.isNaN(mainThread) ? {} : {mainThreadPercent: Number(mainThread.toFixed(3))}),
        browserCpuPercent:
            Number((((browserCpuSeconds(browser.process().pid) - cpu0) / wall) * 100).toFixed(2)),
      };
    };
    const blinking = await spell(8000);
    await new Promise((r) => setTimeout(r, 3000));
    const resting = await spell(10000);
    await page.close();

    console.log(JSON.stringify({
      engine,
      page: path.basename(file),
      bytes: fs.statSync(file).size,
      firstFrameMedianMs: Number(median(loads).toFixed(1)),
      keyToFrameMedianMs: Number(median(keys).toFixed(2)),
      idleBlinking: blinking,
      idleResting: resting,
      cpus: os.cpus().length,
    }));
  }
} finally {
  await browser.close();
}
