// Times the import of one company group into a request: a roster of N
// workers and 20 copies, whose writes are held and sent as one transaction
// (every read of the group replays the writes held so far, so the figure
// grows with the size of the group). Nothing here asserts a time; the
// figures are printed.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { open } from '../../web/host/dialog';
import { forgetDb } from '../../web/data/connection';
import { queueDialogAnswers } from '../../web/data/backup/testing/host';
import type { AnalysedSheet } from '../../web/exchange/external_types';
import type { ReceivedEntry } from '../../web/received/pick_received';
import { importForRequest } from '../../web/received/received_import';
import { seedReceivingSite } from '../../web/received/testing/receiving_site';

const TODAY = '2026-04-01';
const COPIES = 20;
let host: TestHost;
let root = '';

beforeAll(async () => {
  host = await startTestHost();
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  root = mkdtempSync(join(tmpdir(), 'calverond-import-bench-'));
  await queueDialogAnswers(host, [root]);
  await open({ directory: true, recursive: true });
});

afterAll(async () => {
  await host?.stop();
});

function roster(workers: number): AnalysedSheet {
  return {
    choiceShape: 'shape-roster',
    form: 'roster',
    title: '作業員名簿',
    sheet: '名簿',
    score: 1,
    records: Array.from({ length: workers }, (_, i) => ({
      kind: 'worker',
      values: { name: `計測 ${i}郎`, birth_date: '1980-01-01', occupation: '大工' },
      cells: [],
    })),
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
  };
}

function entry(companyName: string, primeName: string, path: string, extra: Partial<ReceivedEntry>): ReceivedEntry {
  return {
    id: path,
    path,
    filename: path,
    type: 'excel',
    sheets: [],
    companyName,
    tier: '1次',
    parentName: primeName,
    docKey: '',
    itemKey: '',
    enabled: true,
    warnings: [],
    ...extra,
  };
}

test.each([50, 200])('one company group: a roster of %i workers and 20 copies', async (workers) => {
  const { row, ...s } = await seedReceivingSite({ root, today: TODAY, projectName: '計測工事', companyName: '計測建設' });
  const file = (name: string, text: string) => {
    const path = join(root, `${s.project.id}-${name}`);
    writeFileSync(path, text);
    return path;
  };
  const entries: ReceivedEntry[] = [
    entry(s.firstName, s.primeName, file('名簿.xlsx', 'roster'), { sheets: [roster(workers)], docKey: 'worker_roster' }),
    ...Array.from({ length: COPIES }, (_, i) =>
      entry(s.firstName, s.primeName, file(`c${i}.pdf`, `%PDF-1.4 ${i}`), { type: 'copy', docKey: 'license_copy', itemKey: 'doc:license_copy' }),
    ),
  ];
  const t0 = performance.now();
  const outcome = await importForRequest({ project: s.project, row, entries, today: TODAY });
  const took = performance.now() - t0;
  if (outcome.errors.length > 0) throw new Error(outcome.errors.join('／'));
  console.log(`import of one group (${workers} workers, ${COPIES} copies): ${took.toFixed(0)} ms`);
});
