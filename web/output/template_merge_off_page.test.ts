// The template merge through its worker's messages: the worker's end run in
// this thread (messages cross on later turns, as between threads), the
// workbooks made and read back by openpyxl.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { cellTooLongText, type MergeProgress, type RowLists } from './excel_template_merge';
import {
  MERGE_WORKER_START_TEXT,
  mergeOffPage,
  mergeProgressText,
  serveTemplateMerge,
  type MergeRequest,
  type MergeWorkerHandle,
  type MergeWorkerMessage,
} from './template_merge_off_page';

function python(script: string, ...args: string[]): string {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8' });
}

function workbook(body: string): Uint8Array {
  const path = join(mkdtempSync(join(tmpdir(), 'calverond-merge-')), 'in.xlsx');
  python(`import sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\nws.title = 'Sheet1'\n${body}\nwb.save(sys.argv[1])`, path);
  return new Uint8Array(readFileSync(path));
}

/** Column A of the first sheet as openpyxl reads it. */
function columnA(bytes: Uint8Array): unknown[] {
  const path = join(mkdtempSync(join(tmpdir(), 'calverond-merge-')), 'out.xlsx');
  writeFileSync(path, bytes);
  return JSON.parse(
    python('import sys, json, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\nprint(json.dumps([c.value for c in ws["A"]]))', path),
  ) as unknown[];
}

/** The worker's end in this thread; `terminated` tells whether the page's end let it go. */
class InThreadWorker implements MergeWorkerHandle {
  terminated = false;
  private readonly toPage: ((event: MessageEvent<MergeWorkerMessage>) => void)[] = [];
  private readonly toWorker: ((event: MessageEvent<MergeRequest>) => void)[] = [];

  constructor() {
    serveTemplateMerge({
      postMessage: (message) =>
        setTimeout(() => {
          if (!this.terminated) for (const l of this.toPage) l({ data: message } as MessageEvent<MergeWorkerMessage>);
        }, 0),
      addEventListener: (_type, listener) => this.toWorker.push(listener),
    });
  }

  postMessage(message: MergeRequest): void {
    // A structured clone: the worker never shares the page's arrays.
    const copy = structuredClone(message);
    setTimeout(() => this.toWorker.forEach((l) => l({ data: copy } as MessageEvent<MergeRequest>)), 0);
  }

  addEventListener(type: 'message' | 'error', listener: (event: never) => void): void {
    if (type === 'message') this.toPage.push(listener as (event: MessageEvent<MergeWorkerMessage>) => void);
  }

  terminate(): void {
    this.terminated = true;
  }
}

const WORKERS = Array.from({ length: 600 }, (_, i) => ({ 番号: String(i + 1), 氏名: `作業員 ${i + 1}` }));
const ROWS: RowLists = { 作業員: WORKERS, 会社: [] };

describe('mergeOffPage', () => {
  it('tells each stage in order, the rows counted up to the whole, and hands back the merged file', async () => {
    const bytes = workbook("ws['A1'] = '{{工事名}}'\nws['A2'] = '{{作業員.氏名}}'\nws['A3'] = '計'");
    const seen: MergeProgress[] = [];
    const worker = new InThreadWorker();
    const result = await mergeOffPage(
      { bytes, values: { 工事名: '見本工事' }, rows: ROWS },
      (p) => seen.push(p),
      () => worker,
    );

    expect(columnA(result.bytes)).toEqual(['見本工事', ...WORKERS.map((w) => w.氏名), '計']);
    expect(result.filled).toBe(WORKERS.length + 1);
    expect(worker.terminated).toBe(true);
    // Stages never go back; the row count only grows and ends at the rows written (600 copies and the row below).
    const order = ['read', 'rows', 'fill', 'write'];
    const stages = seen.map((p) => order.indexOf(p.stage));
    expect(stages).toEqual([...stages].sort((a, b) => a - b));
    expect(new Set(seen.map((p) => p.stage))).toEqual(new Set(order));
    const rows = seen.filter((p) => p.stage === 'rows');
    expect(rows.every((p) => p.total === WORKERS.length + 1)).toBe(true);
    expect(rows.map((p) => p.done)).toEqual([...rows.map((p) => p.done)].sort((a, b) => a - b));
    expect(rows.at(-1)?.done).toBe(WORKERS.length + 1);
    expect(rows.length).toBeGreaterThan(2);
  });

  it("a refused merge comes back with the merge's own sentence, and the worker is let go", async () => {
    const bytes = workbook("ws['B2'] = '{{作業員.氏名}}' * 10");
    const long = { 作業員: [{ 氏名: 'あ'.repeat(4000) }], 会社: [] };
    const worker = new InThreadWorker();
    await expect(mergeOffPage({ bytes, values: {}, rows: long }, undefined, () => worker)).rejects.toThrow(cellTooLongText('Sheet1', 'B2'));
    expect(worker.terminated).toBe(true);
  });

  it.each([
    [
      'cannot be made',
      () => {
        throw new Error('SecurityError');
      },
    ],
    [
      'fails to load',
      (): MergeWorkerHandle => {
        const listeners: ((event: Event) => void)[] = [];
        return {
          postMessage: () => setTimeout(() => listeners.forEach((l) => l(new Event('error'))), 0),
          addEventListener: (type: string, l: (event: never) => void) => {
            if (type === 'error') listeners.push(l as (event: Event) => void);
          },
          terminate: () => {},
        };
      },
    ],
  ])('a worker that %s: one Japanese sentence', async (_name, createWorker) => {
    await expect(mergeOffPage({ bytes: new Uint8Array(), values: {}, rows: null }, undefined, createWorker)).rejects.toThrow(MERGE_WORKER_START_TEXT);
  });
});

it.each([
  [{ stage: 'read', done: 0, total: 0 }, 'Excelを読み込んでいます'],
  [{ stage: 'rows', done: 1250, total: 19740 }, '繰り返し行を書いています（1,250 / 19,740 行）'],
  [{ stage: 'fill', done: 0, total: 0 }, '差込項目を埋めています'],
  [{ stage: 'write', done: 0, total: 0 }, '差込後のファイルを作っています'],
] as const)('progress %o reads %s', (progress, text) => {
  expect(mergeProgressText(progress)).toBe(text);
});
