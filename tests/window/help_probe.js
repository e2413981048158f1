// Run inside the real window's page by calverond-probe, the terms already
// agreed: opens the workers page's help, puts focus on its text and waits for
// the test to press PageDown through the X server. A key event made inside the
// page would prove nothing: only a key the web view receives from the window
// system scrolls.
// The page cannot see the suite's slowness factor: each limit here is generous enough
// for a slow, busy machine and only catches a hang.
const until = async (find, ms) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const found = find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
  return null;
};
const call = async (command, body, headers = { 'Content-Type': 'application/json' }) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers,
    body: body instanceof Uint8Array ? body : JSON.stringify(body),
  });
  if (!res.ok) throw new Error(command + ': ' + (await res.text()));
  return res;
};
const buttonNamed = (root, name) => root && [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === name);
const out = {};
try {
  const menuButton = await until(() => buttonNamed(document.querySelector('aside[aria-label="メニュー"]'), '作業員'), 120_000);
  if (!menuButton) throw new Error('no menu button 作業員');
  menuButton.click();
  const help = await until(() => document.querySelector('main [data-help-button]'), 120_000);
  if (!help) throw new Error('no help button on the workers page');
  help.click();
  const region = await until(() => document.querySelector('[data-help-topic] [role="region"]'), 120_000);
  if (!region) throw new Error('no help text region');
  region.focus();
  out.focused = document.activeElement === region;
  out.scrollable = region.scrollHeight > region.clientHeight;
  out.before = region.scrollTop;
  // Tells the test (which watches the application-data folder) to start
  // pressing PageDown; the region must then move by itself.
  const dir = await (await call('plugin:path|resolve_directory', { directory: 'AppData' })).json();
  await call('plugin:fs|write_file', new Uint8Array([49]), {
    'Content-Type': 'application/octet-stream',
    path: encodeURIComponent(dir + '/help-ready'),
  });
  await until(() => region.scrollTop > out.before, 120_000);
  out.after = region.scrollTop;
  out.stillFocused = document.activeElement === region;
} catch (e) {
  out.error = String(e && e.message ? e.message : e);
}
return JSON.stringify(out);
