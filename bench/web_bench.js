// The browser build's figures for BENCHMARKS.md (run by scripts/web-bench): the
// download (every file the page loads, gzip -9), the first frame after navigation
// in headless chromium, and the frame time of parking 5 and driving 1 in chromium
// (SwiftShader's WebGL 2) against the desktop build on llvmpipe, in alternating
// rounds of the same run at the same size. Prints the section as markdown.
//   node bench/web_bench.js WEB_BUILD RENDER_BENCH [ROUNDS]
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const L = require('../tests/browser/lib');

const [webBuild, renderBench, roundsArg] = process.argv.slice(2);
const rounds = Number(roundsArg || 3);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const cases = [
  { label: 'parking 5', query: '?scene=GamePlayParking&level=5', desktop: 'GamePlayParking L5' },
  { label: 'driving 1', query: '?scene=GamePlay&level=1', desktop: 'GamePlay L1' },
];

function desktopFrame(scene) {
  const out = execFileSync(renderBench, ['--scene', scene, '--size', '1280x720', '--frames', '240'], {
    env: { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', LP_NUM_THREADS: '2' },
    encoding: 'utf8',
  });
  const m = out.match(/^frame \S+\s+median_ms\s+([\d.]+)\s+p90_ms\s+([\d.]+)/m);
  if (!m) throw new Error('no frame line from ' + renderBench + ':\n' + out);
  return { median: Number(m[1]), p90: Number(m[2]) };
}

// A browser that went away under a loaded machine is tried once more.
async function twice(what, fn) {
  try {
    return await fn();
  } catch (e) {
    console.error(`web_bench: ${what} failed (${e.message}); once more`);
    return fn();
  }
}

async function webFrame(server, query) {
  const browser = await L.launch(L.freshProfile());
  try {
    const { page } = await L.open(browser, server.url + query,
                                  { width: 1280, height: 720, deviceScaleFactor: 1 });
    await L.ready(page);
    await L.sleep(1500);
    await L.command(page, 'frames finish');
    await L.sleep(5000);
    const [n, med, p90] = (await L.command(page, 'frames')).split(' ').map(Number);
    if (n < 30) throw new Error(`only ${n} frames timed`);
    return { median: med, p90 };
  } finally {
    await browser.close();
  }
}

async function firstFrame(server) {
  const browser = await L.launch(L.freshProfile());
  try {
    const { page } = await L.open(browser, server.url);
    await L.ready(page);
    const at = await page.evaluate(() => window.kerbside.firstFrameAt);
    await L.sleep(300);  // the page's own pending calls settle before the browser goes
    return at;
  } finally {
    await browser.close();
  }
}

// A call the page still had pending when its browser closed is no measurement's.
process.on('unhandledRejection', (e) => console.error('web_bench: ignored: ' + e.message));

(async () => {
  const files = ['index.html', 'kerbside.js', 'kerbside.wasm', 'kerbside.data'];
  const sizes = files.map((f) => {
    const raw = fs.readFileSync(path.join(webBuild, f));
    return { f, raw: raw.length, gz: zlib.gzipSync(raw, { level: 9 }).length };
  });
  const mb = (b) => (b / 1e6).toFixed(2) + ' MB';
  const gzTotal = sizes.reduce((a, s) => a + s.gz, 0);
  const rawTotal = sizes.reduce((a, s) => a + s.raw, 0);

  const server = await L.serve(webBuild);
  const firsts = [];
  for (let i = 0; i < 5; ++i) firsts.push(await twice('first frame', () => firstFrame(server)));
  const web = {}, desk = {};
  for (let r = 0; r < rounds; ++r)
    for (const c of cases) {
      (web[c.label] ||= []).push(await twice(c.label, () => webFrame(server, c.query)));
      console.error(`web_bench: round ${r + 1} ${c.label}: chromium ${web[c.label].at(-1).median} ms`);
      (desk[c.label] ||= []).push(desktopFrame(c.desktop));
      console.error(`web_bench: round ${r + 1} ${c.label}: desktop ${desk[c.label].at(-1).median} ms`);
    }
  await server.close();

  const rows = [];
  rows.push(['download, gzip -9, every file the page loads',
             sizes.map((s) => `${s.f} ${mb(s.gz)} (${mb(s.raw)})`).join('; '),
             `${mb(gzTotal)} (${mb(rawTotal)} uncompressed)`, '≤ 4 MB', gzTotal <= 4e6 ? 'met' : 'not met']);
  const ff = median(firsts);
  rows.push(['first frame after navigation (fresh profile: the wasm compiled anew), 844×390 at DPR 3',
             firsts.map((t) => (t / 1000).toFixed(2) + ' s').join(', '),
             `median ${(ff / 1000).toFixed(2)} s, worst ${(Math.max(...firsts) / 1000).toFixed(2)} s`, '≤ 1.5 s',
             Math.max(...firsts) <= 1500 ? 'met' : 'not met']);
  let worst = 0;
  const cells = cases.map((c) => {
    const w = median(web[c.label].map((x) => x.median)), d = median(desk[c.label].map((x) => x.median));
    worst = Math.max(worst, w / d);
    return `${c.label}: chromium ${w.toFixed(2)} ms vs desktop ${d.toFixed(2)} ms = ${(w / d).toFixed(2)}×`;
  });
  rows.push(['frame, 1280×720, chromium (SwiftShader WebGL 2, gl.finish per frame) vs desktop (llvmpipe 2 threads, glFinish per frame)',
             cells.join('; '), `worst ${worst.toFixed(2)}×`, '≤ 1.5×', worst <= 1.5 ? 'met' : 'not met']);

  // The CI time the browser adds: the last `scripts/web --build` in this folder (its
  // own record) and the browser tests' durations in the last ctest run of ./build.
  const nativeBuild = process.env.KERBSIDE_NATIVE_BUILD || path.join(webBuild, '..', 'build');
  let ci = 'not measured (no build-seconds or ctest record)';
  try {
    const timed = process.env.KERBSIDE_WEB_TIMED_BUILD || webBuild;  // a build made from nothing, say
    const [secs, fresh, jobs] = fs.readFileSync(path.join(timed, 'build-seconds'), 'utf8')
      .trim().split(' ').map(Number);
    const cost = fs.readFileSync(path.join(nativeBuild, 'Testing', 'Temporary', 'CTestCostData.txt'), 'utf8');
    const tests = new Map();
    for (const line of cost.split('\n')) {
      const m = line.match(/^(browser\/\S+) \d+ ([\d.]+)$/);
      if (m) tests.set(m[1], Number(m[2]));
    }
    const total = [...tests.values()].reduce((a, b) => a + b, 0);
    ci = `web build ${secs} s (${fresh ? 'libraries built too' : 'libraries cached'}, ${jobs} jobs); ` +
         `browser tests ${total.toFixed(0)} s in all (${[...tests].map(([n, t]) => `${n} ${t.toFixed(0)} s`).join(', ')})`;
  } catch (e) { /* not measured */ }
  rows.push(['CI time added by the web build and the browser tests', ci, '', 'stated', '—']);

  const lines = ['## Browser', '',
    'Written by `scripts/web-bench` (scripts/bench keeps this section as it is). Medians: first frame over 5 navigations,',
    `frame times over ${rounds} alternating rounds of chromium and desktop (each round a fresh browser, 5 s of frames after 1.5 s).`, '',
    `- ${new Date().toISOString().slice(0, 16).replace('T', ' ')} UTC, ${os.cpus().length} cores, load average ${os.loadavg()[0].toFixed(1)} at the end`,
    `- chromium ${execFileSync(process.env.KERBSIDE_CHROMIUM || '/usr/bin/chromium', ['--version'], { encoding: 'utf8' }).trim()}, headless, --use-angle=swiftshader`,
    '', '| figure | measured | result | goal | |', '|---|---|---|---|---|',
    ...rows.map((r) => '| ' + r.join(' | ') + ' |')];
  process.stdout.write(lines.join('\n') + '\n');
})().catch((e) => { console.error(e); process.exit(1); });
