// The benchmark database that the data-layer and backup benchmarks share:
// 500 companies, 10,000 workers with three qualifications each, 200 projects,
// and one large site (20 companies, 300 workers). Written through the data
// layer's own handle, in multi-row statements of bound parameters.
import type { SqlInput } from '../../web/host/sql';
import { getDb } from '../../web/data/connection';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS } from '../../web/data/site_record_kinds';

export const COMPANIES = 500;
export const WORKERS = 10_000;
export const QUALIFICATIONS_PER_WORKER = 3;
export const PROJECTS = 200;

export async function insertRows(table: string, columns: string[], rows: SqlInput[][], perStatement = 400): Promise<void> {
  const db = await getDb();
  for (let start = 0; start < rows.length; start += perStatement) {
    const values: SqlInput[] = [];
    const tuples = rows.slice(start, start + perStatement).map((r) => {
      const marks = r.map((v) => {
        values.push(v);
        return `$${values.length}`;
      });
      return `(${marks.join(', ')})`;
    });
    await db.execute(`INSERT INTO ${table} (${columns.join(', ')}) VALUES ${tuples.join(', ')}`, values);
  }
}

function retiredAt(i: number): string {
  // One in ten left in the past, one in twenty leaves in the future, the rest are active.
  if (i % 10 === 0) return '2024-03-31';
  if (i % 20 === 5) return '2027-03-31';
  return '';
}

export async function seedBenchmarkDatabase(): Promise<void> {
  await insertRows(
    'companies',
    ['company_name', 'representative', 'address', 'phone', 'insurance_number'],
    Array.from({ length: COMPANIES }, (_, i) => [`見本建設${i}`, `代表 ${i}`, `東京都千代田区${i}-1`, `03-0000-${String(i).padStart(4, '0')}`, `1310${i}`]),
  );
  await insertRows(
    'workers',
    ['company_id', 'last_name', 'first_name', 'last_name_kana', 'first_name_kana', 'birth_date', 'address', 'occupation', 'ccus_id', 'retired_at'],
    Array.from({ length: WORKERS }, (_, i) => [
      (i % COMPANIES) + 1,
      `姓${i % 997}`,
      `名${i}`,
      'セイ',
      'メイ',
      `19${60 + (i % 40)}-0${1 + (i % 9)}-1${i % 9}`,
      `大阪府大阪市北区${i}`,
      '鉄筋工',
      String(10_000_000_000_000 + i),
      retiredAt(i),
    ]),
  );
  await insertRows(
    'qualifications',
    ['worker_id', 'qualification_name', 'qualification_type', 'acquired_date', 'expiry_date'],
    Array.from({ length: WORKERS * QUALIFICATIONS_PER_WORKER }, (_, i) => [
      Math.floor(i / QUALIFICATIONS_PER_WORKER) + 1,
      ['玉掛け技能講習', '職長・安全衛生責任者教育', 'フルハーネス型墜落制止用器具特別教育'][i % 3],
      '技能講習',
      '2015-04-01',
      '',
    ]),
  );
  await insertRows(
    'projects',
    ['project_name', 'client_name', 'site_address', 'start_date', 'end_date', 'contract_amount'],
    Array.from({ length: PROJECTS }, (_, i) => [`見本工事${i}`, `発注者${i}`, `現場${i}`, '2026-04-01', '2027-03-31', 10_000_000 + i]),
  );
  // The first project: 20 companies and 300 workers, a large site.
  await insertRows(
    'project_companies',
    ['project_id', 'company_id', 'role'],
    Array.from({ length: 20 }, (_, i) => [1, i + 1, i === 0 ? '元請' : '1次']),
  );
  await insertRows(
    'project_workers',
    ['project_id', 'worker_id', 'assigned_date'],
    Array.from({ length: 300 }, (_, i) => [1, i * 7 + 1, '2026-04-01']),
  );
}

/**
 * A site on `projectId`: `companies` companies in a tree of three tiers or more,
 * `workers` of their workers on the project (as many again off it, the
 * candidates), and `records` machines and records of each site-record kind.
 */
export async function seedSite(projectId: number, companies: number, workers: number, records: number): Promise<void> {
  const db = await getDb();
  const first = Number((await db.select<{ n: number }>('SELECT COALESCE(MAX(id), 0) AS n FROM companies'))[0].n) + 1;
  await insertRows(
    'companies',
    ['company_name', 'representative', 'address', 'license_number'],
    Array.from({ length: companies }, (_, i) => [`ベンチ会社${projectId}-${i}`, `代表 ${i}`, `本町${i}`, `第${i}号`]),
  );
  const ids = Array.from({ length: companies }, (_, i) => first + i);
  // A prime, then each company under one of the earlier ones: three or more tiers.
  await insertRows(
    'project_companies',
    ['project_id', 'company_id', 'role', 'parent_company_id', 'contract_amount'],
    ids.map((id, i) => [
      projectId,
      id,
      i === 0 ? '元請' : `${Math.min(5, 1 + Math.floor(Math.log2(i + 1)))}次`,
      i === 0 ? null : ids[Math.floor((i - 1) / 2)],
      1000 * i,
    ]),
  );
  const firstWorker = Number((await db.select<{ n: number }>('SELECT COALESCE(MAX(id), 0) AS n FROM workers'))[0].n) + 1;
  await insertRows(
    'workers',
    ['company_id', 'last_name', 'first_name', 'birth_date'],
    Array.from({ length: workers * 2 }, (_, i) => [ids[i % companies], `姓${i}`, `名${i}`, '1985-06-01']),
  );
  await insertRows(
    'project_workers',
    ['project_id', 'worker_id', 'assigned_date', 'role_in_project'],
    Array.from({ length: workers }, (_, i) => [projectId, firstWorker + i, '2026-04-01', '作業員']),
  );
  await insertRows(
    'project_machines',
    ['project_id', 'company_id', 'machine_name'],
    Array.from({ length: records }, (_, i) => [projectId, ids[i % companies], `機械${i}`]),
  );
  for (const kind of SITE_RECORD_KIND_KEYS) {
    const def = SITE_RECORD_KINDS[kind];
    await insertRows(
      def.table,
      ['project_id', 'company_id', def.nameKey],
      Array.from({ length: records }, (_, i) => [projectId, ids[i % companies], `${def.title}${i}`]),
    );
  }
}
