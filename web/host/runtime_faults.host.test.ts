// Faults of the installation and of the machine, against the real host: a
// broken OCR runtime library beside the executable fails OCR alone; a host
// killed while it saves a backup loses nothing that was saved before.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { runtimeLibraryName, startTestHost, testHostBinary, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from './invoke';

// The backup store's commands, called as the data layer calls them.
const backupSave = (kind: string, json: string) => invoke<{ name: string }>('backup_save', { kind, json });
const backupList = async () => (await invoke<{ name: string; kind: string }[] | null>('backup_list')) ?? [];
const backupRead = (name: string) => invoke<string>('backup_read', { name });

const scratch = mkdtempSync(join(tmpdir(), 'calverond-faults-'));
afterAll(() => {
  configureHost(null);
  rmSync(scratch, { recursive: true, force: true });
});

function use(host: TestHost): void {
  configureHost({ base: host.base, token: host.token });
}

const blankPage = { id: 'fault-1', width: 32, height: 32, pixels: Array.from({ length: 32 * 32 }, () => 255) };

describe('a broken OCR runtime beside the executable', () => {
  const real = join(dirname(testHostBinary()), runtimeLibraryName());
  const cases: [string, (path: string) => void][] = [
    ['missing', () => {}],
    ['a text file', (p) => writeFileSync(p, 'not a library\n'.repeat(100))],
    ['a folder', (p) => mkdirSync(p)],
    ['truncated', (p) => writeFileSync(p, readFileSync(real).subarray(0, 200_000))],
  ];
  it.each(cases)('%s: OCR fails, every other command keeps answering', async (_name, plant) => {
    const folder = mkdtempSync(join(scratch, 'install-'));
    const binary = join(folder, basename(testHostBinary()));
    copyFileSync(testHostBinary(), binary);
    plant(join(folder, runtimeLibraryName()));
    const host = await startTestHost({ binary });
    try {
      use(host);
      await expect(invoke('ocr_recognize', blankPage)).rejects.toBeTruthy();
      // The failure is not remembered as a crash of anything else.
      expect(await invoke('encode_shift_jis', { text: '安全書類', allowLossy: false })).toEqual(
        Array.from(Buffer.from([0x88, 0xc0, 0x91, 0x53, 0x8f, 0x91, 0x97, 0xde])),
      );
      expect(await invoke('law_key_status')).toBeDefined();
      expect(await invoke('backup_list')).toEqual([]);
      await expect(invoke('ocr_recognize', { ...blankPage, id: 'fault-2' })).rejects.toBeTruthy();
    } finally {
      await host.stop();
    }
  });
});

describe('a host killed while it saves a backup', () => {
  // Large enough that the write of the copy takes a while on any machine.
  const large = JSON.stringify({
    format: 'calverond-backup',
    data: { workers: Array.from({ length: 60_000 }, (_, i) => ({ id: i, name: '山田 太郎', note: 'x'.repeat(1000) })) },
  });

  it('keeps the earlier copy whole, and lists no torn copy after the restart', async () => {
    const first = await startTestHost({ keepHome: true });
    const home = first.home;
    try {
      use(first);
      const earlierText = JSON.stringify({ format: 'calverond-backup', data: { companies: [{ id: 1, name: '株式会社 山田組' }] } });
      const earlier = await backupSave('import', earlierText);
      const backups = join(first.appData, 'backups');
      const earlierBytes = readFileSync(join(backups, earlier.name));

      // The kill comes once the host is writing the new copy: its
      // temporary file is there beside the earlier copy.
      const saving = backupSave('delete-worker', large).then(
        () => 'saved',
        () => 'cut off',
      );
      let killedWhileWriting = false;
      while (first.process.exitCode === null && first.process.signalCode === null) {
        if (existsSync(backups) && readdirSync(backups).some((n) => n.endsWith('.tmp'))) {
          killedWhileWriting = first.process.kill('SIGKILL');
          break;
        }
        if ((await Promise.race([saving, new Promise((r) => setImmediate(() => r(null)))])) !== null) break;
      }
      expect(killedWhileWriting, 'the save ended before its temporary file was seen').toBe(true);
      expect(await saving).toBe('cut off');
      await new Promise((r) => (first.process.exitCode === null && first.process.signalCode === null ? first.process.once('exit', r) : r(null)));
      expect(readFileSync(join(backups, earlier.name))).toEqual(earlierBytes);

      const second = await startTestHost({ home });
      try {
        use(second);
        const listed = await backupList();
        expect(listed.map((e) => e.name)).toContain(earlier.name);
        expect(await backupRead(earlier.name)).toBe(earlierText);
        // Whatever else is listed is a whole copy: the new one, complete.
        for (const entry of listed.filter((e) => e.name !== earlier.name)) {
          expect(entry.kind).toBe('before-delete-worker');
          expect(await backupRead(entry.name)).toBe(large);
        }
      } finally {
        await second.stop();
      }
    } finally {
      await first.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
