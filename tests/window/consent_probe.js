// Run inside the real window's page by calverond-probe: agrees to the terms
// through the host, so that the next start of the window opens the home page.
const call = async (command, args) => {
  const res = await fetch('ipc://localhost/' + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(args),
  });
  if (!res.ok) throw new Error(command + ': ' + (await res.text()));
  return res.json();
};
const status = await call('get_eula_status', {});
await call('record_eula_consent', { termsSha256: status.terms_sha256 });
return JSON.stringify({ agreed: true });
