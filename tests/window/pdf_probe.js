// Run inside the real window's page by calverond-probe: renders page 1 of
// the Japanese PDF that the test put into the application-data folder with
// the application's own PDF reader chunks (worker and binary data from its
// assets, under the page's policy), and counts the dark pixels.
const call = async (command, args) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  if (!res.ok) throw new Error(command + ': ' + (await res.text()));
  return res;
};
const out = {};
try {
  const dir = await (await call('plugin:path|resolve_directory', { directory: 'AppData' })).json();
  const bytes = new Uint8Array(await (await call('plugin:fs|read_file', { path: dir + '/japanese.pdf' })).arrayBuffer());
  // The reader's chunks are named in the scripts that load them: the main
  // script or the workspace chunk it loads after the consent gate.
  const html = await (await fetch('/index.html')).text();
  const main = /src="([^"]*index-[^"]+\.js)"/.exec(html)[1];
  let code = await (await fetch(main)).text();
  const workspace = /Workspace-[A-Za-z0-9_-]+\.js/.exec(code);
  if (workspace) code += await (await fetch('/assets/' + workspace[0])).text();
  const chunk = (name) => '/assets/' + new RegExp('\\b' + name + '-[A-Za-z0-9_-]+\\.js').exec(code)[0];
  const pdfjs = await import(chunk('pdf'));
  const assets = await import(chunk('pdf_assets'));
  assets.configurePdfWorker();
  const task = pdfjs.getDocument({ ...assets.BUNDLED_PDF_OPTIONS, data: bytes });
  const doc = await task.promise;
  const page = await doc.getPage(1);
  const viewport = page.getViewport({ scale: 2 });
  const canvas = document.createElement('canvas');
  canvas.width = Math.ceil(viewport.width);
  canvas.height = Math.ceil(viewport.height);
  await page.render({ canvas, viewport }).promise;
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let dark = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i] < 128) dark += 1;
  out.pages = doc.numPages;
  out.dark = dark;
  await task.destroy();
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
