// The page loads with no console error and draws a first frame that is not blank,
// at the phone's full pixel ratio; its sound runs through Web Audio, and a browser
// without Web Audio plays it silent.
'use strict';
const assert = require('assert');
const L = require('./lib');

L.run('browser/first_frame', async (ok) => {
  const server = await L.serve(L.builtPage());
  const browser = await L.launch(L.freshProfile());
  try {
    const { page, errors } = await L.open(browser, server.url);
    await L.ready(page);
    ok('first frame drawn');
    await L.sleep(500);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight };
    });
    assert.deepStrictEqual(canvas, { w: 844 * 3, h: 390 * 3, cssW: 844, cssH: 390 },
                           'the canvas fills the page at the device pixel ratio');
    const v = await L.variety(page);
    assert.ok(v.other > v.total * 0.05 && v.colours > 8, `a blank frame: ${JSON.stringify(v)}`);
    ok(`frame read back: ${v.other} of ${v.total} pixels off the background, ${v.colours} colours`);
    assert.strictEqual(await L.command(page, 'scene'), 'Splash');
    // The buttons' labels and the titles are drawn in the bold face, as in the window.
    const fonts = await page.evaluate(() => ['DejaVuSans.ttf', 'DejaVuSans-Bold.ttf'].map(
      (f) => FS.analyzePath('/usr/share/fonts/truetype/dejavu/' + f).exists));
    assert.deepStrictEqual(fonts, [true, true], 'the regular and the bold face are packaged');
    // The page does not scroll or zoom.
    const still = await page.evaluate(() => {
      window.scrollTo(0, 500);
      return { y: scrollY, sw: document.documentElement.scrollWidth, iw: innerWidth,
               viewport: document.querySelector('meta[name=viewport]').content };
    });
    assert.strictEqual(still.y, 0, 'the page scrolls');
    assert.ok(still.sw <= still.iw, 'the page is wider than the screen');
    assert.match(still.viewport, /user-scalable=no/);
    await L.shot(page, 'splash');
    assert.deepStrictEqual(errors, [], 'console errors');
    ok('no console error');

    // The sound plays through Web Audio, running after the first touch. (Headless
    // chromium lets a page's audio start without a gesture, so the wait for the
    // first touch itself cannot be seen here.)
    const audio = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext &&
                                            Module.SDL2.audioContext.state);
    assert.ok(['suspended', 'running'].includes(await audio()), 'no Web Audio context');
    await L.tapObject(page, 'UI/Canvas/Logo');
    await L.until(page, 'the sound to start', async () => (await audio()) === 'running');
    ok('sound through Web Audio, running after the first touch');
    await page.close();

    // A browser without Web Audio: the game plays, silent.
    const silent = await L.open(browser, server.url, L.kPhone, () => {
      delete window.AudioContext;
      delete window.webkitAudioContext;
    });
    await L.ready(silent.page);
    await L.tapThrough(silent.page, 'UI/Canvas/AcceptButton',
                       async () => (await L.command(silent.page, 'scene')) === 'MM');
    assert.ok(await silent.page.evaluate(() => !(Module.SDL2 && Module.SDL2.audioContext)));
    ok('without Web Audio the game plays on, silent');
  } finally {
    await browser.close();
    await server.close();
  }
});
