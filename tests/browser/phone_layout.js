// The phone's view: in level 1 the HUD and the pads sit inside the screen, two
// fingers steer and drive at once, and turning the phone to portrait holds the game
// with the hold message (turning it back goes on).
'use strict';
const assert = require('assert');
const L = require('./lib');

// Holds touch points (CSS pixels) down until released: several fingers at once.
async function press(page, points) {
  const cdp = await page.createCDPSession();
  const touchPoints = points.map((p, i) => ({ x: p.x, y: p.y, id: i + 1 }));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
  return async () => {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await cdp.detach();
  };
}

async function centre(page, path) {
  const where = await L.command(page, 'where ' + path);
  assert.ok(!where.startsWith('error'), `${path}: ${where}`);
  const [x, y] = where.split(' ').map(Number);
  return { x, y };
}

L.run('browser/phone_layout', async (ok) => {
  const server = await L.serve(L.builtPage());
  const browser = await L.launch(L.freshProfile());
  try {
    const { page, errors } = await L.open(browser, server.url);
    await L.ready(page);
    await L.toParkingGrid(page);
    await L.toLevel1(page);
    await L.sleep(1000);
    await L.shot(page, 'phone-parking-1');

    // Every control and readout of the HUD has its centre on the screen, clear of
    // its edges by a good part of a finger (the canvas is 2532 × 1170 pixels).
    const W = 844 * 3, H = 390 * 3, margin = 60;
    for (const path of ['UI/Controlbtnzpanel/SteerLeft', 'UI/Controlbtnzpanel/SteerRight',
                        'UI/Controlbtnzpanel/Brake', 'UI/Controlbtnzpanel/Accelerate',
                        'UI/Controlbtnzpanel/PauseButton', 'UI/Controlbtnzpanel/ViewButton',
                        'UI/Hud/RemainingChances', 'UI/Speed/Gear']) {
      const c = await centre(page, path);
      assert.ok(c.x > margin && c.x < W - margin && c.y > margin && c.y < H - margin,
                `${path} at ${c.x}, ${c.y} is not inside the ${W} × ${H} screen`);
    }
    // The pads in the screen's bottom corners: steering at the left, pedals at the right.
    const left = await centre(page, 'UI/Controlbtnzpanel/SteerLeft');
    const gas = await centre(page, 'UI/Controlbtnzpanel/Accelerate');
    assert.ok(left.x < W / 3 && left.y > H * 0.6, 'the steering pads are not at the bottom left');
    assert.ok(gas.x > W * 2 / 3 && gas.y > H * 0.6, 'the pedals are not at the bottom right');
    ok('HUD and pads inside the phone screen');

    // Two fingers: right steer and throttle together.
    const right = await centre(page, 'UI/Controlbtnzpanel/SteerRight');
    const release = await press(page, [{ x: right.x / 3, y: right.y / 3 }, { x: gas.x / 3, y: gas.y / 3 }]);
    await L.sleep(300);
    const held = (await L.command(page, 'input')).split(' ').map(Number);
    assert.ok(held[0] > 0 && held[1] > 0.99, `two fingers give throttle and steer ${held}`);
    await L.sleep(1200);
    await L.shot(page, 'phone-two-fingers');
    // The README's picture of the phone view, at half the phone's pixels.
    await page.screenshot({ path: require('path').join(L.shotDir(), 'phone-view.png'),
                            clip: { x: 0, y: 0, width: 844, height: 390, scale: 0.5 } });
    await release();
    // The throttle falls back over a fifth of a second of game time, which a busy
    // machine may stretch: wait for it, up to the helper's limit.
    let after = [];
    await L.until(page, 'the released fingers to stop driving', async () => {
      after = (await L.command(page, 'input')).split(' ').map(Number);
      return after[0] === 0 && after[1] === 0;
    }, 5000).catch(() => {});
    assert.ok(after[0] === 0 && after[1] === 0, `released fingers still drive: ${after}`);
    ok('two fingers steer and drive at once, and let go');

    // The keyboard drives too (a phone with one, or the same page on a computer).
    await page.keyboard.down('ArrowLeft');
    await L.sleep(300);
    const keyed = (await L.command(page, 'input')).split(' ').map(Number);
    await page.keyboard.up('ArrowLeft');
    assert.ok(keyed[1] < -0.99, `the left arrow key steers ${keyed}`);
    ok('the arrow keys steer');

    // Portrait: the game holds and says why; landscape again: it goes on.
    await page.setViewport({ ...L.kPhone, width: 390, height: 844, isLandscape: false });
    await L.until(page, 'the hold', async () => (await L.command(page, 'held')) === 'portrait');
    await L.sleep(300);
    await L.shot(page, 'phone-portrait');
    const v = await L.variety(page);
    assert.ok(v.other > 0 && v.other < v.total * 0.2, `the hold message: ${JSON.stringify(v)}`);
    await page.setViewport(L.kPhone);
    await L.until(page, 'the game again', async () => (await L.command(page, 'held')) === 'playing');
    ok('portrait holds the game with its message; landscape resumes it');
    assert.deepStrictEqual(errors, [], 'console errors');
  } finally {
    await browser.close();
    await server.close();
  }
});
