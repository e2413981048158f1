// Run inside the real window's page by calverond-probe: request bodies of
// every kind a page can send to the IPC scheme (Blob, File, form data, a
// stream, a Request object, XMLHttpRequest) reach the host as their bytes,
// and the window survives them. Answers one JSON text.
const url = (command) => 'ipc://localhost/' + encodeURIComponent(command);
const json = { 'Content-Type': 'application/json' };
const answer = async (res) => [res.status, await res.text()];
const out = {};
const save = async (name, body) => {
  const res = await fetch(url('plugin:fs|write_file'), {
    method: 'POST',
    headers: { 'Content-Type': 'application/octet-stream', path: encodeURIComponent(name) },
    body,
  });
  if (!res.ok) return [res.status, await res.text()];
  const back = await fetch(url('plugin:fs|read_file'), { method: 'POST', headers: json, body: JSON.stringify({ path: name }) });
  const bytes = new Uint8Array(await back.arrayBuffer());
  let sum = 0;
  for (const b of bytes) sum = (sum * 31 + b) >>> 0;
  return [res.status, bytes.length, sum];
};
try {
  const dir = await (await fetch(url('plugin:path|resolve_directory'), { method: 'POST', headers: json, body: '{"directory":"AppData"}' })).json();
  const big = new Uint8Array(6 * 1024 * 1024).map((_, i) => (i * 13) % 251);
  let sum = 0;
  for (const b of big) sum = (sum * 31 + b) >>> 0;
  out.expected = [200, big.length, sum];
  out.blobJson = await answer(await fetch(url('get_shared_dir'), { method: 'POST', headers: json, body: new Blob(['{}']) }));
  out.bigBlob = await save(dir + '/blob.bin', new Blob([big.subarray(0, 1024 * 1024), big.subarray(1024 * 1024)]));
  // Without a Content-Type header the Blob's own type is the request's.
  out.blobType = await answer(
    await fetch(url('plugin:fs|write_file'), {
      method: 'POST',
      headers: { path: encodeURIComponent(dir + '/typed-by-blob.bin') },
      body: new Blob([big.subarray(0, 3)], { type: 'application/octet-stream' }),
    }),
  );
  out.file = await save(dir + '/file.bin', new File([big], 'page.bin'));
  out.stream = await save(dir + '/stream.bin', new Blob([big]).stream()).catch((e) => 'refused: ' + e.name);
  out.request = await answer(
    await fetch(new Request(url('get_shared_dir'), { method: 'POST', headers: json, body: new Blob(['{}']) })),
  );
  const form = new FormData();
  form.append('part', new Blob(['x']));
  out.form = await fetch(url('get_shared_dir'), { method: 'POST', body: form }).then(
    (res) => res.status,
    (e) => 'refused: ' + e.name,
  );
  out.xhr = await new Promise((resolve) => {
    const x = new XMLHttpRequest();
    x.open('POST', url('get_shared_dir'));
    x.onload = () => resolve([x.status, x.responseText]);
    x.onerror = () => resolve('error');
    x.send(new Blob(['{}'], { type: 'application/json' }));
  });
  out.typed = await save(dir + '/typed.bin', big);
  out.alive = await answer(await fetch(url('plugin:app|version'), { method: 'POST', headers: json, body: '{}' }));
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
