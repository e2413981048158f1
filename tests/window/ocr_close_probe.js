// Run inside the real window's page by calverond-probe: starts the first
// recognition of the process on an A4 page and leaves it running; the window
// test closes the window while the engine is built or the page read.
const width = 2480;
const height = 3508;
const pixels = new Uint8Array(width * height).fill(250);
for (let line = 0; line < 24; line++) {
  const top = 300 + line * 120;
  for (let y = top; y < top + 36; y++) for (let x = 250; x < 250 + 60 * ((line % 7) + 20); x++) if (Math.floor(x / 28) % 3 !== 2) pixels[y * width + x] = 20;
}
void fetch('ipc://localhost/ocr_recognize', {
  method: 'POST',
  headers: { 'Content-Type': 'application/octet-stream', id: 'first', width: String(width), height: String(height) },
  body: pixels,
});
await new Promise((r) => setTimeout(r, 120000));
return 'still running';
