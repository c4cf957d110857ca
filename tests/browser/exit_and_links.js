// The platform's services in a browser: a web address opens in a new tab
// (window.open with "_blank"; the game goes on in its own), and the menu's Exit closes the game in its page, which then
// says so and offers to start it again (a page cannot close its own tab).
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const L = require('./lib');

L.run('browser/exit_and_links', async (ok) => {
  const server = await L.serve(L.builtPage());
  const browser = await L.launch(L.freshProfile());
  const config = JSON.parse(fs.readFileSync(path.join(__dirname, '..', '..', 'content', 'game.json')));
  try {
    // The page's window.open is watched (and the tab not really opened: headless
    // chromium would put it in front, and the game's page would stop getting frames).
    const { page, errors } = await L.open(browser, server.url, L.kPhone, () => {
      window.kerbsideOpened = [];
      window.open = (url, target) => { window.kerbsideOpened.push([url, target]); return null; };
    });
    await L.ready(page);

    // The splash's privacy policy: a new tab at its address.
    await L.tapObject(page, 'UI/Canvas/PrivacyPolicyButton');
    await L.until(page, 'a tab opened', () => page.evaluate(() => window.kerbsideOpened.length > 0));
    assert.deepStrictEqual(await page.evaluate(() => window.kerbsideOpened),
                           [[config.privacy_url, '_blank']]);
    assert.strictEqual(await L.command(page, 'scene'), 'Splash', 'the game left its splash');
    ok('the privacy policy opens in a new tab');

    // Accept, then Exit and Yes on the main menu: the page says the game is closed.
    await L.tapThrough(page, 'UI/Canvas/AcceptButton',
                       async () => (await L.command(page, 'scene')) === 'MM');
    await L.tapThrough(page, 'UI/MainMenuPanel/ExitButton', () => L.isActive(page, 'UI/ExitPanel'));
    await L.tapObject(page, 'UI/ExitPanel/YesButton');
    await page.waitForFunction(() => document.body.dataset.state === 'closed', { timeout: 10000 });
    const closed = await page.evaluate(() => ({
      text: document.getElementById('closed').innerText,
      canvas: getComputedStyle(document.getElementById('canvas')).display,
    }));
    assert.match(closed.text, /Kerbside is closed/);
    assert.strictEqual(closed.canvas, 'none', 'the stopped game is still shown');
    await page.evaluate(() => window.kerbside.durable());
    await L.shot(page, 'closed');
    ok('Exit closes the game in its page, with everything stored');

    // Play again: the page loads anew and the game starts again.
    await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#again')]);
    await L.ready(page);
    assert.match(await L.command(page, 'scene'), /^(Splash|MM)$/);
    ok('Play again starts the game again');
    assert.deepStrictEqual(errors, [], 'console errors');
  } finally {
    await browser.close();
    await server.close();
  }
});
