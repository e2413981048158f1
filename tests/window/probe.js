// Run inside the real window's page by calverond-probe (as the body of an
// async function). Answers one JSON text with what each call gave.
const call = async (command, args, headers = { 'Content-Type': 'application/json' }) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers,
    body: args instanceof Uint8Array ? args : JSON.stringify(args),
  });
  const type = res.headers.get('Content-Type') || '';
  let body;
  if (type.startsWith('application/octet-stream')) body = Array.from(new Uint8Array(await res.arrayBuffer()));
  else {
    const text = await res.text();
    try {
      body = JSON.parse(text);
    } catch {
      body = 'not JSON: ' + text;
    }
  }
  return [res.status, body];
};
const out = {};
out.sharedDir = await call('get_shared_dir', {});
out.version = await call('plugin:app|version', {});
out.unknown = await call('no_such_command', {});
out.load = await call('plugin:sql|load', { db: 'sqlite:calverond.db' });
out.select = await call('plugin:sql|select', { db: 'sqlite:calverond.db', query: 'SELECT $2 AS b, $1 + 1 AS a', values: [41, 'x'] });
const dir = (await call('plugin:path|resolve_directory', { directory: 'AppData' }))[1];
const file = dir + '/probe.bin';
out.write = await call('plugin:fs|write_file', new Uint8Array([0, 1, 255]), {
  'Content-Type': 'application/octet-stream',
  path: encodeURIComponent(file),
});
out.read = await call('plugin:fs|read_file', { path: file });
out.outside = (await call('plugin:fs|read_file', { path: '/etc/hostname' }))[0];
out.ocr = await call('ocr_recognize', { id: 'probe', width: 64, height: 32, pixels: new Array(64 * 32).fill(255) });
try {
  await fetch('http://127.0.0.1:9/');
  out.foreign = 'reached';
} catch {
  out.foreign = 'refused';
}
location.href = 'https://example.invalid/';
await new Promise((r) => setTimeout(r, 500));
out.stayed = location.origin;
return JSON.stringify(out);
