// The page under the content-security policy, and the test host's own
// refusals of requests that are not the application's.
import assert from 'node:assert/strict';
import http from 'node:http';

/** Resolves with the CSP violations that `action` (run inside the page) causes. */
async function violations(page, action) {
  return await page.evaluate(async (source) => {
    const seen = [];
    const listener = (e) => seen.push(e.effectiveDirective);
    document.addEventListener('securitypolicyviolation', listener);
    try {
      await new Function(`return (async () => { ${source} })()`)();
    } catch {
      // The refused operation itself may throw; the violation is what counts.
    }
    await new Promise((r) => setTimeout(r, 300));
    document.removeEventListener('securitypolicyviolation', listener);
    return seen;
  }, action);
}

function rawRequest(host, { path, headers, body = '{}' }) {
  const url = new URL(host.origin);
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: url.hostname, port: url.port, path, method: 'POST', headers: { 'Content-Type': 'application/json', ...headers } },
      (res) => {
        let data = '';
        res.on('data', (c) => (data += c));
        res.on('end', () => resolve({ status: res.statusCode, body: data }));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

export const journeys = [
  {
    name: 'the page is served under the policy and reaches the host; unknown commands are refused by name',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      const res = await page.request.get(`${host.origin}/`);
      assert.match(res.headers()['content-security-policy'], /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; /);
      assert.equal(await page.title(), 'Calverond - 安全書類作成ツール');
      const refused = await page.evaluate(async () => {
        const r = await fetch('/ipc/no_such_command', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
        return { status: r.status, text: JSON.parse(await r.text()) };
      });
      assert.deepEqual(refused, { status: 400, text: 'Command no_such_command not found' });
    },
  },
  {
    name: 'the policy refuses a data-URL script, a connection to another origin and a font from a blob URL',
    async run(t) {
      const host = await t.startHost();
      const page = await t.open(host);
      const script = await violations(
        page,
        `const s = document.createElement('script'); s.src = 'data:text/javascript,window.__injected = 1'; document.head.appendChild(s);`,
      );
      assert.ok(script.some((d) => d.startsWith('script-src')), `violations: ${script}`);
      assert.equal(await page.evaluate(() => window.__injected), undefined);
      const connect = await violations(page, `await fetch('http://127.0.0.1:9/elsewhere');`);
      assert.deepEqual(connect, ['connect-src']);
      const font = await violations(
        page,
        `const url = URL.createObjectURL(new Blob(['x'], { type: 'font/ttf' })); await new FontFace('Probe', 'url(' + url + ')').load();`,
      );
      assert.deepEqual(font, ['font-src']);
    },
  },
  {
    name: 'requests without the token, with another Host or from another origin are refused',
    async run(t) {
      const host = await t.startHost();
      const port = new URL(host.origin).port;
      const good = { 'X-Calverond-Token': host.token };
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: good })).status, 200);
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: {} })).status, 403);
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: { 'X-Calverond-Token': 'x' + host.token } })).status, 403);
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: { ...good, Host: `localhost:${port}` } })).status, 403);
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: { ...good, Origin: 'http://example.invalid' } })).status, 403);
      // Malformed bodies are refused by the decoder, never crash the host.
      const bad = await rawRequest(host, { path: '/ipc/backup_read', headers: good, body: '{"name": ' });
      assert.equal(bad.status, 400);
      assert.match(JSON.parse(bad.body), /^invalid args `name` for command `backup_read`: /);
      assert.equal((await rawRequest(host, { path: '/ipc/get_shared_dir', headers: good })).status, 200);
    },
  },
];
