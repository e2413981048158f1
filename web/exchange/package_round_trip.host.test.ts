// A subcontractor's package and a prime contractor's intake sheet travelling
// between two installations, each a test host with its own home.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { listBackups } from '../data/backup';
import { queueDialogAnswers, startFreshHost, type FreshHost } from '../data/backup/testing/host';
import { createCompany, createQualification, createWorker, saveForeignWorkerInfo } from '../data/db_companies';
import { assignCompanyToProject, assignWorkerToProject, createMachine, createProject, createSiteRecord } from '../data/db_projects';
import { pickReturnFile, saveBlankIntakeSheet } from './intake_files';
import { writeIntakeSheet } from './intake_sheet_write';
import { PACKAGE_COMPANY_FIELDS, PACKAGE_WORKER_FIELDS, PACKAGE_QUALIFICATION_FIELDS } from './package_fields';
import {
  buildCompanyPackage,
  importSubmissionPackage,
  loadPackageAssignment,
  loadPackageMachines,
  loadPackageSiteRecords,
  savePackageFile,
} from './package_db';
import type { SubmissionPackage } from './package';
import { fullRequest } from './testing/request_fixture';

const SCRIPTS = join(__dirname, '..', '..', 'tests', 'project');
let a: FreshHost;
let b: FreshHost;

beforeAll(async () => {
  a = await startFreshHost();
  b = await startFreshHost();
});

afterAll(async () => {
  await a?.stop();
  await b?.stop();
});

const COMPANY = '株式会社　見本工業';

async function seedSubcontractor(): Promise<{ companyId: number; projectId: number }> {
  await a.use();
  const companyId = await createCompany({
    company_name: COMPANY,
    representative: '見本 一郎',
    address: '東京都千代田区１－１',
    license_expiry: '2027-03-31',
    is_own_company: 1,
  });
  const projectId = await createProject({ project_name: '見本ビル新築工事' });
  const yamada = await createWorker({
    company_id: companyId,
    last_name: 'ＹＡＭＡＤＡ',
    first_name: '太郎',
    birth_date: '1980-05-15',
    employment_insurance: 0,
    kentaikyo: 1,
  });
  await createQualification({ worker_id: yamada, qualification_name: '玉掛け技能講習', qualification_type: '技能講習', acquired_date: '2010-04-01' });
  await createQualification({ worker_id: yamada, qualification_name: '足場の組立て等特別教育' });
  const nguyen = await createWorker({ company_id: companyId, last_name: 'グエン', first_name: 'ヴァン', birth_date: '1995-01-02' });
  await saveForeignWorkerInfo(nguyen, { nationality: 'ベトナム', residence_status: '特定技能1号', work_category: '建築', residence_expiry: '2028-03-31' });
  await createWorker({ company_id: companyId, last_name: '退職', first_name: '済', birth_date: '1970-01-01', retired_at: '2020-01-01' });
  await assignCompanyToProject(projectId, companyId, '1次', null, 1200000);
  await assignWorkerToProject(projectId, yamada);
  await createMachine(projectId, { machine_name: 'バックホウ', specification: '0.45m3', company_id: companyId });
  await createSiteRecord('vehicles', projectId, { vehicle_name: 'ライトバン', plate_number: '品川 400 あ 12-34', company_id: companyId });
  await createSiteRecord('fire_permits', projectId, { work_content: '溶接', company_id: companyId });
  return { companyId, projectId };
}

async function packageOn(host: FreshHost, companyId: number, projectId: number): Promise<SubmissionPackage> {
  await host.use();
  return await buildCompanyPackage({
    companyId,
    assignment: await loadPackageAssignment(companyId, projectId),
    machines: await loadPackageMachines(companyId, projectId),
    siteRecords: {
      vehicles: await loadPackageSiteRecords('vehicles', companyId, projectId),
      chemicals: await loadPackageSiteRecords('chemicals', companyId, projectId),
      fire_permits: await loadPackageSiteRecords('fire_permits', companyId, projectId),
    },
  });
}

function comparable(pkg: SubmissionPackage) {
  const { created_at: _c, app_version: _v, meta: _m, response: _r, version: _ver, ...rest } = pkg;
  return rest;
}

async function tableRows(host: FreshHost): Promise<string> {
  const db = await host.use();
  const tables = [
    'companies',
    'workers',
    'qualifications',
    'foreign_worker_info',
    'project_companies',
    'project_workers',
    'project_machines',
    'project_vehicles',
    'project_fire_permits',
  ];
  const out: unknown[] = [];
  for (const t of tables) out.push(await db.select(`SELECT * FROM ${t} ORDER BY id`));
  return JSON.stringify(out);
}

describe('package between two installations', () => {
  test('A saves, Python reads, B imports the same data, and a second import changes no row', async () => {
    const { companyId, projectId } = await seedSubcontractor();
    const sent = await packageOn(a, companyId, projectId);
    expect(sent.workers.map((w) => w.worker.last_name)).toEqual(['グエン', 'ＹＡＭＡＤＡ']);
    const file = join(a.host.home, 'Documents', 'package.json');
    mkdirSync(join(a.host.home, 'Documents'), { recursive: true });
    await queueDialogAnswers(a.host, [file]);
    expect(await savePackageFile(sent)).toBe(file);

    const checked = JSON.parse(execFileSync('/usr/bin/python3', [join(SCRIPTS, 'check_package_file.py'), file], { encoding: 'utf8' }));
    expect(checked).toEqual({
      bom: false,
      members: ['kind', 'version', 'created_at', 'app_version', 'meta', 'company', 'workers', 'assignment', 'response', 'machines', 'site_records'],
      company: [...PACKAGE_COMPANY_FIELDS],
      worker: [...PACKAGE_WORKER_FIELDS],
      qualification: [], // the first worker (グエン) has none
      types: ['NoneType', 'int', 'str'], // null only for a missing foreign record and the response
      indent: '  ',
      worker_names: ['グエン ヴァン', 'ＹＡＭＡＤＡ 太郎'],
    });
    const yamadaQuals = JSON.parse(readFileSync(file, 'utf8')).workers[1].qualifications;
    expect(Object.keys(yamadaQuals[0])).toEqual([...PACKAGE_QUALIFICATION_FIELDS]);

    // B: the prime contractor.
    await b.use();
    const bProject = await createProject({ project_name: '見本ビル新築工事（元請）' });
    const received = join(b.host.home, 'received.json');
    writeFileSync(received, readFileSync(file));
    await queueDialogAnswers(b.host, [received]);
    const picked = (await pickReturnFile())!;
    expect(picked.source).toBe('package');
    const first = await importSubmissionPackage(picked.pkg, { updateExistingCompany: false, assignToProjectId: bProject, assignRole: '1次' });
    expect(first).toMatchObject({ companyCreated: true, workersAdded: 2, qualificationsAdded: 2, foreignAdded: 1, machinesAdded: 1, siteRecordsAdded: 2 });
    const onB = await packageOn(b, first.companyId, bProject);
    expect(comparable(onB)).toEqual(comparable(sent));

    const before = await tableRows(b);
    await b.use();
    const second = await importSubmissionPackage(picked.pkg, { updateExistingCompany: false, assignToProjectId: bProject });
    expect(second).toMatchObject({ companyCreated: false, workersAdded: 0, workersUpdated: 0, machinesAdded: 0, siteRecordsAdded: 0 });
    expect(await tableRows(b)).toBe(before);
    await importSubmissionPackage(picked.pkg, { updateExistingCompany: true });
    expect((await listBackups()).filter((x) => x.kind.includes('import')).length).toBeGreaterThanOrEqual(3);
  });

  test('an intake sheet from B, filled by the subcontractor, becomes rows on B', async () => {
    await b.use();
    const projectId = await createProject({ project_name: '見本ビル新築工事' });
    const bytes = await writeIntakeSheet({
      request: fullRequest(),
      projectName: '見本ビル新築工事',
      requesterName: '元請建設株式会社',
      createdAt: '2026-04-01',
      plannedWorks: [],
    });
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(bytes.slice().buffer);
    const company = wb.getWorksheet('会社情報')!;
    company.getCell('B3').value = '有限会社 シート工務店';
    company.getCell('B4').value = '代表 二郎';
    const workers = wb.getWorksheet('作業員')!;
    workers.getCell('A2').value = '木村';
    workers.getCell('B2').value = '拓';
    workers.getCell('E2').value = '平成2年3月4日';
    const file = join(b.host.home, 'filled.XLSX');
    writeFileSync(file, new Uint8Array(await wb.xlsx.writeBuffer()));
    await queueDialogAnswers(b.host, [file]);
    const picked = (await pickReturnFile())!;
    expect(picked.source).toBe('intake-sheet');
    const result = await importSubmissionPackage(picked.pkg, { updateExistingCompany: false, assignToProjectId: projectId });
    expect(result).toMatchObject({ companyCreated: true, workersAdded: 1, assignedWorkers: 1 });
    const db = await b.use();
    const rows = await db.select<Record<string, unknown>>('SELECT w.last_name, w.birth_date, w.employment_insurance FROM workers w WHERE w.company_id = $1', [
      result.companyId,
    ]);
    expect(rows).toEqual([{ last_name: '木村', birth_date: '1990-03-04', employment_insurance: 1 }]);
    const pc = await db.select<Record<string, unknown>>(
      'SELECT work_content, contract_amount FROM project_companies WHERE project_id = $1 AND company_id = $2',
      [projectId, result.companyId],
    );
    expect(pc).toEqual([{ work_content: '鉄筋工事', contract_amount: 1500000 }]);
  });

  test('pickReturnFile refuses unreadable and wrong files with their texts', async () => {
    await b.use();
    const cases: [string, string | Uint8Array, string][] = [
      ['not-json.json', '{ not json', 'ファイルを読み取れませんでした（JSONとして解析できません）'],
      ['backup.json', JSON.stringify({ data: {}, app: 'x', kind: 'x' }), 'これはバックアップファイルです'],
      ['request.json', JSON.stringify(fullRequest()), 'これは元請からの提出依頼ファイルです'],
      [
        'old.xlsx',
        new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]),
        'パスワードで保護されたファイルか、古い形式（.xls）',
      ],
    ];
    for (const [name, content, message] of cases) {
      const file = join(b.host.home, name);
      writeFileSync(file, content);
      await queueDialogAnswers(b.host, [file]);
      await expect(pickReturnFile()).rejects.toThrow(message);
    }
    await queueDialogAnswers(b.host, [null]);
    expect(await pickReturnFile()).toBeNull();
  });

  test('saveBlankIntakeSheet names the file and falls back for the requester', async () => {
    await b.use();
    const projectId = await createProject({ project_name: '倉庫/改修', prime_contractor: '元請の名前' });
    const target = join(b.host.home, 'blank.xlsx');
    await queueDialogAnswers(b.host, [target]);
    expect(await saveBlankIntakeSheet({ projectId, companyName: '' })).toBe(target);
    const wb = new ExcelJS.Workbook();
    await wb.xlsx.load(new Uint8Array(readFileSync(target)).buffer);
    expect(wb.worksheets.map((w) => w.name)).toEqual(['記入のしかた', '会社情報', 'この工事での体制', '作業員', '資格', '外国人', '_calverond']);
    // No company with role 元請 and no own company on B: the project's prime contractor asks.
    const meta = wb.getWorksheet('_calverond')!;
    expect(meta.getCell('B4').value).toBe('元請の名前');
    await expect(saveBlankIntakeSheet({ projectId: 999999 })).rejects.toThrow('工事が見つかりません');
  });
});
