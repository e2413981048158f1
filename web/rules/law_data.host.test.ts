// Law-data updates through a real test host that holds a key made by the
// test, with files signed by the maker's signing tool.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { startTestHost, testHostBinary, type TestHost } from '../../tests/host/testhost';
import { getDb } from '../data/connection';
import { getSetting, setSetting } from '../data/db_requests';
import { useHost } from '../data/testing/hosts';
import { withTrigger } from '../data/testing/seed';
import { queueDialogAnswers } from '../data/backup/testing/host';
import { LAW_FILE_TOO_LARGE, currentLawAmounts, importLawDataFile, lawKeyStatus, loadLawData, revertToBuiltinLaw } from './law_data';
import { BUILTIN_LAW_TABLE_SOURCE } from './law_table';

let host: TestHost;
let dir: string;
// The maker's signing tool of the Linux build; the Windows stage names it,
// since the Windows build folder has none.
const signer = process.env.CALVEROND_SIGN_LAW_DATA ?? join(dirname(testHostBinary()), 'src', 'law_data', 'calverond-sign-law-data');

function payload(serial: number, changes: Record<string, unknown> = {}): Record<string, unknown> {
  const p = JSON.parse(JSON.stringify(BUILTIN_LAW_TABLE_SOURCE)) as Record<string, unknown> & { amounts: Record<string, { general: number }[]> };
  p.id = `update-${serial}`;
  p.serial = serial;
  p.checked_on = '2026-09-20';
  p.amounts.ledger_total[1].general = 55_000_000;
  return { ...p, ...changes };
}

/** A signed law-data file in the test folder; answers its path. */
function signed(name: string, body: Record<string, unknown>): string {
  const source = join(dir, `${name}.payload.json`);
  writeFileSync(source, JSON.stringify(body, null, 2));
  const out = execFileSync(signer, ['sign', join(dir, 'private.pem'), source]);
  const path = join(dir, `${name}.cvlaw`);
  writeFileSync(path, out);
  return path;
}

function file(name: string, bytes: string | Uint8Array): string {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

async function importPath(path: string): Promise<unknown> {
  await queueDialogAnswers(host, [path]);
  try {
    return await importLawDataFile();
  } catch (e) {
    return e instanceof Error ? e.message : String(e);
  }
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'calverond-law-'));
  execFileSync('openssl', ['genpkey', '-algorithm', 'RSA', '-pkeyopt', 'rsa_keygen_bits:3072', '-out', join(dir, 'private.pem')], { stdio: 'ignore' });
  execFileSync('openssl', ['pkey', '-in', join(dir, 'private.pem'), '-pubout', '-out', join(dir, 'public.pem')], { stdio: 'ignore' });
  host = await startTestHost({ env: { CALVEROND_TEST_LAW_PUBLIC_KEY: join(dir, 'public.pem') } });
  useHost(host);
  await getDb();
});

afterAll(async () => {
  await host?.stop();
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('with a key', () => {
  test('the key is configured', async () => {
    const status = await lawKeyStatus();
    expect(status.configured).toBe(true);
    expect(status.fingerprint).toMatch(/^[0-9a-f]{64}$/);
  });

  test('serials 1 (refused), 3, revert, 2 (refused), 3 (accepted); the file is stored byte for byte', async () => {
    expect(await importPath(signed('s1', payload(1)))).toBe(
      'アプリに入っている基準額（通し番号 1）と同じか古いファイルです（通し番号 1）。読み込む必要はありません。',
    );
    expect(await getSetting('law.update_file')).toBeNull();

    const three = signed('s3', payload(3));
    expect(await importPath(three)).toMatchObject({ serial: 3, id: 'update-3' });
    expect(await getSetting('law.update_file')).toBe(readFileSync(three, 'utf8'));
    expect(await getSetting('law.max_serial')).toBe('3');
    expect(currentLawAmounts('2025-06-01')).toMatchObject({ tableSource: 'update', loadError: '' });
    expect(currentLawAmounts('2025-06-01').amounts[0].general).toBe(55_000_000);
    expect(await importPath(three)).toBe('すでに読み込んでいる版です（通し番号 3）。');

    await revertToBuiltinLaw();
    expect(await getSetting('law.update_file')).toBeNull();
    expect(await getSetting('law.max_serial')).toBe('3');
    expect(currentLawAmounts('2025-06-01').tableSource).toBe('builtin');

    expect(await importPath(signed('s2', payload(2)))).toBe(
      '以前に読み込んだ版（通し番号 3）より古いファイルです（通し番号 2）。基準額を古い値に戻さないため、読み込みません。',
    );
    expect(await importPath(three)).toMatchObject({ serial: 3 });
    expect(currentLawAmounts('2025-06-01').tableSource).toBe('update');
  });

  test('a hand-edited stored file: the signature fails at the next load and the built-in amounts are used', async () => {
    const stored = (await getSetting('law.update_file'))!;
    await setSetting('law.update_file', stored.replace('55000000', '56000000'));
    await loadLawData();
    const state = currentLawAmounts('2025-06-01');
    expect(state.tableSource).toBe('builtin');
    expect(state.loadError).toBe(
      '保存されている法令データの更新ファイルを使えません（署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。）。アプリに入っている基準額で判定しています。',
    );
    await revertToBuiltinLaw();
  });

  test.each([
    ['not UTF-8', () => file('latin1.cvlaw', new Uint8Array([0x7b, 0xe9, 0x7d])), '法令データのファイルではありません（JSON として読めません）'],
    [
      'a byte-order mark',
      () => file('bom.cvlaw', '\ufeff' + readFileSync(signed('bom-src', payload(4)), 'utf8')),
      '法令データのファイルではありません（JSON として読めません）',
    ],
    ['not JSON', () => file('text.cvlaw', 'hello'), '法令データのファイルではありません（JSON として読めません）'],
    ['over 1 MB', () => file('big.cvlaw', ' '.repeat(1024 * 1024 + 1)), LAW_FILE_TOO_LARGE],
    ['unsigned', () => file('unsigned.json', JSON.stringify({ payload: payload(4) })), '署名がありません'],
    [
      'tampered',
      () => file('tampered.cvlaw', readFileSync(signed('t', payload(4)), 'utf8').replace('55000000', '56000000')),
      '署名が一致しません。当社が配ったファイルでないか、中身が書き換えられています。',
    ],
    [
      'schema 2',
      () => signed('schema2', payload(4, { schema: 2 })),
      '中身が正しくありません: この版のアプリが読めない形式です（schema 2）。アプリを更新してください',
    ],
    [
      'kind "patch"',
      () => signed('patch', payload(4, { kind: 'patch' })),
      '中身が正しくありません: この版のアプリが読めない種類のファイルです（kind patch）。アプリを更新してください',
    ],
  ])('%s: refused with its text, nothing stored', async (_, make, message) => {
    expect(await importPath(make())).toBe(message);
    expect(await getSetting('law.update_file')).toBeNull();
    expect(await getSetting('law.max_serial')).toBe('3');
  });

  test('the file and the highest serial are written together: a failed write stores neither', async () => {
    const five = signed('s5', payload(5));
    const result = await withTrigger(
      'law_serial_refused',
      "CREATE TRIGGER law_serial_refused BEFORE UPDATE ON app_settings WHEN NEW.key = 'law.max_serial' BEGIN SELECT RAISE(ABORT, 'refused'); END",
      () => importPath(five),
    );
    expect(String(result)).toContain('refused');
    expect(await getSetting('law.update_file')).toBeNull();
    expect(await getSetting('law.max_serial')).toBe('3');
    expect(currentLawAmounts('2025-06-01').tableSource).toBe('builtin');
  });

  test('cancelling the dialog imports nothing', async () => {
    expect(await importPath(null as unknown as string)).toBeNull();
  });
});
