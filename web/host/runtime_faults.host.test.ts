// Faults of the installation, against the real host: a broken OCR runtime
// library beside the executable fails OCR alone.
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { runtimeLibraryName, startTestHost, testHostBinary, type TestHost } from '../../tests/host/testhost';
import { configureHost, invoke } from './invoke';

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
