// The page loads with no console error and draws a first frame that is not blank,
// at the phone's full pixel ratio.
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
  } finally {
    await browser.close();
    await server.close();
  }
});
