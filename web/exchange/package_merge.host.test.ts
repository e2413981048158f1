// Merging submission packages into the real host's database.
import { beforeAll, describe, expect, test } from 'vitest';
import { listBackups } from '../data/backup';
import { getDb } from '../data/connection';
import { count, seedCompany, seedProject, seedWorker, uniqueName, withTrigger } from '../data/testing/seed';
import { useSharedHost } from '../data/testing/hosts';
import { buildSubmissionPackage, type PackageInput, type SubmissionPackage } from './package';
import { importSubmissionPackage } from './package_db';
import { keptCompanyFieldsNote, mergeSubmissionPackage, OVERWRITE_CHOICE_EXCHANGE, OVERWRITE_CHOICE_RETURN, type PackageMergeOptions } from './package_merge';

beforeAll(() => useSharedHost());

const BASE: Omit<PackageMergeOptions, 'backupTaken'> = { updateExistingCompany: false, today: '2026-04-01' };

function pkgOf(input: Partial<PackageInput> & { company: PackageInput['company'] }): SubmissionPackage {
  return buildSubmissionPackage({ workers: [], createdAt: '2026-04-01T00:00:00.000Z', ...input });
}

function merge(pkg: SubmissionPackage, options: Partial<PackageMergeOptions> = {}) {
  return mergeSubmissionPackage(pkg, { ...BASE, ...options, backupTaken: true });
}

async function rows(sql: string, values: (string | number)[]): Promise<Record<string, unknown>[]> {
  return (await getDb()).select(sql, values);
}

describe('mergeSubmissionPackage', () => {
  test('a new company with everything, and a second import that changes no row', async () => {
    const name = uniqueName('新会社');
    const projectId = await seedProject();
    const pkg = pkgOf({
      company: { company_name: name, representative: '代表', license_expiry: 'R8.3.31' },
      workers: [
        {
          worker: { last_name: '山田', first_name: '太郎', birth_date: 'S55.5.15' },
          qualifications: [{ qualification_name: '玉掛け技能講習' }, { qualification_name: ' ' }],
        },
        {
          worker: { last_name: 'グエン', first_name: 'ヴァン', birth_date: '1995-01-02' },
          foreign: { nationality: 'ベトナム', residence_status: '特定技能1号' },
        },
      ],
      assignment: { work_content: '鉄筋工事', contract_amount: '1,200,000円', work_start_date: '2026/4/1' },
      machines: [{ machine_name: 'バックホウ', specification: '0.45m3' }],
      siteRecords: { vehicles: [{ vehicle_name: 'ライトバン', plate_number: '品川 1' }], fire_permits: [{ work_content: '溶接' }] },
    });
    const first = await merge(pkg, { assignToProjectId: projectId, assignRole: '1次' });
    expect(first).toMatchObject({
      companyCreated: true,
      workersAdded: 2,
      qualificationsAdded: 1,
      foreignAdded: 1,
      assignedWorkers: 2,
      assignmentApplied: 3,
      machinesAdded: 1,
      siteRecordsAdded: 2,
    });
    const company = (await rows('SELECT * FROM companies WHERE id = $1', [first.companyId]))[0];
    expect(company).toMatchObject({ company_name: name, license_expiry: '2026-03-31' });
    const workers = await rows('SELECT * FROM workers WHERE company_id = $1 ORDER BY id', [first.companyId]);
    expect(workers.map((w) => [w.last_name, w.birth_date, w.employment_insurance])).toEqual([
      ['山田', '1980-05-15', 1],
      ['グエン', '1995-01-02', 1],
    ]);
    const pc = (await rows('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [projectId, first.companyId]))[0];
    expect(pc).toMatchObject({ role: '1次', contract_amount: 1200000, work_content: '鉄筋工事', work_start_date: '2026-04-01' });

    const snapshot = async () =>
      JSON.stringify(
        await Promise.all(
          ['workers', 'qualifications', 'foreign_worker_info', 'project_machines', 'project_vehicles', 'project_fire_permits'].map((t) =>
            rows(
              `SELECT * FROM ${t} WHERE ${t === 'qualifications' || t === 'foreign_worker_info' ? 'worker_id IN (SELECT id FROM workers WHERE company_id = $1)' : 'company_id = $1'} ORDER BY id`,
              [first.companyId],
            ),
          ),
        ),
      );
    const before = await snapshot();
    const second = await merge(pkg, { assignToProjectId: projectId });
    expect(second).toMatchObject({
      companyCreated: false,
      companyId: first.companyId,
      workersAdded: 0,
      workersSkipped: 2,
      workersUpdated: 0,
      qualificationsAdded: 0,
      machinesAdded: 0,
      machinesUpdated: 0,
      siteRecordsAdded: 0,
      siteRecordsUpdated: 0,
    });
    expect(await snapshot()).toBe(before);
  });

  test('worker matching, blank filling and the fields never changed', async () => {
    const companyId = await seedCompany();
    const [company] = await rows('SELECT company_name FROM companies WHERE id = $1', [companyId]);
    const twinA = await seedWorker(companyId, { last_name: '佐藤', first_name: '一', birth_date: '' });
    await seedWorker(companyId, { last_name: '佐藤', first_name: '一', birth_date: '' });
    const lone = await seedWorker(companyId, { last_name: '鈴木', first_name: '二', birth_date: '', address: '', employment_insurance: 1 });
    const dated = await seedWorker(companyId, { last_name: '高橋', first_name: '三', birth_date: '1970-01-01', phone: '090-1' });
    const db = await getDb();
    await db.execute("INSERT INTO qualifications (worker_id, qualification_name) VALUES ($1, ' 足場の組立て等作業主任者 ')", [dated]);
    const pkg = pkgOf({
      company: { company_name: company.company_name as string, representative: '別の代表' },
      workers: [
        { worker: { last_name: '佐藤', first_name: '　一', birth_date: '' } },
        { worker: { last_name: '佐藤', first_name: '一', birth_date: '1980-05-15' } },
        { worker: { last_name: '鈴木', first_name: '二', birth_date: '1985-01-01', address: '東京都', employment_insurance: 0 } },
        {
          worker: { last_name: '高橋', first_name: '三', birth_date: '1970/1/1', phone: '080-9', kentaikyo: 1 },
          qualifications: [{ qualification_name: '足場の組立て等作業主任者' }, { qualification_name: '玉掛け' }, { qualification_name: '玉掛け ' }],
        },
      ],
    });
    const result = await merge(pkg);
    expect(result.notes[0]).toBe('会社情報のうち、登録済みの内容と異なる 1 項目は変更していません。');
    expect(result.notes.some((n) => n.startsWith('作業員「佐藤 　一」は、同じ氏名の登録済みの人が複数いて'))).toBe(true);
    expect(result).toMatchObject({ workersAdded: 1, workersSkipped: 2, workersUpdated: 2, qualificationsAdded: 1 });
    const suzuki = (await rows('SELECT * FROM workers WHERE id = $1', [lone]))[0];
    // A birth date that came blank is filled like any blank field; a registered one is never changed.
    expect(suzuki).toMatchObject({ address: '東京都', birth_date: '1985-01-01', employment_insurance: 1 });
    const takahashi = (await rows('SELECT * FROM workers WHERE id = $1', [dated]))[0];
    expect(takahashi).toMatchObject({ phone: '090-1', kentaikyo: 0, birth_date: '1970-01-01' });
    expect(await count('SELECT 1 FROM workers WHERE company_id = $1 AND last_name = $2', [companyId, '佐藤'])).toBe(3);
    expect(twinA).toBeGreaterThan(0);
  });

  test.each([
    ['same plate', [{ plate_number: 'A' }, { plate_number: 'B' }], { plate_number: 'B', driver_name: '乙' }, { updated: 1, added: 0, driverOf: 'B' }],
    [
      'blank plate takes a plated record',
      [{ plate_number: 'A' }, { plate_number: '' }],
      { plate_number: 'C', driver_name: '乙' },
      { updated: 1, added: 0, driverOf: 'C' },
    ],
    ['no candidate left', [{ plate_number: 'A' }], { plate_number: 'C', driver_name: '乙' }, { updated: 0, added: 1, driverOf: 'C' }],
  ])('vehicles by plate: %s', async (_name, registered, incoming, expected) => {
    const companyId = await seedCompany();
    const projectId = await seedProject();
    const db = await getDb();
    for (const r of registered) {
      await db.execute("INSERT INTO project_vehicles (project_id, company_id, vehicle_name, plate_number) VALUES ($1, $2, 'バン', $3)", [
        projectId,
        companyId,
        r.plate_number,
      ]);
    }
    const [company] = await rows('SELECT company_name FROM companies WHERE id = $1', [companyId]);
    const result = await merge(
      pkgOf({ company: { company_name: company.company_name as string }, siteRecords: { vehicles: [{ vehicle_name: 'バン', ...incoming }] } }),
      {
        assignToProjectId: projectId,
      },
    );
    expect([result.siteRecordsUpdated, result.siteRecordsAdded]).toEqual([expected.updated, expected.added]);
    const withDriver = await rows("SELECT plate_number FROM project_vehicles WHERE project_id = $1 AND driver_name = '乙'", [projectId]);
    expect(withDriver.map((r) => r.plate_number)).toEqual([expected.driverOf]);
  });

  test('assignment values entered by the prime stay; an amount of 0 is open', async () => {
    const companyId = await seedCompany();
    const projectId = await seedProject();
    const db = await getDb();
    await db.execute("INSERT INTO project_companies (project_id, company_id, role, work_content, contract_amount) VALUES ($1, $2, '1次', '型枠', 0)", [
      projectId,
      companyId,
    ]);
    const [company] = await rows('SELECT company_name FROM companies WHERE id = $1', [companyId]);
    const result = await merge(
      pkgOf({ company: { company_name: company.company_name as string }, assignment: { work_content: '鉄筋', contract_amount: '500000' } }),
      {
        assignToProjectId: projectId,
      },
    );
    expect([result.assignmentApplied, result.assignmentKept]).toEqual([1, 1]);
    expect(result.notes).toContain('この工事での体制のうち、元請側で入力済みの 1 項目は変更していません（体制で確認してください）。');
    const pc = (await rows('SELECT * FROM project_companies WHERE project_id = $1 AND company_id = $2', [projectId, companyId]))[0];
    expect(pc).toMatchObject({ work_content: '型枠', contract_amount: 500000 });
  });

  test('without a project, the project parts are left with notes', async () => {
    const result = await merge(
      pkgOf({
        company: { company_name: uniqueName('会社') },
        assignment: { work_content: 'x' },
        machines: [{ machine_name: 'm' }],
        siteRecords: { chemicals: [{ substance_name: 'シンナー' }] },
      }),
    );
    expect(result.notes).toEqual([
      'この工事での体制は、取込時に工事を選んだときだけ反映します（今回は反映していません）。',
      '車両・有機溶剤等・火気は、取込時に工事を選んだときだけ登録します（今回は登録していません）。',
      '持込機械は、取込時に工事を選んだときだけ登録します（今回は登録していません）。',
    ]);
  });
});

describe('one batch', () => {
  test("a failure on the third worker's qualification stores nothing", async () => {
    const name = uniqueName('失敗会社');
    const pkg = pkgOf({
      company: { company_name: name },
      workers: ['一', '二', '三'].map((n) => ({
        worker: { last_name: '試験', first_name: n, birth_date: '1990-01-01' },
        qualifications: [{ qualification_name: `資格${n}` }],
      })),
    });
    await expect(
      withTrigger(
        'fail_third_qualification',
        "CREATE TRIGGER fail_third_qualification BEFORE INSERT ON qualifications WHEN NEW.qualification_name = '資格三' BEGIN SELECT RAISE(ABORT, 'test failure'); END",
        () => merge(pkg),
      ),
    ).rejects.toThrow();
    expect(await count('SELECT 1 FROM companies WHERE company_name = $1', [name])).toBe(0);
    expect(await count("SELECT 1 FROM qualifications WHERE qualification_name IN ('資格一', '資格二')")).toBe(0);
  });

  test('the import operation saves an "import" backup first', async () => {
    const before = (await listBackups()).filter((b) => b.kind.includes('import')).length;
    await importSubmissionPackage(pkgOf({ company: { company_name: uniqueName('控え会社') } }), BASE);
    expect((await listBackups()).filter((b) => b.kind.includes('import')).length).toBeGreaterThan(before);
  });
});

describe('returns addressed to a company', () => {
  test('株式会社 and (株) merge with a note; another name is refused, then merges with the flag', async () => {
    const base = '見本建設'; // the return is addressed by id, so the name need not be unique
    const companyId = await seedCompany({ company_name: `株式会社${base}` });
    const same = await merge(pkgOf({ company: { company_name: `${base}(株)` } }), { targetCompanyId: companyId });
    expect(same.companyId).toBe(companyId);
    expect(same.notes[0]).toBe(
      `返送された会社名「${base}(株)」は、依頼先の登録名「株式会社${base}」と異なります。依頼先の会社へ取り込みました（会社名は変更していません）。`,
    );
    const other = pkgOf({ company: { company_name: '全然別の会社' }, workers: [{ worker: { last_name: '別', first_name: '人', birth_date: '1990-01-01' } }] });
    await expect(merge(other, { targetCompanyId: companyId })).rejects.toThrow(
      `返送された会社名「全然別の会社」は、依頼先「株式会社${base}」と別の会社名です。依頼先へ取り込むか確認してください`,
    );
    expect(await count('SELECT 1 FROM workers WHERE company_id = $1', [companyId])).toBe(0);
    const accepted = await merge(other, { targetCompanyId: companyId, acceptNameMismatch: true });
    expect(accepted).toMatchObject({ companyId, workersAdded: 1 });
    expect((await rows('SELECT company_name FROM companies WHERE id = $1', [companyId]))[0].company_name).toBe(`株式会社${base}`);
  });
});

test.each([OVERWRITE_CHOICE_EXCHANGE, OVERWRITE_CHOICE_RETURN])('the note on kept company fields names the box as the screen shows it: %s', async (choice) => {
  const companyId = await seedCompany({ representative: '元の代表' });
  const [company] = await rows('SELECT company_name FROM companies WHERE id = $1', [companyId]);
  const result = await merge(pkgOf({ company: { company_name: company.company_name as string, representative: '別の代表' } }), { overwriteChoice: choice });
  expect(result.notes).toContain(keptCompanyFieldsNote(1, choice));
  expect(keptCompanyFieldsNote(1, choice)).toBe(
    `会社情報のうち、登録済みの内容と異なる 1 項目は変更していません（この内容で更新する場合は「${choice}」に印を付けて取り込み直してください）。`,
  );
});
