// The command dispatcher end to end through the real test host: name
// matching, argument decoding and its refusal texts.
import { describe, expect, inject, it } from 'vitest';
import { invoke } from './invoke';
import { hostPath, startTestHost } from '../../tests/host/testhost';

async function rejection(cmd: string, args: Record<string, unknown> | Uint8Array | unknown[]): Promise<string> {
  try {
    await invoke(cmd, args as Record<string, unknown>);
  } catch (e) {
    return e as string;
  }
  throw new Error(`${cmd} was not refused`);
}

const invalid = (key: string, cmd: string, detail: string) => `invalid args \`${key}\` for command \`${cmd}\`: ${detail}`;
const missing = (key: string, cmd: string) => invalid(key, cmd, `command ${cmd} missing required key ${key}`);

describe('command names', () => {
  it.each(['QUIT_APP', 'quit_app ', 'quit_ap', 'no_such_command', ''])('"%s" is not a command', async (name) => {
    expect(await rejection(name, {})).toBe(`Command ${name} not found`);
  });
});

describe('argument decoding', () => {
  const cases: [string, string, Record<string, unknown> | unknown[], string | RegExp][] = [
    ['flag has no default', 'encode_shift_jis', { text: 'a' }, missing('allowLossy', 'encode_shift_jis')],
    ['snake case counts as absent', 'encode_shift_jis', { text: 'a', allow_lossy: true }, missing('allowLossy', 'encode_shift_jis')],
    ['only the first missing key', 'backup_save', {}, missing('kind', 'backup_save')],
    ['kind mismatch stops decoding', 'backup_save', { kind: 5 }, new RegExp('^' + escape(invalid('kind', 'backup_save', '')) + '.*integer')],
    ['number for text', 'backup_read', { name: 12 }, /^invalid args `name` for command `backup_read`: .*expected a string/],
    ['array payload', 'backup_read', [1, 2], missing('name', 'backup_read')],
    ['text list element', 'shift_jis_issues', { cells: ['a', 1] }, /^invalid args `cells` for command `shift_jis_issues`: .*expected a string/],
    ['object for optional text', 'ollama_request', { id: 'x', path: '/api/version', body: {} }, /^invalid args `body` for command `ollama_request`: /],
    ['number for optional text', 'ollama_request', { id: 'x', path: '/api/version', body: 3 }, /^invalid args `body` for command `ollama_request`: /],
    ['negative count', 'ocr_recognize', { id: 'x', width: -1, height: 1, pixels: [0] }, /^invalid args `width` for command `ocr_recognize`: .*-1/],
    ['fractional count', 'ocr_recognize', { id: 'x', width: 1.5, height: 1, pixels: [0] }, /^invalid args `width` for command `ocr_recognize`: /],
    ['byte above 255', 'ocr_recognize', { id: 'x', width: 1, height: 1, pixels: [256] }, /^invalid args `pixels` for command `ocr_recognize`: .*256/],
  ];
  it.each(cases)('%s', async (_label, cmd, args, expected) => {
    const text = await rejection(cmd, args);
    if (typeof expected === 'string') expect(text).toBe(expected);
    else expect(text).toMatch(expected);
  });

  it('a raw-bytes payload is refused for a command with JSON arguments', async () => {
    expect(await rejection('encode_shift_jis', new Uint8Array([1, 2, 3]))).toBe(
      invalid('text', 'encode_shift_jis', 'command encode_shift_jis expected a value for key text but the IPC call used a bytes payload'),
    );
  });

  it('commands without JSON arguments run whatever the payload is', async () => {
    const expected = { path: null, from_env: false, error: null };
    expect(await invoke('get_shared_dir', { app: 1, state: 'x' })).toEqual(expected);
    expect(await invoke('get_shared_dir', [1, 2] as unknown as Record<string, unknown>)).toEqual(expected);
    expect(await invoke('get_shared_dir', new Uint8Array([9]))).toEqual(expected);
  });

  it('cancelling an unknown job answers null', async () => {
    expect(await invoke('ollama_cancel', { id: 'nobody' })).toBeNull();
    expect(await invoke('ocr_cancel', { id: 'nobody' })).toBeNull();
  });
});

describe('open_video_guide', () => {
  it('starts the desktop URL handler with the product page each time (recorded by the test host)', async () => {
    const { base, token } = inject('host');
    const launches = async () =>
      (await (await fetch(base.replace(/\/ipc$/, '/__test/launches'), { headers: { 'X-Calverond-Token': token } })).json()) as {
        kind: string;
        target: string;
      }[];
    const before = (await launches()).length;
    expect(await invoke('open_video_guide')).toBeNull();
    expect(await invoke('open_video_guide', { url: 'https://elsewhere.invalid/' })).toBeNull();
    const after = await launches();
    expect(after.length).toBe(before + 2);
    expect(after.slice(-2).map((l) => l.kind)).toEqual(['url', 'url']);
    expect(after[after.length - 1].target).toMatch(/^https:\/\//);
    expect(after[after.length - 1].target).toBe(after[after.length - 2].target);
  });
});

describe('get_shared_dir from the environment', () => {
  const V = 'OBRIVAN_SHARED_DIR';
  const cases: [string, string | undefined, object][] = [
    ['absent', undefined, { path: null, from_env: false, error: null }],
    ['blank', '   ', { path: null, from_env: false, error: null }],
    ['relative', 'shared/here', { path: null, from_env: true, error: `${V} が絶対パスではありません: shared/here` }],
    ['trailing separators', '/tmp/calverond-shared-test//', { path: hostPath('/tmp/calverond-shared-test'), from_env: true, error: null }],
    ['not yet existing', '/tmp/calverond-no-such-folder/x', { path: hostPath('/tmp/calverond-no-such-folder/x'), from_env: true, error: null }],
  ];
  it.each(cases)('%s', async (_label, value, expected) => {
    const host = await startTestHost({ env: { [V]: value } });
    try {
      const res = await fetch(`${host.base}/get_shared_dir`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
        body: '{}',
      });
      const text = await res.text();
      expect(text).toBe(JSON.stringify(expected)); // key order path, from_env, error
    } finally {
      await host.stop();
    }
  });
});

function escape(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}
