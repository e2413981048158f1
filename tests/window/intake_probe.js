// Run inside the real window's page by calverond-probe: decodes a large PNG
// that the test put into the application-data folder with the intake's image
// decoder (straight to the reduced size) and renders page 1 of the Japanese
// PDF with the intake's rasteriser (its own terminable PDF worker, under the
// page's policy), reporting sizes, resolutions and dark pixels.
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
  const read = async (name) => new Uint8Array(await (await call('plugin:fs|read_file', { path: dir + '/' + name })).arrayBuffer());
  // The intake chunks are found by following the chunk names each script mentions.
  const html = await (await fetch('/index.html')).text();
  const queue = [/src="([^"]*index-[^"]+\.js)"/.exec(html)[1]];
  const seen = new Set(queue);
  const found = {};
  while (queue.length > 0 && (!found.decode_raster || !found.rasterize)) {
    const code = await (await fetch(queue.shift())).text();
    for (const m of code.matchAll(/\b([A-Za-z_]+)-[A-Za-z0-9_-]{8}\.js/g)) {
      const path = '/assets/' + m[0];
      if (m[1] === 'decode_raster' || m[1] === 'rasterize') found[m[1]] = path;
      if (!seen.has(path) && seen.size < 400) {
        seen.add(path);
        queue.push(path);
      }
    }
  }
  // A chunk shared by static and dynamic imports exports its namespace under a short name.
  const namespace = async (path, name) => {
    const mod = await import(path);
    return name in mod ? mod : Object.values(mod).find((v) => v && typeof v === 'object' && name in v);
  };
  const { decodeRasterImage } = await namespace(found.decode_raster, 'decodeRasterImage');
  const { rasterizePdfPages } = await namespace(found.rasterize, 'rasterizePdfPages');
  const png = await decodeRasterImage(await read('photo-5000.png'));
  out.png = [png.image.width, png.image.height, Math.round(png.sourceDpi)];
  const pages = await rasterizePdfPages(await read('japanese.pdf'), (p) => {
    let dark = 0;
    for (const v of p.image.pixels) if (v < 128) dark += 1;
    return [p.image.width, p.image.height, p.sourceDpi, dark];
  });
  out.pdf = pages;
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
