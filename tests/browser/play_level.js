// Taps alone go from the splash's consent through the menu and the parking grid
// into level 1; the autopilot (through the page's hook) finishes it; after a reload
// the progress is still there: level 1's key and stars on the grid, level 2 open.
'use strict';
const assert = require('assert');
const L = require('./lib');

L.run('browser/play_level', async (ok) => {
  const server = await L.serve(L.builtPage());
  const profile = L.freshProfile();
  let browser = await L.launch(profile);
  try {
    let { page, errors } = await L.open(browser, server.url);
    await L.ready(page);
    await L.toParkingGrid(page);
    assert.ok(await L.isActive(page, 'UI/levelpanel1/l2'), 'level 2 is locked on a fresh store');
    await L.shot(page, 'grid-fresh');
    ok('splash, menu, interstitial and parking grid by taps');
    await L.toLevel1(page);
    await L.sleep(1500);
    await L.shot(page, 'parking-1');
    ok('level 1 started by a tap');

    assert.strictEqual(await L.command(page, 'autopilot'), 'ok');
    await L.until(page, 'the autopilot to finish level 1',
                  async () => (await L.command(page, 'pref level1')) !== 'absent', 120000);
    const stars = Number(await L.command(page, 'record stars/1'));
    assert.ok(stars >= 1 && stars <= 3, `stars1 is ${stars}`);
    await L.sleep(1000);
    await L.shot(page, 'parking-1-finished');
    ok(`level 1 finished with ${stars} stars`);
    await page.evaluate(() => window.kerbside.durable());
    ok('the progress is durable (in IndexedDB)');
    assert.deepStrictEqual(errors, [], 'console errors');
    await browser.close();

    // A new browser on the same profile: a closed tab, then the page opened again.
    browser = await L.launch(profile);
    ({ page, errors } = await L.open(browser, server.url));
    await L.ready(page);
    assert.strictEqual(await L.command(page, 'pref level1'), '1');
    assert.strictEqual(await L.command(page, 'record stars/1'), String(stars));
    await L.toParkingGrid(page);
    assert.ok(!(await L.isActive(page, 'UI/levelpanel1/l2')), 'level 2 is not open');
    assert.ok(await L.isActive(page, 'UI/levelpanel1/done1'), "level 1's key is not shown");
    assert.ok(await L.isActive(page, 'UI/levelpanel1/stars1'), "level 1's stars are not shown");
    await L.sleep(500);
    await L.shot(page, 'grid-after-reload');
    assert.deepStrictEqual(errors, [], 'console errors');
    ok('after closing and reopening: level 1 done with its stars, level 2 open');
  } finally {
    await browser.close();
    await server.close();
  }
});
