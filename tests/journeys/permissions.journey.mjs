// The page itself, in Chromium, reaching the host's plugins: a granted key
// answers, a key outside the capability is refused with the shell's text.
import assert from 'node:assert/strict';

/** Calls the host from inside the page, as the interface's invoke does. */
async function pageInvoke(page, command, args = {}) {
  return await page.evaluate(
    async ([cmd, body]) => {
      const res = await fetch(`/ipc/${encodeURIComponent(cmd)}`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
        credentials: 'include',
      });
      return { status: res.status, value: JSON.parse(await res.text()) };
    },
    [command, args],
  );
}

export const journeys = [
  {
    name: 'the page reads the application version and is refused an ungranted command',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      assert.deepEqual(await pageInvoke(page, 'plugin:app|version'), { status: 200, value: '1.15.8' });
      assert.deepEqual(await pageInvoke(page, 'plugin:fs|copy_file', { fromPath: '/a', toPath: '/b' }), {
        status: 400,
        value: 'Command plugin:fs|copy_file not allowed by ACL',
      });
    },
  },
];
