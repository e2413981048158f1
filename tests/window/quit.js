// Run by calverond-probe: quit_app must end the application by itself, long
// before this script would finish.
fetch('ipc://localhost/quit_app', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: '{}' });
await new Promise((r) => setTimeout(r, 30000));
return 'still running';
