// The stored settings in the browser keep the desktop's promises: a write is
// durable once IndexedDB holds it (kerbside.durable() waits for that); a damaged
// store is kept aside and a fresh one started; a store the browser refuses lets the
// game play on and says so.
'use strict';
const assert = require('assert');
const L = require('./lib');

const logged = (log, re) => log.some((l) => re.test(l));

L.run('browser/store', async (ok) => {
  const server = await L.serve(L.builtPage());
  const profile = L.freshProfile();
  let browser = await L.launch(profile);
  try {
    // A write: not yet durable right after it, durable once its copy has completed.
    let { page, log } = await L.open(browser, server.url);
    await L.ready(page);
    const before = await page.evaluate(() => ({ w: kerbside.writes, d: kerbside.durableWrites }));
    await L.tapThrough(page, 'UI/Canvas/AcceptButton',
                       async () => (await L.command(page, 'scene')) === 'MM');
    const after = await page.evaluate(() => ({ w: kerbside.writes, d: kerbside.durableWrites }));
    assert.ok(after.w > before.w, 'accepting wrote nothing');
    await page.evaluate(() => kerbside.durable());
    const done = await page.evaluate(() => ({ w: kerbside.writes, d: kerbside.durableWrites }));
    assert.ok(done.d >= after.w, `durable() settled before the copy: ${JSON.stringify(done)}`);
    const stored = await page.evaluate(() => new Promise((resolve, reject) => {
      // What IndexedDB itself holds: the settings file is there.
      const open = indexedDB.open('/data');
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction(['FILE_DATA'], 'readonly');
        const req = tx.objectStore('FILE_DATA').getAllKeys();
        req.onsuccess = () => resolve(req.result);
      };
    }));
    assert.ok(stored.includes('/data/settings.db'), `IndexedDB holds ${stored}`);
    ok('a write is durable once IndexedDB holds the settings file');

    // The stored file damaged (as a broken browser store might hand it back).
    await page.evaluate(() => new Promise((resolve, reject) => {
      Module.FS.writeFile('/data/settings.db', 'this is not a database '.repeat(200));
      Module.FS.syncfs(false, (err) => (err ? reject(err) : resolve()));
    }));
    await browser.close();
    browser = await L.launch(profile);
    ({ page, log } = await L.open(browser, server.url));
    await L.ready(page);
    assert.ok(logged(log, /settings file was damaged; kept it as \/data\/settings\.db\.damaged-/),
              'the damaged store was not told of');
    assert.strictEqual(await L.command(page, 'scene'), 'Splash', 'a fresh store starts at the splash');
    await page.evaluate(() => kerbside.durable());
    const files = await page.evaluate(() => Module.FS.readdir('/data'));
    assert.ok(files.some((f) => f.startsWith('settings.db.damaged-')), `kept aside: ${files}`);
    ok('a damaged store is kept aside and a fresh one started');

    // The browser refusing to store (a full quota): the game plays on and says so.
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('the quota is used up', 'QuotaExceededError');
      };
    });
    await L.tapThrough(page, 'UI/Canvas/AcceptButton',
                       async () => (await L.command(page, 'scene')) === 'MM');
    await assert.rejects(page.evaluate(() => kerbside.durable()), /QuotaExceededError/);
    // The next write hears of it: the player is told, the game goes on.
    await L.tapThrough(page, 'UI/MainMenuPanel/PlayButton', () => L.isActive(page, 'UI/ModesPanel'));
    await L.tapThrough(page, 'UI/ModesPanel/ParkingButton', () => L.isActive(page, 'UI/levelpanel1'));
    await L.tapThrough(page, 'UI/levelpanel1/Level1',
                       async () => (await L.command(page, 'scene')) === 'GamePlayParking', 30000);
    await L.until(page, 'the refusal told', async () => logged(log, /refused to keep progress/));
    await L.shot(page, 'store-refused');
    ok('a refused store: the game plays on and says so');
  } finally {
    await browser.close();
    await server.close();
  }
});
