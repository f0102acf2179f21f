// Benchmark of the web build in Chromium, run by scripts/bench-web.sh; prints figures, asserts
// nothing. node web-bench.cjs headless|headed [clock]
//   headless  SwiftShader WebGL (what the tests use)
//   headed    a real Chromium window; under Xvfb it renders through Mesa (llvmpipe)
// It plays the whole demo once and prints: frames per second per window of the timeline, time
// from the click to the first frame, the showcase's frame rate, and the music clock's lead over
// what Web Audio plays (reported minus heard, p50/p99) -- with the clock as built and, for
// comparison, with the position taken at the audio callback as before
// (Module.tirvClockAtCallback).
'use strict';

const fs = require('fs');
const path = require('path');
const puppeteer = require(path.join(process.env.PUPPETEER_DIR, 'node_modules', 'puppeteer-core'));

const mode = process.argv[2] || 'headless';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const windows = [[0, 6.5], [6.5, 11], [11, 16], [16, 25], [25, 32]];

function percentile(values, p) {
  if (!values.length) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p / 100 * sorted.length))];
}

async function play(browser, {clockAtCallback, seconds}) {
  const page = await browser.newPage();
  await page.goto(process.env.SITE_URL + '/index.html', {waitUntil: 'load'});
  await page.waitForFunction(() => tirv.state === 'ready', {timeout: 60000});
  if (clockAtCallback) await page.evaluate(() => { Module.tirvClockAtCallback = true; });
  await page.click('#start');
  await page.waitForFunction(
      (s) => tirv.state === 'ended' || (tirv.frames.length && tirv.frames.at(-1).musicMs > s * 1000),
      {timeout: (seconds + 30) * 1000, polling: 200}, seconds);
  const result = await page.evaluate(() => ({
    frames: tirv.frames, firstFrameTime: tirv.firstFrameTime, clock: tirv.clockSamples,
    renderer: (() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : 'unknown';
    })(),
  }));
  await page.close();
  return result;
}

// The toolkit showcase: frames per second over a few seconds of its animation.
async function showcaseRate(browser) {
  const page = await browser.newPage();
  await page.goto(process.env.SITE_URL + '/showcase.html', {waitUntil: 'load'});
  await page.waitForFunction(() => tirv.state === 'ready', {timeout: 60000});
  await page.click('#start');
  await page.waitForFunction(() => tirv.frames.length > 5, {timeout: 30000});
  await sleep(5000);
  const frames = await page.evaluate(() => tirv.frames);
  await page.close();
  const recent = frames.filter((f) => f.t > frames[5].t);
  return ((recent.length - 1) / ((recent.at(-1).t - recent[0].t) / 1000)).toFixed(0);
}

function framesPerWindow(frames) {
  return windows.map(([from, to]) => {
    const inside = frames.filter((f) => f.musicMs > from * 1000 + 300 && f.musicMs < to * 1000 - 300);
    if (inside.length < 2) return 'n/a';
    const span = (inside.at(-1).t - inside[0].t) / 1000;
    return (span > 0 ? (inside.length - 1) / span : 0).toFixed(0);
  });
}

function clockFigures(samples) {
  // Skip the first second: the start of playback, before the clock has heard a report.
  const leads = samples.filter((s) => s.heardMs > 1000).map((s) => s.reportedMs - s.heardMs);
  return 'p50 ' + percentile(leads, 50).toFixed(1) + ' ms, p99 ' + percentile(leads, 99).toFixed(1) +
         ' ms, |p50| ' + percentile(leads.map(Math.abs), 50).toFixed(1) + ' ms, |p99| ' +
         percentile(leads.map(Math.abs), 99).toFixed(1) + ' ms (' + leads.length + ' samples)';
}

(async () => {
  const args = ['--no-sandbox', '--window-size=800,700', '--autoplay-policy=no-user-gesture-required'];
  if (mode === 'headless')
    args.push('--use-angle=swiftshader', '--use-gl=angle', '--enable-unsafe-swiftshader');
  else
    args.push('--use-gl=angle', '--use-angle=gl', '--ignore-gpu-blocklist');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
    headless: mode === 'headless' ? 'new' : false,
    args,
    defaultViewport: {width: 640, height: 480, deviceScaleFactor: 1},
  });
  fs.writeFileSync(path.join(process.env.WORK, 'browser-' + mode + '.pid'),
                   String(browser.process().pid));
  try {
    const run = await play(browser, {clockAtCallback: false, seconds: 32});
    console.log(mode + ' (' + run.renderer + ')');
    console.log('  frames per second, windows 1-5: ' + framesPerWindow(run.frames).join(', '));
    console.log('  click to first frame: ' + run.firstFrameTime.toFixed(0) + ' ms');
    console.log('  music clock minus heard (Web Audio schedule): ' + clockFigures(run.clock));
    console.log('  toolkit showcase, frames per second: ' + (await showcaseRate(browser)));
    if (process.argv[3] === 'clock') {
      const before = await play(browser, {clockAtCallback: true, seconds: 10});
      console.log('  the same with the position taken at the audio callback (before): ' +
                  clockFigures(before.clock));
    }
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.log('web benchmark failed: ' + e.message);
  process.exit(1);
});
