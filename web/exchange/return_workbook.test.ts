// Marked return workbooks, made from openpyxl fixtures and read back by
// openpyxl, zipfile and LibreOffice, never by our own reader.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { convertWithLibreOffice } from './testing/libre_office';
import { markReturnWorkbook, POSITION_MISMATCH, type MarkedIssue, type MarkedDocument } from './return_workbook';

const PY = '/usr/bin/python3';
const dir = mkdtempSync(join(tmpdir(), 'marked-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function fixture(name: string, ...flags: string[]): Uint8Array {
  const path = join(dir, name);
  execFileSync(PY, ['tests/fixtures/return_workbook.py', path, ...flags]);
  return new Uint8Array(readFileSync(path));
}

interface ReadBack {
  sheets: string[];
  cells: Record<string, { fill: string | null; comment: string | null; bold: boolean }>;
  merged: Record<string, string[]>;
  list: {
    title: string;
    rows: (string | null)[][];
    widths: Record<string, number>;
    pane: string;
    headerBold: boolean[];
    orientation: string;
    paper: number;
    fitToPage: boolean;
    fitToWidth: number;
    fitToHeight: number;
    links: { cell: string; target: string | null; location: string | null; color: string; underline: string }[];
    wrap: [boolean, string][];
    selected: boolean[];
  };
  workbookXml: string;
}

function readBack(bytes: Uint8Array, name: string): ReadBack {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return JSON.parse(execFileSync(PY, ['tests/fixtures/read_marked_workbook.py', path], { encoding: 'utf8' })) as ReadBack;
}

const at = (fileId: string, sheet: string, address: string, kind: MarkedIssue['kind'], item: string, extra: Partial<MarkedIssue> = {}): MarkedIssue => ({
  kind,
  target: '見本建設',
  docTitle: '作業員名簿',
  item,
  source: { fileId, address },
  sheetRef: { fileId, sheet },
  ...extra,
});

const ISSUES: MarkedIssue[] = [
  at('1:3', '名簿', 'B5', 'missing', '生年月日'),
  at('1:3', '名簿', 'B5', 'missing', '生年月日'),
  at('1:3', '名簿', 'C5', 'missing', '血液型'),
  at('1:3', '名簿', 'C5', 'conflict', '血液型が台帳と違います', { evidence: '健康診断書\u0001 R8\uD800' }),
  at('1:3', '名簿', 'F5', 'correction', '入場日'),
  at('1:3', '名簿', 'A5', 'review', '姓だけの記載'),
  at('1:3', "A'B", 'B2', 'missing', '再下請の有無'),
  at('2:1', '名簿', 'D5', 'missing', '別の提出回'),
  { kind: 'missing', target: '見本建設', docTitle: '建設業許可', item: '書類が届いていません' },
];
const DOCUMENTS: MarkedDocument[] = [
  { companyName: '見本建設', title: '持込機械等使用届', state: 'blank' },
  { companyName: '見本建設', title: '作業員名簿', state: 'received' },
];

describe('markReturnWorkbook', () => {
  const marked = (async () => readBack(await markReturnWorkbook(fixture('in.xlsx'), ['1:3'], ISSUES, DOCUMENTS), 'out.xlsx'))();

  it('fills yellow for missing alone and orange with a conflict or correction, on merge masters, each cell its own style', async () => {
    const r = await marked;
    expect(r.cells['名簿!B5']).toMatchObject({ fill: 'FFFFFF00', bold: true });
    expect(r.cells['名簿!C5']).toMatchObject({ fill: 'FFFFA500', bold: true });
    // F5 lies inside E5:F5: its master is painted, the merge is kept.
    expect(r.cells['名簿!E5']?.fill).toBe('FFFFA500');
    expect(r.merged['名簿']).toEqual(['A1:C1', 'E5:F5']);
    expect(r.cells["A'B!B2"]?.fill).toBe('FFFFFF00');
    // D5 shared B5's style in the file and belongs to another round: untouched.
    expect(r.cells['名簿!D5']).toBeUndefined();
    // Reviews are listed, never painted.
    expect(r.cells['名簿!A5']).toBeUndefined();
  });

  it('adds distinct comment lines after the existing comment, with evidence, and drops what XML cannot carry', async () => {
    const r = await marked;
    expect(r.cells['名簿!B5'].comment).toBe('元のコメント\n未提出・未入力：生年月日');
    expect(r.cells['名簿!C5'].comment).toBe('未提出・未入力：血液型\n要照合：血液型が台帳と違います／根拠：健康診断書 R8');
    expect(r.cells['名簿!E5'].comment).toBe('要是正：入場日');
  });

  it('puts the list sheet first and alone selected, with every finding in order and the blank documents', async () => {
    const r = await marked;
    expect(r.sheets).toEqual(['不足一覧', '名簿', "A'B"]);
    expect(r.list.selected).toEqual([true, false, false]);
    expect(r.list.rows).toEqual([
      ['会社', '書類', 'シート', 'セル', '内容'],
      ['見本建設', '作業員名簿', '名簿', 'B5', '未提出・未入力：生年月日'],
      ['見本建設', '作業員名簿', '名簿', 'B5', '未提出・未入力：生年月日'],
      ['見本建設', '作業員名簿', '名簿', 'C5', '未提出・未入力：血液型'],
      ['見本建設', '作業員名簿', '名簿', 'C5', '要照合：血液型が台帳と違います／根拠：健康診断書 R8'],
      ['見本建設', '作業員名簿', '名簿', 'F5', '要是正：入場日'],
      ['見本建設', '作業員名簿', '名簿', 'A5', '要確認：姓だけの記載'],
      ['見本建設', '作業員名簿', "A'B", 'B2', '未提出・未入力：再下請の有無'],
      ['見本建設', '作業員名簿', '名簿', 'D5', '未提出・未入力：別の提出回'],
      ['見本建設', '建設業許可', null, null, '未提出・未入力：書類が届いていません'],
      ['見本建設', '持込機械等使用届', null, null, '該当なし（空で返送）'],
    ]);
  });

  it('links the cells of this file, apostrophes doubled, in blue and underlined', async () => {
    const r = await marked;
    const links = r.list.links.map((l) => [l.cell, l.target ?? l.location]);
    expect(links).toEqual([
      ['D2', "#'名簿'!B5"],
      ['D3', "#'名簿'!B5"],
      ['D4', "#'名簿'!C5"],
      ['D5', "#'名簿'!C5"],
      ['D6', "#'名簿'!F5"],
      ['D7', "#'名簿'!A5"],
      ['D8', "#'A''B'!B2"],
    ]);
    for (const l of r.list.links) expect([l.color, l.underline]).toEqual(['FF0563C1', 'single']);
  });

  it('sets widths, the frozen header, wrapping and a landscape A4 page one page wide', async () => {
    const r = await marked;
    expect(r.list.widths).toEqual({ A: 26, B: 25, C: 24, D: 12, E: 70 });
    expect(r.list.pane).toBe('A2');
    expect(r.list.headerBold).toEqual([true, true, true, true, true]);
    expect(r.list.wrap.every(([wrap, vertical]) => wrap && vertical === 'top')).toBe(true);
    expect([r.list.orientation, r.list.paper, r.list.fitToPage, r.list.fitToWidth, r.list.fitToHeight]).toEqual(['landscape', 9, true, 1, 0]);
  });

  it('keeps the print area of the apostrophe sheet valid in xl/workbook.xml', async () => {
    const r = await marked;
    expect(r.workbookXml).toMatch(/<definedName name="_xlnm.Print_Area" localSheetId="2">&apos;A&apos;&apos;B&apos;!\$A\$?1:\$D\$?10</u);
    expect(r.workbookXml).not.toMatch(/&apos;A&apos;B&apos;!/u);
  });

  it('opens in LibreOffice', async () => {
    const bytes = await markReturnWorkbook(fixture('lo.xlsx'), ['1:3'], ISSUES, DOCUMENTS);
    const input = join(dir, 'lo-marked.xlsx');
    writeFileSync(input, bytes);
    convertWithLibreOffice(input, 'csv:Text - txt - csv (StarCalc):44,34,76', dir, `${dir}/lo-profile`);
    const csv = readFileSync(join(dir, 'lo-marked.csv'), 'utf8');
    expect(csv).toContain('会社,書類,シート,セル,内容');
    expect(csv).toContain('該当なし（空で返送）');
  });

  it('keeps the comments of a workbook as openpyxl writes it (notes under xl/comments/, absolute targets)', async () => {
    const bytes = await markReturnWorkbook(fixture('as-written.xlsx', '--as-openpyxl-writes'), ['1:3'], ISSUES, DOCUMENTS);
    const r = readBack(bytes, 'as-written-out.xlsx');
    expect(r.cells['名簿!B5']).toMatchObject({ fill: 'FFFFFF00', comment: '元のコメント\n未提出・未入力：生年月日' });
    expect(r.cells['名簿!E5'].comment).toBe('要是正：入場日');
  });

  it('takes the first free list name', async () => {
    const r = readBack(await markReturnWorkbook(fixture('taken.xlsx', '--taken-lists'), ['1:3'], [], []), 'taken-out.xlsx');
    expect(r.sheets).toEqual(['不足一覧_3', '名簿', "A'B", '不足一覧', '不足一覧_2']);
  });

  it.each([
    ['row 0', at('1:3', '名簿', 'A0', 'missing', 'x')],
    ['four column letters', at('1:3', '名簿', 'AAAA1', 'missing', 'x')],
    ['a leading zero', at('1:3', '名簿', 'B01', 'missing', 'x')],
    ['small letters', at('1:3', '名簿', 'b5', 'missing', 'x')],
    ['a column past the last', at('1:3', '名簿', 'ZZZ1', 'missing', 'x')],
    ['a missing sheet', at('1:3', '消えたシート', 'B5', 'missing', 'x')],
  ])('stops the whole workbook for %s', async (_name, issue) => {
    await expect(markReturnWorkbook(fixture('bad.xlsx'), ['1:3'], [ISSUES[0], issue], [])).rejects.toThrow(POSITION_MISMATCH);
  });

  it('is not stopped by a bad position in another file', async () => {
    const bytes = await markReturnWorkbook(fixture('other.xlsx'), ['1:3'], [ISSUES[0], at('9:9', '消えたシート', 'AAAA1', 'missing', 'x')], []);
    expect(existsSync(join(dir, 'other.xlsx'))).toBe(true);
    expect(readBack(bytes, 'other-out.xlsx').cells['名簿!B5'].fill).toBe('FFFFFF00');
  });
});
