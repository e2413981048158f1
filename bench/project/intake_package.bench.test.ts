// Writes a full request's intake sheet, reads one filled with 300 workers,
// 600 qualifications, 50 foreign rows, 30 machines and 30 rows per site-record
// kind, and merges the result into the data-layer benchmark's database.
// Targets: write under 1 s, read under 2 s, merge under 3 s. Nothing here
// asserts a time; the figures are printed.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { afterAll, beforeAll, expect, test } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { configureHost } from '../../web/host/invoke';
import { forgetDb, getDb } from '../../web/data/connection';
import { createProject } from '../../web/data/db_projects';
import { readIntakeSheet } from '../../web/exchange/intake_sheet_read';
import { writeIntakeSheet } from '../../web/exchange/intake_sheet_write';
import {
  siteRecordSheetFields,
  WORKER_SHEET_FIELDS,
  QUALIFICATION_SHEET_FIELDS,
  FOREIGN_SHEET_FIELDS,
  MACHINE_SHEET_FIELDS,
} from '../../web/exchange/intake_sheet_fields';
import { mergeSubmissionPackage } from '../../web/exchange/package_merge';
import { fullRequest } from '../../web/exchange/testing/request_fixture';
import { seedBenchmarkDatabase } from '../shared/dataset';

const RUNS = 3;
let host: TestHost | undefined;
let home = '';

async function measure<T>(label: string, target: string, fn: () => Promise<T>): Promise<T> {
  let last!: T;
  const times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const t0 = performance.now();
    last = await fn();
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label.padEnd(44)} median ${times[Math.floor(RUNS / 2)].toFixed(0).padStart(6)} ms  min ${times[0].toFixed(0).padStart(6)} ms  (target ${target})`,
  );
  return last;
}

const input = { request: fullRequest(), projectName: '見本ビル新築工事', requesterName: '元請建設株式会社', createdAt: '2026-04-01', plannedWorks: ['none'] };

async function filledSheet(): Promise<Uint8Array> {
  const wb = new ExcelJS.Workbook();
  await wb.xlsx.load((await writeIntakeSheet(input)).slice().buffer as ArrayBuffer);
  wb.getWorksheet('会社情報')!.getCell('B3').value = '株式会社 ベンチ工業';
  wb.getWorksheet('会社情報')!.getCell('B4').value = '代表 太郎';
  const fill = (sheet: string, keys: string[], rows: number, value: (key: string, i: number) => ExcelJS.CellValue) => {
    const ws = wb.getWorksheet(sheet)!;
    for (let i = 0; i < rows; i++) keys.forEach((k, c) => (ws.getCell(2 + i, c + 1).value = value(k, i)));
  };
  const person = (i: number) => ({ last: `姓${i}`, first: `名${i}`, birth: `1980-01-${String((i % 28) + 1).padStart(2, '0')}` });
  fill(
    '作業員',
    WORKER_SHEET_FIELDS.map((f) => f.key),
    300,
    (k, i) =>
      k === 'last_name'
        ? person(i).last
        : k === 'first_name'
          ? person(i).first
          : k === 'birth_date'
            ? person(i).birth
            : k === 'employment_insurance'
              ? '加入'
              : `値${i}`,
  );
  fill(
    '資格',
    QUALIFICATION_SHEET_FIELDS.map((f) => f.key),
    600,
    (k, i) =>
      k === '_last'
        ? person(i % 300).last
        : k === '_first'
          ? person(i % 300).first
          : k === '_birth'
            ? person(i % 300).birth
            : k.endsWith('_date')
              ? '2020-04-01'
              : `資格${i}`,
  );
  fill(
    '外国人',
    FOREIGN_SHEET_FIELDS.map((f) => f.key),
    50,
    (k, i) =>
      k === '_last'
        ? person(i).last
        : k === '_first'
          ? person(i).first
          : k === '_birth'
            ? person(i).birth
            : k === 'residence_expiry' || k === 'ccus_checked_date'
              ? 'R8.4.1'
              : `値${i}`,
  );
  fill(
    '持込機械',
    MACHINE_SHEET_FIELDS.map((f) => f.key),
    30,
    (k, i) => (k.endsWith('_date') || k.endsWith('_expiry') ? '2026/4/1' : `機械${i}`),
  );
  for (const [sheet, kind] of [
    ['車両', 'vehicles'],
    ['有機溶剤等', 'chemicals'],
    ['火気使用', 'fire_permits'],
  ] as const) {
    const fields = siteRecordSheetFields(kind);
    fill(
      sheet,
      fields.map((f) => f.key),
      30,
      (k, i) => (fields.find((f) => f.key === k)?.kind === 'date' ? '2026-04-01' : `${sheet}${i}`),
    );
  }
  return new Uint8Array(await wb.xlsx.writeBuffer());
}

beforeAll(async () => {
  home = mkdtempSync(join(tmpdir(), 'calverond-bench-project-'));
  host = await startTestHost({ home });
  configureHost({ base: host.base, token: host.token });
  forgetDb();
  await getDb();
  await seedBenchmarkDatabase();
});

afterAll(async () => {
  await host?.stop();
  if (home) rmSync(home, { recursive: true, force: true });
});

test('intake sheet and merge', async () => {
  await measure('write a full request sheet', 'under 1 s', () => writeIntakeSheet(input));
  const bytes = await filledSheet();
  console.log(`filled sheet ${(bytes.length / 1e6).toFixed(2)} MB`);
  const read = await measure('read the filled sheet', 'under 2 s', () => readIntakeSheet(bytes));
  expect(read.errors).toEqual([]);
  expect(read.summary).toMatchObject({ workerCount: 300, qualificationCount: 600, foreignCount: 50, machineCount: 30 });
  let n = 0;
  await measure('merge into the benchmark database', 'under 3 s', async () => {
    n += 1;
    const projectId = await createProject({ project_name: `ベンチ工事${n}` });
    return await mergeSubmissionPackage(read.pkg!, { backupTaken: true, updateExistingCompany: false, forceNewCompany: true, assignToProjectId: projectId });
  });
});
