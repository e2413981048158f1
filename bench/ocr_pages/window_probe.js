// Run inside the real window's page by calverond-probe: reads the scan that the
// benchmark put into the application-data folder through OCR five times (the
// page worker and the host's recogniser, as the intake does), pausing before
// and after each run so that the process's memory can settle. Answers the
// times (ms since the epoch) of the settled moments and what was read.
const call = async (command, args) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  if (!res.ok) throw new Error(command + ': ' + (await res.text()));
  return res;
};
const out = { marks: [] };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
try {
  const status = await (await call('get_eula_status', {})).json();
  await call('record_eula_consent', { termsSha256: status.terms_sha256 });
  const dir = await (await call('plugin:path|resolve_directory', { directory: 'AppData' })).json();
  const bytes = new Uint8Array(await (await call('plugin:fs|read_file', { path: dir + '/scan.pdf' })).arrayBuffer());
  // The reading chunks are found by following the chunk names each script mentions.
  const html = await (await fetch('/index.html')).text();
  const queue = [/src="([^"]*index-[^"]+\.js)"/.exec(html)[1]];
  const seen = new Set(queue);
  const found = {};
  while (queue.length > 0 && (!found.ocr_driver || !found.ocr_page_client)) {
    const code = await (await fetch(queue.shift())).text();
    for (const m of code.matchAll(/\b([A-Za-z_]+)-[A-Za-z0-9_-]{8}\.js/g)) {
      const path = '/assets/' + m[0];
      if (m[1] === 'ocr_driver' || m[1] === 'ocr_page_client') found[m[1]] = path;
      if (!seen.has(path) && seen.size < 400) {
        seen.add(path);
        queue.push(path);
      }
    }
  }
  const namespace = async (path, name) => {
    const mod = await import(path);
    return name in mod ? mod : Object.values(mod).find((v) => v && typeof v === 'object' && name in v);
  };
  const { inferOcrFile } = await namespace(found.ocr_driver, 'inferOcrFile');
  const { OcrPageClient } = await namespace(found.ocr_page_client, 'OcrPageClient');
  await pause(3000);
  out.marks.push(Date.now());
  out.runs = [];
  for (let run = 1; run <= 5; run += 1) {
    const client = new OcrPageClient();
    try {
      const c = await inferOcrFile('scan.pdf', bytes, client, {});
      out.runs.push({ pages: c.ocr ? c.ocr.pages : 0, partial: !!(c.ocr && c.ocr.partial), docKey: c.docKey });
    } finally {
      await client.dispose();
    }
    await pause(5000);
    out.marks.push(Date.now());
  }
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
