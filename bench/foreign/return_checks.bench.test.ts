// Times the checks of a returned request: documentIssues for 300 workers with
// 600 qualifications, 30 machines and 30 records of each bring-in kind
// (target under 100 ms), and crossDocumentFindings on the analysed 10-sheet
// workbook (target under 1 s). The figures are printed, nothing is asserted about time.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { expect, test } from 'vitest';
import { analyzeExternalWorkbook } from '../../web/exchange/external_workbook';
import { crossDocumentFindings } from '../../web/received/cross_document_findings';
import { REQUIRED_DOC_KEYS } from '../../web/rules/required_docs';
import { documentIssues } from '../../web/rules/return_checks';

test('documentIssues of a large return', () => {
  const workers = Array.from({ length: 300 }, (_, i) => ({
    worker: {
      last_name: '見本',
      first_name: `太郎${i}`,
      birth_date: '1980-01-01',
      occupation: i % 9 ? '鉄筋工' : '',
      health_check_date: i % 5 ? '2025-03-01' : '2026-02-30',
    },
    qualifications: [
      { qualification_name: '玉掛け技能講習', expiry_date: '' },
      { qualification_name: 'フォークリフト運転技能講習', expiry_date: i % 4 ? '2027-01-01' : '2025-01-01' },
    ],
    foreign: i % 10 === 0 ? { residence_status: '特定技能1号', residence_period: '2024年4月1日〜2026年8月31日' } : null,
  }));
  const record = (i: number) => ({
    vehicle_name: `車${i}`,
    substance_name: `品${i}`,
    work_content: `作業${i}`,
    inspection_expiry: '2026-07-01',
    category: '第2種有機溶剤',
    sds: 'なし',
  });
  const intake = {
    company: { company_name: '見本工業', license_number: '許可1', health_insurance_status: '未加入' },
    assignment: { work_end_date: '2026-12-31', foreign_worker_status: '有' },
    workers,
    machines: Array.from({ length: 30 }, (_, i) => ({ machine_name: `機械${i}`, operator: '見本 太郎1' })),
    siteRecords: {
      vehicles: Array.from({ length: 30 }, (_, i) => record(i)),
      chemicals: Array.from({ length: 30 }, (_, i) => record(i)),
      fire_permits: Array.from({ length: 30 }, (_, i) => record(i)),
    },
    answers: {
      machinery_planned: 'あり',
      vehicles_planned: 'あり',
      chemicals_planned: 'あり',
      fire_planned: 'あり',
      resub_planned: 'あり',
      planned_works: 'forklift_1t',
    },
  };
  const request = { docs: REQUIRED_DOC_KEYS.map((key) => ({ key, requested: true, title: key })), target: { company_name: '見本工業' } };
  const runs: number[] = [];
  let issues = 0;
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    issues = documentIssues(request, intake, [], '2026-05-01').issues.length;
    runs.push(performance.now() - t);
  }
  console.log(
    `documentIssues, 300 workers / 600 qualifications / 30 machines / 30 records a kind: ${runs.map((r) => r.toFixed(0)).join(' ms, ')} ms (target < 100 ms), ${issues} issues`,
  );
  expect(issues).toBeGreaterThan(0);
});

test('crossDocumentFindings on the 10-sheet workbook', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'calverond-bench-'));
  const file = join(dir, 'big.xlsx');
  execFileSync('/usr/bin/python3', [join(process.cwd(), 'bench/foreign/big_book.py'), file]);
  const analysis = await analyzeExternalWorkbook(new Uint8Array(readFileSync(file)), 'big.xlsx', [], null, { today: '2025-06-01' });
  const sheets = analysis.sheets.map((sheet) => ({ fileId: 1, sheet, roundNumber: 1 }));
  const runs: number[] = [];
  let findings = 0;
  for (let i = 0; i < 5; i++) {
    const t = performance.now();
    const result = crossDocumentFindings({
      sheets,
      driverRosters: [{ companyId: 1, roundNumber: 1, sheets: analysis.sheets }],
      snapshot: { company: { company_name: '見本工業' } },
      companyId: 1,
      today: '2025-06-01',
      workStart: '2025-04-01',
      workEnd: '2026-03-31',
      agePolicy: { on: '2025-06-01', under: 18, atLeast: 65 },
      ageRequested: true,
    });
    runs.push(performance.now() - t);
    findings = result.issues.length;
  }
  console.log(`crossDocumentFindings, ${sheets.length} sheets: ${runs.map((r) => r.toFixed(0)).join(' ms, ')} ms (target < 1000 ms), ${findings} findings`);
  expect(sheets).toHaveLength(10);
});
