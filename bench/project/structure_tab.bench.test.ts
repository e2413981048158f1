// The structure tab's data work on a large site: 30 companies and 300 workers on
// the project, 30 machines and 30 records of each site-record kind; a 200-company
// tree for the diagram; the record panel of 30 companies; one filter keystroke
// over 300 candidates. Measured in Node against a real test host (the reads and
// the pure work the tab does, not the painting). Targets: lists under 1 s,
// keystroke under 100 ms, diagram under 500 ms, record panel under 500 ms.
// Nothing here asserts a time; the figures are printed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb } from '../../web/data/connection';
import { companyRecordRow, getCompanyRecordSources } from '../../web/data/company_records';
import { createProject, getProjectCompanies } from '../../web/data/db_projects';
import { getProjectWorkerCompanies } from '../../web/data/project_diagram';
import { matchesSearch, searchKey } from '../../web/rules/search_key';
import { diagramTree } from '../../web/screens/project/diagram_tree';
import { readStructure } from '../../web/screens/project/structure_data';
import { seedSite } from '../shared/dataset';

const RUNS = 5;
let host: TestHost | undefined;
let home = '';
let site = 0;
let big = 0;

async function measure<T>(label: string, target: string, fn: () => Promise<T> | T): Promise<T> {
  let last!: T;
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    last = await fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label.padEnd(52)} median ${times[Math.floor(RUNS / 2)].toFixed(1).padStart(7)} ms  min ${times[0].toFixed(1).padStart(7)} ms  (target ${target})`,
  );
  return last;
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'calverond-structure-bench-'));
  host = await startTestHost({ home });
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  site = await createProject({ project_name: '大規模現場' });
  await seedSite(site, 30, 300, 30);
  big = await createProject({ project_name: '200社の現場' });
  await seedSite(big, 200, 300, 0);
});

afterAll(async () => {
  await host?.stop();
  rmSync(home, { recursive: true, force: true });
});

test('structure tab figures', async () => {
  const data = await measure('six reads (30 companies, 300 workers, 4×30 records)', '< 1 s', () => readStructure(site));
  const candidates = data.workers.filter((w) => !data.projectWorkers.some((p) => p.worker_id === w.id));
  await measure(`one filter keystroke over ${candidates.length} candidates`, '< 100 ms', () => {
    const key = searchKey('姓12');
    return candidates.filter((w) => matchesSearch(`${w.last_name} ${w.first_name}`, key) || matchesSearch(w.company_name, key)).length;
  });
  await measure('diagram: reads and tree, 200 companies / 300 workers', '< 500 ms', async () => {
    const [companies, workers] = await Promise.all([getProjectCompanies(big), getProjectWorkerCompanies(big)]);
    return diagramTree(companies, workers);
  });
  await measure('record panel of 30 companies', '< 500 ms', async () => (await getCompanyRecordSources(site)).map(companyRecordRow));
});
