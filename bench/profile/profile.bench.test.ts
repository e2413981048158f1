// Times a save of a large profile (100 staff with five qualifications each,
// 20 offices, 10 bank accounts), and the export and import plan of an archive
// carrying 40 MB of images, through the real host. Targets: the save under
// 0.5 s, export and plan each under 3 s. Figures are printed, not asserted.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { fsClientFor } from '../../web/host/fs';
import { invoke } from '../../web/host/invoke';
import { exportProfileArchive, planProfileImport } from '../../web/profile/profile_archive';
import {
  emptyCompanyProfile,
  emptyProfileDocument,
  profileFileStore,
  readProfile,
  saveProfile,
  type Obj,
  type ProfileFileStore,
} from '../../web/profile/profile_store';
import type { SharedDirState } from '../../web/profile/shared_dir';

const RUNS = 3;
let root = '';
let host: TestHost | undefined;
let other: TestHost | undefined;

async function storeOf(h: TestHost): Promise<ProfileFileStore> {
  return profileFileStore(await invoke<SharedDirState>('get_shared_dir', {}, { endpoint: h }), fsClientFor(h));
}

function bigDocument(images: string[]): Obj {
  const p = emptyCompanyProfile('p1');
  (p.basic as Obj).name = '見本工業株式会社';
  p.offices = Array.from({ length: 20 }, (_, i) => ({
    id: `o${i + 1}`,
    name: `営業所${i + 1}`,
    kind: i === 0 ? 'main' : 'branch',
    postalCode: '100-0001',
    address: '東京都千代田区',
    phone: '',
    fax: '',
    managerName: '',
    dedicatedEngineerIds: [],
  }));
  p.bankAccounts = Array.from({ length: 10 }, (_, i) => ({
    id: `b${i + 1}`,
    bankName: '見本銀行',
    bankCode: '0001',
    branchName: '本店',
    branchCode: '001',
    accountType: 'ordinary',
    accountNumber: String(1000000 + i),
    holderKana: 'ﾐﾎﾝ',
    isDefault: i === 0,
  }));
  p.staff = Array.from({ length: 100 }, (_, i) => ({
    id: `s${i + 1}`,
    name: `担当者${i + 1}`,
    nameKana: 'タントウ',
    title: '',
    roles: ['site_agent'],
    phone: '',
    email: '',
    qualifications: Array.from({ length: 5 }, (__, k) => ({ name: `資格${k + 1}`, number: `N-${i}-${k}`, acquiredOn: '2020-04-01' })),
    supervisingEngineerCard: { number: '', expiresOn: null },
    supervisingLectureOn: null,
    ccusTechnicianId: '',
    sealImage: '',
  }));
  p.assets = { sealRound: images[0] ?? '', sealSquare: images[1] ?? '', logo: images[2] ?? '' };
  return { ...emptyProfileDocument(), defaultProfileId: 'p1', profiles: [p] };
}

async function timed(label: string, fn: () => Promise<unknown>): Promise<void> {
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    await fn();
    times.push(performance.now() - t0);
  }
  console.log(`${label}: ${times.map((t) => `${(t / 1000).toFixed(3)} s`).join(', ')} (best ${(Math.min(...times) / 1000).toFixed(3)} s)`);
}

beforeAll(async () => {
  root = mkdtempSync(join(tmpdir(), 'calverond-profile-bench-'));
  host = await startTestHost({ env: { OBRIVAN_SHARED_DIR: join(root, 'a') } });
  other = await startTestHost({ env: { OBRIVAN_SHARED_DIR: join(root, 'b') } });
});

afterAll(async () => {
  await host?.stop();
  await other?.stop();
  rmSync(root, { recursive: true, force: true });
});

test('saveOwnProfile: 100 staff with five qualifications, 20 offices, 10 accounts (target < 0.5 s)', async () => {
  const store = await storeOf(host!);
  let revision = (await readProfile(store)).revision;
  await timed('save', async () => {
    const doc = bigDocument([]);
    (doc.profiles as Obj[])[0].basic = { ...((doc.profiles as Obj[])[0].basic as Obj), phone: `03-0000-${revision}` };
    revision = (await saveProfile(store, doc, revision, 'Calverond bench')).revision;
  });
  expect(revision).toBe(RUNS);
});

test('export and import plan of an archive with 40 MB of images (targets < 3 s each)', async () => {
  const store = await storeOf(host!);
  const images = ['assets/a.png', 'assets/b.png', 'assets/c.png'];
  const data = new Uint8Array(Math.ceil(40_000_000 / 3));
  data.set([0x89, 0x50, 0x4e, 0x47]);
  for (let i = 4; i < data.length; i++) data[i] = (i * 2654435761) >>> 24;
  for (const [k, path] of images.entries()) {
    await store.mkdir('assets');
    const copy = data.slice();
    copy[5] = k;
    await store.writeBytes(path, copy);
  }
  const read = await readProfile(store);
  await saveProfile(store, bigDocument(images), read.revision, 'Calverond bench');
  let archive = new Uint8Array();
  await timed('export', async () => {
    archive = await exportProfileArchive(store, { includeAssets: true, includeStaff: true, includeBankAccounts: true, appName: 'Calverond bench' });
  });
  console.log(`archive: ${(archive.length / 1e6).toFixed(1)} MB`);
  const target = await storeOf(other!);
  await timed('import plan', async () => {
    const plan = await planProfileImport(target, archive);
    expect(plan.assets).toHaveLength(3);
  });
});
