// Prime forms: filling a ten-sheet workbook for 300 workers on a ten-person
// roster (29 copies), planning the copies for 30 companies of ten workers
// with two registered forms, and reading the project list while a project
// holds five 20 MiB forms. Targets: under 3 s, under 10 s, and the list
// within 300 ms of the same list without them. Nothing here asserts a time;
// the figures are printed with the load of the machine.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { runExclusive } from '../../web/core/exclusive';
import { forgetDb, getDb } from '../../web/data/connection';
import { createCompany, createWorker } from '../../web/data/db_companies';
import { assignCompanyToProject, assignWorkerToProject, createProject, getProjects } from '../../web/data/db_projects';
import { configureHost } from '../../web/host/invoke';
import { buildSubmissionPackage } from '../../web/exchange/package';
import { fillPrimeForm } from '../../web/exchange/prime_form_fill';
import { templateFromBytes } from '../../web/exchange/write_templates';
import { saveWriteState } from '../../web/exchange/write_state';
import { planForeignOutput } from '../../web/received/prime_form_output';

const TODAY = '2026-06-01';
let host: TestHost | undefined;

function load(): string {
  return `load ${loadavg()
    .map((n) => n.toFixed(2))
    .join(' ')}`;
}

async function timed<T>(label: string, target: string, fn: () => Promise<T>): Promise<{ out: T; ms: number }> {
  const t0 = performance.now();
  const out = await fn();
  const ms = performance.now() - t0;
  console.log(`${label.padEnd(60)} ${ms.toFixed(0).padStart(7)} ms  (target ${target}; ${load()})`);
  return { out, ms };
}

function tenSheetBook(): Uint8Array {
  const path = join(mkdtempSync(join(tmpdir(), 'calverond-bench-prime-')), 'ten.xlsx');
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/prime_form/ten_sheets.py'), path]);
  return new Uint8Array(readFileSync(path));
}

function blankForm(): Uint8Array {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-prime-'));
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), dir]);
  return new Uint8Array(readFileSync(join(dir, 'prime_blank.xlsx')));
}

const CHECKLIST = [{ title: '作業員名簿', key: '', first: true, all: true, viewpoint: '', note: '', source: '', companyChoices: {} }];

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
});

afterAll(async () => {
  await host?.stop();
});

test('fillPrimeForm: ten sheets, 300 workers on a ten-person roster', async () => {
  const bytes = tenSheetBook();
  const pkg = buildSubmissionPackage({
    company: { company_name: 'ベンチ建設' },
    workers: Array.from({ length: 300 }, (_, i) => ({
      worker: { last_name: 'ベンチ', first_name: `${i + 1}`, occupation: 'とび工', birth_date: '1980-04-01', address: '東京都千代田区1-1' },
    })),
  });
  for (let run = 0; run < 3; run++) {
    const { out } = await timed(`fillPrimeForm 300 workers, run ${run + 1}`, '< 3 s', () =>
      fillPrimeForm(bytes, {
        pkg,
        tier: 1,
        companyId: 1,
        parentName: '元請',
        checklist: CHECKLIST,
        bases: [],
        agePolicy: null,
        context: { project_name: 'ベンチ工事', prime_name: '元請', first_company_name: 'ベンチ建設', project_start_date: '', project_end_date: '' },
        mode: 'filled',
        today: TODAY,
        additionalRecords: {},
      }),
    );
    if (run === 0) console.log(`  copies added: ${out.addedSheets.length}, cells written: ${out.written}, bytes: ${out.bytes?.byteLength ?? 0}`);
  }
});

test('planForeignOutput: 30 companies of ten workers, two forms', async () => {
  const projectId = await createProject({ project_name: 'ベンチ工事（元請様式）', start_date: '2026-04-01', end_date: '2027-03-31' });
  const db = await getDb();
  await db.execute('UPDATE projects SET foreign_checklist_json = $1 WHERE id = $2', [JSON.stringify(CHECKLIST), projectId]);
  const prime = await createCompany({ company_name: '元請ベンチ建設', representative: '代表' });
  await assignCompanyToProject(projectId, prime, '元請');
  const ids: number[] = [];
  for (let c = 0; c < 30; c++) {
    const id = await createCompany({ company_name: `一次ベンチ工業${c + 1}`, representative: '代表' });
    await assignCompanyToProject(projectId, id, '1次', prime, 1000000);
    for (let w = 0; w < 10; w++)
      await assignWorkerToProject(projectId, await createWorker({ company_id: id, last_name: `作業${c + 1}`, first_name: `${w + 1}` }));
    ids.push(id);
  }
  const form = blankForm();
  const templates = [await templateFromBytes('様式A.xlsx', form, TODAY), await templateFromBytes('様式B.xlsx', form, TODAY)];
  await runExclusive('ベンチ', () => saveWriteState(projectId, { templates, completed: [1] }));
  for (let run = 0; run < 2; run++) {
    const { out } = await timed(`planForeignOutput 30 companies × 2 forms, run ${run + 1}`, '< 10 s', () => planForeignOutput(projectId, ids, 'filled', TODAY));
    if (run === 0) console.log(`  entries: ${out.plans.length}, warning lines: ${out.warnings.length}`);
  }
});

test('project list with five 20 MiB forms registered', async () => {
  for (let i = 0; i < 5; i++) await createProject({ project_name: `一覧ベンチ工事${i + 1}` });
  const median = async (label: string, target: string): Promise<number> => {
    const times: number[] = [];
    for (let i = 0; i < 5; i++) times.push((await timed(label, target, () => getProjects())).ms);
    times.sort((a, b) => a - b);
    return times[2];
  };
  const without = await median('getProjects without the forms', 'floor');
  const projectId = await createProject({ project_name: '大きな様式のある工事' });
  // Base64 of 20 MiB: the text a stored template takes.
  const data = 'A'.repeat(Math.ceil((20 * 1024 * 1024) / 3) * 4);
  const templates = Array.from({ length: 5 }, (_, i) => ({ name: `大きな様式${i + 1}.xlsx`, data, forms: [], warnings: [], bases: [] }));
  await runExclusive('ベンチ', () => saveWriteState(projectId, { templates, completed: [] }));
  const withForms = await median('getProjects with five 20 MiB forms', 'floor + 300 ms');
  console.log(
    `  median without ${without.toFixed(0)} ms, with ${withForms.toFixed(0)} ms, difference ${(withForms - without).toFixed(0)} ms (target < 300 ms; ${load()})`,
  );
});
