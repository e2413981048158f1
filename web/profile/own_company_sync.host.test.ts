// Own-company synchronisation against a real host with its own home and a
// shared folder from OBRIVAN_SHARED_DIR; archives between two installations.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, beforeEach, describe, expect, inject, it } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { getDb } from '../data/connection';
import { setSetting } from '../data/db_requests';
import { useHost } from '../data/testing/hosts';
import { fsClientFor } from '../host/fs';
import { invoke } from '../host/invoke';
import {
  appliedProfileState,
  applyRowToOwnCompany,
  KEY_EXPORT_ASKED,
  loadOwnRow,
  PERMIT_KEPT_TEXT,
  recordAppliedProfile,
  startupCheck,
  syncOwnRowToShared,
} from './own_company_sync';
import { resetOwnProfileForTests } from './own_profile_store';
import { profileToOwnRow } from './own_row_mapping';
import { applyProfileImport, exportProfileArchive, planProfileImport } from './profile_archive';
import { emptyCompanyProfile, emptyProfileDocument, profileFileStore, readProfile, saveProfile, type Obj } from './profile_store';
import { resetSharedDirStateForTests, type SharedDirState } from './shared_dir';

const root = mkdtempSync(join(tmpdir(), 'calverond-sync-'));
const shared = join(root, 'shared');
let host: TestHost;

const COLUMNS = Object.keys(profileToOwnRow({}));

async function insertCompany(name: string, own: boolean, extra: Record<string, string> = {}): Promise<void> {
  const db = await getDb();
  const values = COLUMNS.map((c) => (c === 'company_name' ? name : (extra[c] ?? '')));
  await db.execute(
    `INSERT INTO companies (${COLUMNS.join(', ')}, is_own_company) VALUES (${COLUMNS.map((_, i) => `$${i + 1}`).join(', ')}, ${own ? 1 : 0})`,
    values,
  );
}

async function store() {
  return profileFileStore(await invoke<SharedDirState>('get_shared_dir'), fsClientFor());
}

function docWith(fill: (p: Obj) => void, revision = 0): Obj {
  const p = emptyCompanyProfile('p1');
  fill(p);
  return { ...emptyProfileDocument(), revision, defaultProfileId: 'p1', profiles: [p] };
}

/** Another product saves the file. */
async function otherProductSaves(fill: (p: Obj) => void): Promise<number> {
  const s = await store();
  const read = await readProfile(s);
  const base = structuredClone(read.document);
  const p = (base.profiles as Obj[])[0];
  fill(p);
  return (await saveProfile(s, base, read.revision, 'Obrivan Other 2.0')).revision;
}

beforeAll(async () => {
  host = await startTestHost({ env: { OBRIVAN_SHARED_DIR: shared } });
});

afterAll(async () => {
  await host?.stop();
  const main = inject('host');
  useHost(main);
  resetSharedDirStateForTests();
  resetOwnProfileForTests();
  rmSync(root, { recursive: true, force: true });
});

beforeEach(async () => {
  useHost(host);
  resetSharedDirStateForTests();
  resetOwnProfileForTests();
  rmSync(shared, { recursive: true, force: true });
  const db = await getDb();
  await db.execute('DELETE FROM companies');
  await db.execute("DELETE FROM app_settings WHERE key LIKE 'own_profile.%'");
});

describe('syncOwnRowToShared', () => {
  it('without an own row: skipped', async () => {
    expect(await syncOwnRowToShared()).toBe('skipped');
  });

  it('publishes the row, records it as applied, and refuses to push over a newer file', async () => {
    await insertCompany('基礎工業株式会社', true, {
      representative: '代表取締役 山田太郎',
      license_number: '東京都知事許可（般-5）第12345号',
      license_trades: '土木工事業',
    });
    expect(await syncOwnRowToShared()).toBe('ok');
    const file = JSON.parse(readFileSync(join(shared, 'company-profile.json'), 'utf8'));
    expect(file.revision).toBe(1);
    expect(file.profiles[0].construction.permits[0]).toMatchObject({ authority: '東京都知事', number: '12345', yearCode: '5' });
    expect((await appliedProfileState()).revision).toBe(1);

    await otherProductSaves((p) => ((p.basic as Obj).phone = '03-9999-0000'));
    const before = readFileSync(join(shared, 'company-profile.json'), 'utf8');
    expect(await syncOwnRowToShared()).toBe('conflict');
    expect(readFileSync(join(shared, 'company-profile.json'), 'utf8')).toBe(before);
  });

  it('emptied licence fields keep the shared permit and say so', async () => {
    await insertCompany('基礎工業株式会社', true, { license_number: '東京都知事許可（般-5）第12345号' });
    expect(await syncOwnRowToShared()).toBe('ok');
    const db = await getDb();
    await db.execute("UPDATE companies SET license_number = '' WHERE is_own_company = 1");
    const before = readFileSync(join(shared, 'company-profile.json'), 'utf8');
    expect(await syncOwnRowToShared()).toBe(PERMIT_KEPT_TEXT);
    expect(readFileSync(join(shared, 'company-profile.json'), 'utf8')).toBe(before);
  });

  it('a newer-format file is not written', async () => {
    mkdirSync(shared, { recursive: true });
    writeFileSync(join(shared, 'company-profile.json'), JSON.stringify({ ...docWith((p) => ((p.basic as Obj).name = '甲')), formatVersion: 2 }));
    await insertCompany('甲', true);
    expect(await syncOwnRowToShared()).toBe('新しい版の Obrivan 製品が作ったファイルのため書けません');
  });

  it('an unreadable file answers the read error instead of publishing over it', async () => {
    mkdirSync(join(shared, 'company-profile.json'), { recursive: true }); // a folder where the file belongs
    await insertCompany('甲', true);
    expect(await syncOwnRowToShared()).toMatch(/company-profile.json を読めません/);
  });
});

describe('start-up check', () => {
  it('offers to publish a named own company once; not for a sample', async () => {
    await insertCompany('【見本】基礎工業', true);
    expect(await startupCheck()).toBeNull();
    const db = await getDb();
    await db.execute("UPDATE companies SET company_name = '基礎工業株式会社'");
    expect(await startupCheck()).toMatchObject({ kind: 'export', name: '基礎工業株式会社' });
    await setSetting(KEY_EXPORT_ASKED, 'no');
    expect(await startupCheck()).toBeNull();
  });

  it('a staff phone changed elsewhere is offered with its section and no row change; nothing new → nothing', async () => {
    await insertCompany('基礎工業株式会社', true);
    expect(await syncOwnRowToShared()).toBe('ok');
    expect(await startupCheck()).toBeNull();
    await otherProductSaves((p) => (p.staff = [{ id: 's1', name: '甲', phone: '090' }]));
    const offer = await startupCheck();
    expect(offer).toMatchObject({ kind: 'apply', sections: ['担当者・資格'], rows: [], bank: [] });
  });

  it('a change that does not touch anything shown is recorded as applied without asking', async () => {
    await insertCompany('基礎工業株式会社', true);
    expect(await syncOwnRowToShared()).toBe('ok');
    const s = await store();
    const read = await readProfile(s);
    await saveProfile(s, read.document, read.revision, 'Obrivan Other 2.0'); // revision 2, same content
    expect(await startupCheck()).toBeNull();
    expect((await appliedProfileState()).revision).toBe(2);
  });
});

describe('applying a profile to the own row', () => {
  it('a real company replacing the sample becomes a new own row; the sample loses the flag', async () => {
    await insertCompany('【見本】基礎工業', true);
    const sampleId = (await loadOwnRow())!.id;
    await applyRowToOwnCompany(profileToOwnRow({ basic: { name: '本物工業株式会社' } }));
    const own = await loadOwnRow();
    expect(own!.company_name).toBe('本物工業株式会社');
    expect(own!.id).not.toBe(sampleId);
    const db = await getDb();
    expect(await db.select('SELECT COUNT(*) AS n FROM companies WHERE is_own_company = 1')).toEqual([{ n: 1 }]);
  });

  it('updates the existing own row in place', async () => {
    await insertCompany('基礎工業', true);
    const id = (await loadOwnRow())!.id;
    await applyRowToOwnCompany(profileToOwnRow({ basic: { name: '基礎工業株式会社', phone: '03-1' } }));
    expect(await loadOwnRow()).toMatchObject({ id, company_name: '基礎工業株式会社', phone: '03-1' });
  });

  it('a stored source of another folder means nothing applied', async () => {
    await recordAppliedProfile(
      docWith(() => {}),
      4,
    );
    expect((await appliedProfileState()).revision).toBe(4);
    await setSetting('own_profile.applied_source', 'D:\\elsewhere');
    expect(await appliedProfileState()).toEqual({ revision: null, snapshot: null });
  });
});

describe('archives between two installations', () => {
  it('export on one host, import on another: the document equal apart from the header, images equal by cmp; the same archive twice: "same"', async () => {
    const otherRoot = join(root, 'other');
    const other = await startTestHost({ env: { OBRIVAN_SHARED_DIR: otherRoot } });
    try {
      const s = await store();
      const png = new Uint8Array(5000).map((_, i) => (i * 7) & 0xff);
      png.set([0x89, 0x50, 0x4e, 0x47]);
      await s.mkdir('assets');
      await s.writeBytes('assets/丸印.png', png);
      const doc = docWith((p) => {
        (p.basic as Obj).name = '基礎工業株式会社';
        p.assets = { sealRound: 'assets/丸印.png', sealSquare: '', logo: '' };
        p.bankAccounts = [{ id: 'b1', bankName: '見本銀行', accountNumber: '1234567' }];
      });
      await saveProfile(s, doc, 0, 'Calverond 1.0.0');
      const bytes = await exportProfileArchive(s, { includeAssets: true, includeBankAccounts: true, includeStaff: true, appName: 'Calverond 1.0.0' });

      const target = profileFileStore(await invoke<SharedDirState>('get_shared_dir', {}, { endpoint: other }), fsClientFor(other));
      const plan = await planProfileImport(target, bytes);
      expect(plan.assets).toEqual([{ path: 'assets/丸印.png', status: 'added' }]);
      await expect(applyProfileImport(target, plan, 'Calverond 1.0.0')).rejects.toThrow('振込先口座の変更を確かめてチェックを入れてください。');
      await applyProfileImport(target, plan, 'Calverond 1.0.0', { bankConfirmed: true });
      const a = JSON.parse(readFileSync(join(shared, 'company-profile.json'), 'utf8'));
      const b = JSON.parse(readFileSync(join(otherRoot, 'company-profile.json'), 'utf8'));
      for (const d of [a, b]) for (const k of ['revision', 'updatedAt', 'updatedBy']) delete d[k];
      expect(b).toEqual(a);
      execFileSync('cmp', [join(shared, 'assets', '丸印.png'), join(otherRoot, 'assets', '丸印.png')]);

      const again = await planProfileImport(target, bytes);
      expect(again.assets).toEqual([{ path: 'assets/丸印.png', status: 'same' }]);
      expect(again.changes).toEqual([]);
    } finally {
      await other.stop();
    }
  });
});
