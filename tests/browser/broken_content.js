// A content file broken on purpose shows its one-line error on the page, not a
// blank canvas: the first scene's file, and a level's file met on the way.
'use strict';
const assert = require('assert');
const L = require('./lib');

L.run('browser/broken_content', async (ok) => {
  const server = await L.serve(L.builtPage());
  const browser = await L.launch(L.freshProfile());
  try {
    // The splash scene's file cut short: the game cannot start.
    let { page } = await L.open(browser, server.url, L.kPhone, () => {
      window.kerbsideBeforeMain = (FS) => {
        const name = '/content/scenes/splash.json';
        const text = FS.readFile(name, { encoding: 'utf8' });
        FS.writeFile(name, text.slice(0, text.length / 2));
      };
    });
    await assert.rejects(L.ready(page), /the page shows "error"/);
    const line = await page.evaluate(() => document.getElementById('error').textContent);
    assert.match(line, /splash\.json/, `the error does not name the file: ${line}`);
    assert.ok(!line.includes('\n'), 'the error is more than one line');
    assert.ok(await page.evaluate(() => getComputedStyle(document.getElementById('error')).display !== 'none'));
    await L.shot(page, 'broken-splash');
    ok(`a broken first scene: "${line}"`);
    await page.close();

    // Level 1's file with a bad line: the level does not open, and the page says why.
    ({ page } = await L.open(browser, server.url, L.kPhone, () => {
      window.kerbsideBeforeMain = (FS) => {
        const name = '/content/levels/parking/01.level';
        FS.writeFile(name, FS.readFile(name, { encoding: 'utf8' }) + '\ncone 3 x\n');
      };
    }));
    await L.ready(page);
    await L.toParkingGrid(page);
    await L.tapObject(page, 'UI/levelpanel1/Level1');
    await L.until(page, 'the error line', () => page.evaluate(
        () => document.getElementById('problem').classList.contains('shown')), 30000);
    const level = await page.evaluate(() => document.getElementById('problem').textContent);
    assert.match(level, /levels\/parking\/01\.level:\d+: cone/, `the error: ${level}`);
    await L.shot(page, 'broken-level');
    assert.ok(!level.includes('\n'), 'the error is more than one line');
    ok(`a broken level: "${level}"`);
  } finally {
    await browser.close();
    await server.close();
  }
});
