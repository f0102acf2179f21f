// Browser end-to-end test of the web build, run by tests/web/e2e.sh: headless Chromium
// (SwiftShader WebGL) driven with puppeteer-core. The demo page loads, a click starts it, the
// five windows are shot at exact music positions (paused, then moved with the seek keys, as
// tests/e2e/frames.sh does natively) and compared with the native golden frames; the sound is
// checked with the page's analyser (present, silent while paused, silent after the end); the
// end shows its exit status (1 at the timeline's end, 0 after Escape); F toggles full screen
// without locking the pointer; the showcase page plays; the next demo's page shows its golden
// frame, reads its sync tracks, answers Tab with its overlay and ends by itself with status 0;
// every registered program runs on its own page; a missing, truncated or damaged data package
// shows on the page, naming it, and a slow download shows its figure; in a hidden tab the demo
// still ends at its end;
// the GL state record restores what the engine saves (tests/web/test_glstate.cpp); the music
// channel's texture holds the music's rows under WebGL (tests/web/test_musictexture.cpp); shader
// parts draw the probe exactly and report on the author's lines (tests/web/test_shaders.cpp), and
// tirv-shader's page plays its example shader.
// No console errors and no "GL error" lines anywhere.
//
// Every failure is labelled: BROWSER (Chromium or its WebGL/audio cannot run), BUILD (the
// site's files are missing or do not load), or DEMO (the program misbehaves).
'use strict';

const fs = require('fs');
const path = require('path');
const {execFileSync} = require('child_process');
const puppeteer = require(path.join(process.env.PUPPETEER_DIR, 'node_modules', 'puppeteer-core'));

const baseUrl = process.env.SITE_URL;
const work = process.env.WORK;
const golden = process.env.GOLDEN;
const frametool = process.env.FRAMETOOL;

class Failure extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind;
  }
}
const failures = [];
function check(ok, message) {
  if (ok) return;
  console.log('DEMO FAILURE: ' + message);
  failures.push(message);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function launch() {
  try {
    const browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
      headless: 'new',
      args: ['--no-sandbox', '--use-angle=swiftshader', '--use-gl=angle',
             '--enable-unsafe-swiftshader', '--window-size=640,480'],
      defaultViewport: {width: 640, height: 480, deviceScaleFactor: 1},
    });
    fs.writeFileSync(path.join(work, 'browser.pid'), String(browser.process().pid));
    return browser;
  } catch (e) {
    throw new Failure('BROWSER', 'Chromium does not start: ' + e.message);
  }
}

// A page with its console watched. Console errors and uncaught exceptions are demo failures,
// files that do not load are build failures.
async function openPage(browser, name) {
  const page = await browser.newPage();
  const watch = {errors: [], missing: []};
  page.on('console', (msg) => {
    if (msg.type() === 'error') watch.errors.push(msg.text());
  });
  page.on('pageerror', (e) => watch.errors.push('uncaught: ' + e.message));
  page.on('response', (r) => {
    if (r.status() >= 400) watch.missing.push(r.status() + ' ' + r.url());
  });
  page.on('requestfailed', (r) => watch.missing.push('failed ' + r.url()));
  page.on('error', (e) => watch.errors.push('page crashed: ' + e.message));
  await page.goto(baseUrl + '/' + name, {waitUntil: 'load'});
  const webgl2 = await page.evaluate(() => !!document.createElement('canvas').getContext('webgl2'));
  if (!webgl2) throw new Failure('BROWSER', 'no WebGL 2 in this Chromium');
  try {
    await page.waitForFunction(() => tirv.state !== 'loading', {timeout: 60000});
  } catch (e) {
    throw new Failure('BUILD', name + ' did not load its program: ' + watch.missing.join(', '));
  }
  const state = await page.evaluate(() => tirv.state);
  if (state !== 'ready')
    throw new Failure('BUILD', name + ': ' + (await page.evaluate(() => tirv.errors.join('; '))) +
                      ' ' + watch.missing.join(', '));
  if (watch.missing.length) throw new Failure('BUILD', 'missing files: ' + watch.missing.join(', '));
  return {page, watch};
}

async function start(page) {
  await page.click('#start');
  await page.waitForFunction(() => tirv.frames.length > 5, {timeout: 30000});
}

const musicMs = (page) => page.evaluate(() => Module._tirv_web_music_ms());
const logText = (page) => page.evaluate(() => tirv.log.join('\n'));

// The loudest sample the analyser saw over a stretch of time. A context that is not running
// renders nothing at all (its analyser keeps showing the last block it had): silence.
async function loudness(page, ms) {
  if (await page.evaluate(() => !tirv.audioContext || tirv.audioContext.state !== 'running'))
    return 0;
  let peak = 0;
  for (let waited = 0; waited < ms; waited += 50) {
    peak = Math.max(peak, await page.evaluate(() => tirv.soundLevel()));
    await sleep(50);
  }
  return peak;
}

async function waitForMusic(page, atLeastMs, timeout) {
  await page.waitForFunction((ms) => Module._tirv_web_music_ms() >= ms, {timeout}, atLeastMs);
}

async function keys(page, names) {
  for (const name of names) {
    await page.keyboard.press(name);
    await sleep(40);
  }
}

async function shoot(page, file) {
  const canvas = await page.$('#canvas');
  await canvas.screenshot({path: file});
}

// The positions and key sequences of tests/e2e/frames.sh; then the comparison's limit and block
// size. Windows 1 and 2 draw random noise: 8x8 block means, as natively. 13.1 s shows a picture
// texel for pixel: exact. At 20 and 28 s the distortion grid's texture coordinates land a little
// differently in SwiftShader than in the native golden frames' llvmpipe (sub-pixel edges of
// the warped pictures), so those compare as 8x8 block means too (measured about 1.1 and 1.4).
const shots = [
  [3000, ['ArrowUp', 'ArrowUp', 'ArrowUp'], 6, 8],
  [8000, ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp'], 6, 8],
  [13100, ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowRight'], 0, 1],
  [20000, ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp',
           ...Array(9).fill('ArrowRight')], 3, 8],
  [28000, Array(8).fill('ArrowUp'), 3, 8],
];

async function demoToTheEnd(browser) {
  const {page, watch} = await openPage(browser, 'index.html');
  await start(page);
  check((await logText(page)).includes('Scene::init()'), 'the scene never started');

  await waitForMusic(page, 1500, 20000);
  const playing = await loudness(page, 600);
  check(playing > 0.01, 'no sound while playing (peak ' + playing + ')');

  await keys(page, ['Space']);
  await sleep(500); // what Web Audio had already scheduled plays out
  const held = await musicMs(page);
  const pausedPeak = await loudness(page, 500);
  check(pausedPeak < 1e-4, 'sound while paused (peak ' + pausedPeak + ')');
  check((await musicMs(page)) === held, 'the music clock moves while paused');

  await keys(page, ['PageDown']);
  await sleep(100);
  check((await musicMs(page)) === 0, 'Page Down below 10 s does not go to 0');
  for (const [position, sequence, limit, factor] of shots) {
    await keys(page, sequence);
    await sleep(400);
    const at = await musicMs(page);
    check(at === position, 'seek keys reached ' + at + ' ms instead of ' + position);
    const file = path.join(work, 'web_' + position + '.png');
    await shoot(page, file);
    try {
      execFileSync(frametool, ['compare', file, path.join(golden, 'frame_' + position + '.png'),
                               String(limit), String(factor)], {stdio: 'inherit'});
    } catch (e) {
      check(false, position + ' ms differs from its native golden frame');
    }
  }

  await keys(page, ['Space']);
  await waitForMusic(page, 28300, 10000);
  const resumed = await loudness(page, 400);
  check(resumed > 0.01, 'no sound after resuming (peak ' + resumed + ')');
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 20000});
  } catch (e) {
    check(false, 'the demo did not end after 32 s');
  }
  const status = await page.evaluate(() => tirv.exitStatus);
  check(status === 1, 'exit status ' + status + ' at the end of the timeline, not 1');
  const endText = await page.evaluate(() => document.getElementById('end-screen').hidden ? '' :
                                      document.getElementById('end-text').textContent);
  check(/exit status 1/.test(endText), 'no visible end state: "' + endText + '"');
  await sleep(300);
  const after = await loudness(page, 500);
  check(after < 1e-4, 'sound after the end (peak ' + after + ')');
  // Only closing the sound layer suspends the context: the at-exit release ran.
  check((await page.evaluate(() => tirv.audioContext.state)) === 'suspended',
        'the sound layer was not closed at the end');
  const log = await logText(page);
  check(!/^GL error/m.test(log), 'GL error lines: ' + (log.match(/^GL error.*$/gm) || []).join(', '));
  check(watch.errors.length === 0, 'console errors: ' + watch.errors.join(' | '));
  await page.close();
}

// In a hidden tab the browser gives no animation frames, while the music plays on: the demo must
// still end at its end (status 1, the music stopped), not play on until the tab is shown again.
async function hiddenTab(browser) {
  const {page, watch} = await openPage(browser, 'index.html');
  await start(page);
  await waitForMusic(page, 1000, 20000);
  await keys(page, ['PageUp', 'PageUp', ...Array(8).fill('ArrowUp')]);
  await sleep(200);
  const hiddenAt = await musicMs(page);
  const cover = await browser.newPage();
  await cover.bringToFront();
  const visibility = await page.evaluate(() => document.visibilityState);
  if (visibility !== 'hidden')
    throw new Failure('BROWSER', 'a tab behind another is ' + visibility + ', not hidden');
  // Polled on a timer: a hidden tab runs no animation frames, puppeteer's default polling.
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 15000, polling: 100});
  } catch (e) {
    check(false, 'in a hidden tab the demo did not end (state ' +
          (await page.evaluate(() => tirv.state)) + ', hidden at ' + hiddenAt + ' ms)');
  }
  check((await page.evaluate(() => document.visibilityState)) === 'hidden',
        'the tab was shown again before the end');
  const status = await page.evaluate(() => tirv.exitStatus);
  check(status === 1, 'hidden tab: exit status ' + status + ' at the end, not 1');
  const lastMs = await page.evaluate(() => tirv.frames[tirv.frames.length - 1].musicMs);
  console.log('hidden tab: hidden at ' + hiddenAt + ' ms, last frame at ' + lastMs + ' ms');
  check(lastMs < 32500, 'hidden tab: the demo ended only at ' + lastMs + ' ms');
  check((await page.evaluate(() => tirv.audioContext.state)) === 'suspended',
        'hidden tab: the music was not stopped at the end');
  check(watch.errors.length === 0, 'hidden tab console errors: ' + watch.errors.join(' | '));
  await cover.close();
  await page.close();
}

async function demoEscape(browser) {
  const {page, watch} = await openPage(browser, 'index.html');
  await start(page);
  await waitForMusic(page, 1000, 20000);
  await keys(page, ['KeyF']);
  await sleep(500);
  check((await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id)) ===
            'stage', 'F did not put the page in full screen');
  check((await page.evaluate(() => document.pointerLockElement)) === null, 'F locked the pointer');
  await keys(page, ['KeyF']);
  await sleep(500);
  check((await page.evaluate(() => document.fullscreenElement)) === null,
        'F again did not leave full screen');
  await keys(page, ['ArrowRight']);
  await keys(page, ['Escape']);
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 10000});
  } catch (e) {
    check(false, 'Escape did not end the demo');
  }
  const status = await page.evaluate(() => tirv.exitStatus);
  check(status === 0, 'exit status ' + status + ' after Escape, not 0');
  const log = await logText(page);
  check(log.includes('Escape pressed. Exiting...'), 'no "Escape pressed" line');
  check(log.includes('Forwarded to: '), 'Right did not move the timer');
  await sleep(300);
  const after = await loudness(page, 400);
  check(after < 1e-4, 'sound after Escape (peak ' + after + ')');
  check((await page.evaluate(() => tirv.audioContext.state)) === 'suspended',
        'the sound layer was not closed after Escape');
  check(watch.errors.length === 0, 'console errors: ' + watch.errors.join(' | '));
  await page.close();
}

// The demo page served with its data package missing (404), cut short or damaged (both served
// whole with status 200), and then on a slow connection: each failure shows on the page naming
// the package (before, a missing one stayed on "Loading..." for good, and a cut or damaged one
// loaded as ready and played with pictures that do not decode), and the download shows its
// figure while it runs.
async function loading(browser) {
  const data = Buffer.from(await (await fetch(baseUrl + '/tirv.data')).arrayBuffer());
  // 64 KiB of garbage in the middle, the length unchanged.
  const garbled = Buffer.from(data);
  let seed = 12345;
  for (let i = 0; i < 65536; ++i) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    garbled[(data.length >> 1) + i] ^= 1 + (seed >>> 24) % 255;
  }
  const cases = [
    ['missing', {status: 404, contentType: 'text/plain', body: 'File not found'}, /tirv\.data/],
    ['truncated', {status: 200, contentType: 'application/octet-stream',
                   body: data.subarray(0, Math.floor(data.length * 3 / 4))},
     /tirv\.data \(damaged: \d+ of \d+ bytes\)/],
    ['garbled', {status: 200, contentType: 'application/octet-stream', body: garbled},
     /tirv\.data \(damaged: its checksum does not match\)/],
  ];
  for (const [name, answer, expected] of cases) {
    const broken = await browser.newPage();
    await broken.setRequestInterception(true);
    broken.on('request', (request) => {
      if (request.url().endsWith('/tirv.data')) request.respond(answer);
      else request.continue();
    });
    await broken.goto(baseUrl + '/index.html', {waitUntil: 'load'});
    try {
      await broken.waitForFunction(() => tirv.state === 'failed', {timeout: 20000});
    } catch (e) {
      check(false, 'a ' + name + ' tirv.data leaves the page in state ' +
            (await broken.evaluate(() => tirv.state)));
    }
    const shown = await broken.evaluate(() => document.getElementById('end-screen').hidden ? '' :
                                        document.getElementById('end-text').textContent);
    check(expected.test(shown), 'a ' + name + ' tirv.data is not shown on the page: "' + shown +
          '"');
    console.log(name + ' data: "' + shown + '"');
    await broken.close();
  }

  const slow = await browser.newPage();
  const cdp = await slow.target().createCDPSession();
  await cdp.send('Network.emulateNetworkConditions',
                 {offline: false, latency: 40, downloadThroughput: 512 * 1024, uploadThroughput: -1});
  const seen = new Set();
  const navigation = slow.goto(baseUrl + '/index.html', {waitUntil: 'load'});
  const until = Date.now() + 30000;
  while (Date.now() < until) {
    const now = await slow.evaluate(() => typeof tirv === 'undefined' ? null :
                                    {state: tirv.state,
                                     text: document.getElementById('start').textContent})
                    .catch(() => null);
    if (now && now.state === 'loading') seen.add(now.text);
    if (now && now.state !== 'loading') break;
    await sleep(100);
  }
  await navigation;
  const figures = [...seen].filter((text) => /\d+% \(\d+ of \d+ KiB\)/.test(text));
  console.log('slow load: ' + figures.length + ' figures, from "' + figures[0] + '" to "' +
              figures[figures.length - 1] + '"');
  check(figures.length >= 2, 'no loading figure on a slow connection (seen: ' +
        [...seen].join(' | ') + ')');
  check((await slow.evaluate(() => tirv.state)) === 'ready',
        'the slow load did not end ready: ' + (await slow.evaluate(() => tirv.state)));
  await slow.close();
}

// A test program's page beside the site: the client-side GL state record against the browser's
// real GL (tests/web/test_glstate.cpp), the music channel (tests/web/test_musictexture.cpp).
async function testPage(browser, file, name) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(process.env.TEST_SITE_URL + '/' + file, {waitUntil: 'load'});
  try {
    await page.waitForFunction(() => result.status !== null, {timeout: 30000});
  } catch (e) {
    throw new Failure('BUILD', 'the ' + name + ' test did not run: ' + errors.join('; '));
  }
  const result = await page.evaluate(() => result);
  for (const line of result.lines.filter((l) => l.startsWith('FAIL'))) check(false, name + ' ' + line);
  for (const line of result.lines.filter((l) => l.startsWith('rows at'))) console.log(name + ': ' + line);
  check(result.status === 0, name + ' test: ' + result.lines.at(-1));
  check(errors.length === 0, name + ' test errors: ' + errors.join(' | '));
  await page.close();
}

// Shader parts in the browser (tests/web/test_shaders.cpp): the probe's pixels, messages on the
// author's lines, the GL state, mixing with immediate mode, the dialect table's browser column.
// Its figures and the browser's own compile log go to the output, for the record.
async function shaderParts(browser) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(process.env.TEST_SITE_URL + '/shaders.html', {waitUntil: 'load'});
  try {
    await page.waitForFunction(() => result.status !== null, {timeout: 60000});
  } catch (e) {
    throw new Failure('BUILD', 'the shader test did not run: ' + errors.join('; '));
  }
  const result = await page.evaluate(() => result);
  for (const line of result.lines) {
    if (/^(probe|log|line shift|dialect):/.test(line)) console.log('shaders: ' + line);
  }
  for (const line of result.lines.filter((l) => l.startsWith('FAIL'))) check(false, 'shaders ' + line);
  check(result.status === 0, 'shader test: ' + result.lines.at(-1));
  check(errors.length === 0, 'shader test errors: ' + errors.join(' | '));
  await page.close();
}

// tirv-shader's page: the example shader with its music, fed the music texture and its own last
// frame; it compiles, moves, answers Tab and ends on Escape with status 0.
async function shaderPage(browser) {
  const {page, watch} = await openPage(browser, 'shader.html');
  await start(page);
  await sleep(500);
  const first = path.join(work, 'shader_a.png');
  await shoot(page, first);
  await sleep(700);
  const second = path.join(work, 'shader_b.png');
  await shoot(page, second);
  check(!fs.readFileSync(first).equals(fs.readFileSync(second)), 'the shader page does not move');
  await keys(page, ['Tab']);
  await sleep(300);
  await keys(page, ['Escape']);
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 10000});
  } catch (e) {
    check(false, 'Escape did not end the shader page');
  }
  check((await page.evaluate(() => tirv.exitStatus)) === 0, 'shader page exit status not 0');
  const log = await logText(page);
  for (const line of ['Shader examples/shaders/pulse.frag compiled',
                      'Sync tracks: read 3 tracks from examples/shaders/pulse.sync',
                      'Tuning overlay on'])
    check(log.includes(line), 'shader page log lacks "' + line + '"');
  check(!/^GL error/m.test(log), 'shader page GL error lines: ' +
        (log.match(/^GL error.*$/gm) || []).join(', '));
  check(watch.errors.length === 0, 'shader page console errors: ' + watch.errors.join(' | '));
  await page.close();
}

async function showcase(browser) {
  const {page, watch} = await openPage(browser, 'showcase.html');
  await start(page);
  await sleep(1000);
  const first = path.join(work, 'showcase_a.png');
  await shoot(page, first);
  await keys(page, ['KeyV']);
  await sleep(700);
  const second = path.join(work, 'showcase_b.png');
  await shoot(page, second);
  check(!fs.readFileSync(first).equals(fs.readFileSync(second)), 'the showcase does not move');
  const log = await logText(page);
  check(log.includes('Pass resolution 1/2'), 'V did not change the pass resolution');
  check(!/^GL error/m.test(log), 'showcase GL error lines: ' +
        (log.match(/^GL error.*$/gm) || []).join(', '));
  await keys(page, ['Escape']);
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 10000});
  } catch (e) {
    check(false, 'Escape did not end the showcase');
  }
  check((await page.evaluate(() => tirv.exitStatus)) === 0, 'showcase exit status not 0');
  check(watch.errors.length === 0, 'showcase console errors: ' + watch.errors.join(' | '));
  await page.close();
}

// The next demo (examples/nextdemo) on its own page: paused and moved to 11 s, its lattice and
// title against the native golden frame (8x8 block means: SwiftShader samples the bitmap font's
// edges a little differently), the overlay on Tab, then played from 23 s to its own end.
async function nextDemo(browser) {
  const {page, watch} = await openPage(browser, 'nextdemo.html');
  await start(page);
  await keys(page, ['Space', 'PageDown']);
  await keys(page, Array(11).fill('ArrowUp'));
  await sleep(700);
  check((await musicMs(page)) === 11000, 'next demo not at 11 s: ' + (await musicMs(page)));
  const shot = path.join(work, 'nextdemo_11000.png');
  await shoot(page, shot);
  try {
    console.log(execFileSync(frametool, ['compare', shot, path.join(golden, 'nextdemo',
                                                                     'frame_11000.png'), '3', '8'],
                             {encoding: 'utf8'}).trim());
  } catch (e) {
    check(false, 'next demo at 11 s differs from its golden frame: ' + e.stdout);
  }
  await keys(page, ['Tab']);
  await sleep(300);
  await keys(page, Array(12).fill('ArrowUp'));
  await keys(page, ['Space']);
  try {
    await page.waitForFunction(() => tirv.state === 'ended', {timeout: 20000});
  } catch (e) {
    check(false, 'the next demo did not end by itself');
  }
  check((await page.evaluate(() => tirv.exitStatus)) === 0, 'next demo exit status not 0');
  const log = await logText(page);
  for (const line of ['Sync tracks: read 8 tracks from examples/nextdemo/nextdemo.sync',
                      'Tuning overlay on', 'The demo ended the run with status 0'])
    check(log.includes(line), 'next demo log lacks "' + line + '"');
  check(!/^GL error/m.test(log), 'next demo GL error lines: ' +
        (log.match(/^GL error.*$/gm) || []).join(', '));
  check(watch.errors.length === 0, 'next demo console errors: ' + watch.errors.join(' | '));
  await page.close();
}

// Every program registered in examples/CMakeLists.txt (the build's programs.txt: one
// "program:page:kind" a line), on its own page with only its own files: it loads, starts, draws
// frames, misses no file, and Escape ends it with status 0. A demo added with one registration
// is checked here without an edit.
async function registered(browser) {
  const entries = fs.readFileSync(process.env.PROGRAMS, 'utf8').split('\n').filter((l) => l);
  check(entries.length >= 2, 'no registered programs in ' + process.env.PROGRAMS);
  for (const entry of entries) {
    const [program, page] = entry.split(':');
    const {page: tab, watch} = await openPage(browser, page);
    await start(tab);
    await sleep(1000);
    await keys(tab, ['Escape']);
    try {
      await tab.waitForFunction(() => tirv.state === 'ended', {timeout: 10000});
    } catch (e) {
      check(false, program + ': Escape did not end it');
    }
    check((await tab.evaluate(() => tirv.exitStatus)) === 0, program + ': exit status not 0');
    const log = await logText(tab);
    const missed = log.match(/^.*(Failed to (open|load)|not read|GL error).*$/gm) || [];
    check(missed.length === 0, program + ': ' + missed.join(' | '));
    check(watch.errors.length === 0, program + ' console errors: ' + watch.errors.join(' | '));
    console.log(program + ' (' + page + '): ran from its own files');
    await tab.close();
  }
}

(async () => {
  let browser = null;
  let code = 0;
  try {
    browser = await launch();
    await testPage(browser, 'glstate.html', 'GL state');
    await testPage(browser, 'musictexture.html', 'music channel');
    await loading(browser);
    await demoToTheEnd(browser);
    await demoEscape(browser);
    await hiddenTab(browser);
    await showcase(browser);
    await nextDemo(browser);
    await shaderParts(browser);
    await shaderPage(browser);
    await registered(browser);
    if (failures.length) code = 1;
  } catch (e) {
    const kind = e instanceof Failure ? e.kind : 'DEMO';
    console.log(kind + ' FAILURE: ' + e.message);
    code = 1;
  } finally {
    if (browser) await browser.close().catch(() => {});
  }
  console.log(code === 0 ? 'browser end-to-end: all checks passed' :
                           'browser end-to-end: ' + Math.max(failures.length, 1) + ' failure(s)');
  process.exit(code);
})();
