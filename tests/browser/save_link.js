// The finish panel's Save in the browser: the autopilot wins parking level 1, a tap
// on Save puts the drive in the page's address (#replay=…, the same text as the
// best drive's link, the page not reloaded) and the panel says so; Watch plays it
// under the watching controls and a tap brings the panel back. That address,
// opened in a fresh browser, plays the drive under the same controls.
'use strict';
const assert = require('assert');
const L = require('./lib');

L.run('browser/save_link', async (ok) => {
  const server = await L.serve(L.builtPage());
  let browser = await L.launch(L.freshProfile());
  let address;
  try {
    const { page, errors } = await L.open(browser, server.url);
    await L.ready(page);
    await L.toParkingGrid(page);
    await L.toLevel1(page);
    assert.strictEqual(await L.command(page, 'autopilot'), 'ok');
    await L.until(page, 'the finish panel', () => L.isActive(page, 'UI/CompletePanel'), 120000);
    assert.strictEqual(await page.evaluate(() => location.hash), '', 'an address with a replay already');
    await L.tapThrough(page, 'UI/CompletePanel/SaveButton',
                       async () => (await page.evaluate(() => location.hash)).startsWith('#replay='));
    address = await page.evaluate(() => location.href);
    const text = address.slice(address.indexOf('#replay=') + 8);
    assert.match(text, /^[A-Za-z0-9_-]+$/, 'the address holds base64url');
    assert.strictEqual(text, await L.command(page, 'replay-link parking-1'),
                       'the address holds another drive than the one kept');
    assert.strictEqual(await L.command(page, 'scene'), 'GamePlayParking', 'the page reloaded');
    await L.shot(page, 'save-link-saved');
    ok(`Save put the drive in the address (${text.length} characters)`);

    await L.tapThrough(page, 'UI/CompletePanel/WatchButton', () => L.isActive(page, 'UI/WatchBar'));
    await L.sleep(3000);
    await L.shot(page, 'save-link-watching');
    assert.ok(!(await L.isActive(page, 'UI/CompletePanel')), 'the panel stayed up while watching');
    const { w, h } = await page.evaluate(() => ({ w: innerWidth, h: innerHeight }));
    await page.touchscreen.tap(w * 0.2, h * 0.4);
    await L.until(page, 'the panel back after a tap', () => L.isActive(page, 'UI/CompletePanel'));
    assert.ok(!(await L.isActive(page, 'UI/WatchBar')), 'the watching controls stayed up');
    assert.deepStrictEqual(errors, [], 'console errors');
    ok('Watch plays the drive and a tap leaves it');
    await browser.close();

    browser = await L.launch(L.freshProfile());
    const opened = await L.open(browser, address);
    await L.ready(opened.page);
    assert.strictEqual(await L.command(opened.page, 'scene'), 'GamePlayParking');
    await L.until(opened.page, 'the watching controls', () => L.isActive(opened.page, 'UI/WatchBar'));
    await L.until(opened.page, 'the saved drive to reach the finish panel',
                  () => L.isActive(opened.page, 'UI/CompletePanel'), 120000);
    await L.shot(opened.page, 'save-link-opened');
    assert.deepStrictEqual(opened.errors, [], 'console errors');
    ok('the saved address plays the drive in a fresh browser');
  } finally {
    await browser.close();
    await server.close();
  }
});
