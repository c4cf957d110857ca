// A replay is a link: the autopilot's drive of parking level 1, kept in the records,
// comes back from the page as `#replay=…` text; a fresh browser opening that address
// drives level 1 to the finish panel with no tap. A link that is tampered with (a
// byte of its build or of its level's hash changed, cut short, not base64url, too
// long, or markup) plays nothing: the page says why in one line and the game opens
// on its first scene.
'use strict';
const assert = require('assert');
const L = require('./lib');

L.run('browser/replay_link', async (ok) => {
  const server = await L.serve(L.builtPage());
  let browser = await L.launch(L.freshProfile());
  let link;
  try {
    const { page } = await L.open(browser, server.url);
    await L.ready(page);
    assert.strictEqual(await L.command(page, 'replay-link parking-1'), 'absent');
    await L.toParkingGrid(page);
    await L.toLevel1(page);
    assert.strictEqual(await L.command(page, 'autopilot'), 'ok');
    await L.until(page, 'the autopilot to finish level 1',
                  async () => (await L.command(page, 'pref level1')) !== 'absent', 120000);
    await L.until(page, 'the drive kept in the records',
                  async () => (await L.command(page, 'replay-link parking-1')) !== 'absent');
    link = await L.command(page, 'replay-link parking-1');
    assert.match(link, /^[A-Za-z0-9_-]+$/, `not base64url: ${link.slice(0, 80)}`);
    ok(`the drive as a link of ${link.length} characters`);
    await browser.close();

    // Another browser, nothing stored: the link alone plays the drive.
    browser = await L.launch(L.freshProfile());
    let opened = await L.open(browser, server.url + '#replay=' + link);
    await L.ready(opened.page);
    assert.strictEqual(await L.command(opened.page, 'scene'), 'GamePlayParking');
    await L.shot(opened.page, 'replay-link-driving');
    await L.until(opened.page, 'the replay to reach the finish panel',
                  () => L.isActive(opened.page, 'UI/CompletePanel'), 120000);
    await L.sleep(1000);
    await L.shot(opened.page, 'replay-link-finished');
    assert.ok(!(await opened.page.evaluate(
        () => document.getElementById('problem').classList.contains('shown'))),
        'a good link showed a problem');
    assert.deepStrictEqual(opened.errors, [], 'console errors');
    ok('the link plays the drive to the finish panel');
    await opened.page.close();

    opened = await L.open(browser, server.url);
    await L.ready(opened.page);
    const first = await L.command(opened.page, 'scene');
    await opened.page.close();

    const bytes = Buffer.from(link, 'base64url');
    const changed = (at, to) => {
      const b = Buffer.from(bytes);
      b[at] = to(b[at]);
      return b.toString('base64url');
    };
    // Magic, format, then the build and the scene (each a length byte and its
    // characters), the level (2 bytes), the level file's hash (8 bytes).
    const hashAt = 6 + bytes[5] + 1 + bytes[6 + bytes[5]] + 2;
    const cases = [
      ['a byte of its build changed', changed(6, (c) => (c === 0x41 ? 0x42 : 0x41)),
       /from another build/],
      ['a byte of its level hash changed', changed(hashAt, (c) => c ^ 1),
       /has changed since it was recorded/],
      ['cut short', link.slice(0, link.length - 8), /cut short/],
      ['not base64url', 'not-a-replay!', /not base64url/],
      ['base64url of something else', Buffer.from('hello there').toString('base64url'),
       /not a Kerbside replay/],
      ['too long', 'A'.repeat(100000), /too long for a replay/],
      ['markup', encodeURIComponent('<img src=x onerror="document.title=\'owned\'">'),
       /not base64url/],
    ];
    for (const [what, text, reason] of cases) {
      const { page, errors } = await L.open(browser, server.url + '#replay=' + text);
      await L.ready(page);
      await L.until(page, `the reason for a link ${what}`, () => page.evaluate(
          () => document.getElementById('problem').classList.contains('shown')), 30000);
      const line = await page.evaluate(() => document.getElementById('problem').textContent);
      assert.match(line, reason, `a link ${what}: "${line}"`);
      assert.ok(!line.includes('\n'), 'the reason is more than one line');
      assert.strictEqual(await L.command(page, 'scene'), first, `a link ${what} opened a scene`);
      assert.strictEqual(await page.evaluate(() => document.querySelectorAll('img').length), 0);
      assert.notStrictEqual(await page.title(), 'owned');
      if (what === 'cut short') await L.shot(page, 'replay-link-refused');
      assert.deepStrictEqual(errors, [], 'console errors');
      await page.close();
      ok(`a link ${what}: "${line}"`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
});
