// The written intake sheet checked with independent readers (openpyxl,
// unzip, LibreOffice), and a sheet filled by openpyxl read back.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { readIntakeSheet } from './intake_sheet_read';
import { writeIntakeSheet } from './intake_sheet_write';
import { convertWithLibreOffice } from './testing/libre_office';
import { fullRequest } from './testing/request_fixture';

const PYTHON = '/usr/bin/python3';
const SCRIPTS = join(__dirname, '..', '..', 'tests', 'project');
const NOW = new Date('2026-04-02T00:00:00.000Z');
let dir = '';
let book = '';

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'intake-'));
  book = join(dir, 'request.xlsx');
  writeFileSync(
    book,
    await writeIntakeSheet({
      request: fullRequest(),
      projectName: '見本ビル新築工事',
      requesterName: '元請建設株式会社',
      createdAt: '2026-04-01',
      plannedWorks: ['none'],
    }),
  );
});

afterAll(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
});

describe('a request sheet seen by openpyxl', () => {
  it('gives each row of 作業と資格 the height of its tallest cell, 根拠 included', () => {
    // Full-width characters at 9 pt: about 25 across column E (width 44), 34 across D (width 60); 13 pt a line.
    const script = [
      'import sys, json, math, openpyxl',
      "ws = openpyxl.load_workbook(sys.argv[1])['作業と資格']",
      'out = []',
      'for r in range(3, ws.max_row + 1):',
      "    need = max(math.ceil(len(str(ws.cell(r, c).value or '')) / n) for c, n in ((4, 34), (5, 25)))",
      '    out.append([r, ws.row_dimensions[r].height or 15, need * 13])',
      'print(json.dumps(out))',
    ].join('\n');
    const rows = JSON.parse(execFileSync(PYTHON, ['-c', script, book], { encoding: 'utf8' })) as [number, number, number][];
    expect(rows.length).toBeGreaterThan(5);
    expect(rows.filter(([, height, need]) => height < need)).toEqual([]);
  });

  it('has the sheets, metadata, panes, formats, notes, page set-up and lists', () => {
    const info = JSON.parse(execFileSync(PYTHON, [join(SCRIPTS, 'read_intake_sheet_layout.py'), book], { encoding: 'utf8' }));
    expect(info.sheets).toEqual([
      '提出依頼',
      '記入のしかた',
      '会社情報',
      'この工事での体制',
      '作業員',
      '資格',
      '外国人',
      '持込機械',
      '作業と資格',
      '車両',
      '有機溶剤等',
      '火気使用',
      '_calverond',
    ]);
    expect(info.states._calverond).toBe('veryHidden');
    expect(info.creator).toBe('Calverond');
    expect(info.meta).toEqual([
      ['kind', 'Calverond-IntakeSheet'],
      ['version', '1.3.0'],
      ['project_name', '見本ビル新築工事'],
      ['requester', '元請建設株式会社'],
      ['created_at', '2026-04-01'],
      ['request_id', 'REQ-20260401-ABC123'],
      ['planned_works_initial', 'none'],
    ]);
    expect(Object.values(info.protected).every((p) => p === false)).toBe(true);
    for (const s of ['会社情報', 'この工事での体制', '作業と資格']) expect(info.freeze[s]).toBe('A3');
    for (const s of ['作業員', '資格', '外国人', '持込機械', '車両', '有機溶剤等', '火気使用']) expect(info.freeze[s]).toBe('C2');
    expect(info.widths['会社情報']).toEqual({ A: 36, B: 46, C: 64 });
    expect(info.widths['作業員'].A).toBe(10);
    expect(info.widths['作業員'].K).toBe(28);
    expect(info.fills['会社情報']).toEqual(['FFE8F0E8', 'FFFFFDE7']);
    expect(info.fills['作業員']).toBe('FFE8F0E8');
    expect(info.paper['会社情報']).toEqual([9, 'portrait', 1, 0, true]);
    expect(info.paper['作業員']).toEqual([9, 'landscape', 1, 0, true]);
    expect(info.paper['提出依頼'][1]).toBe('landscape');
    expect(info.labels['作業員'].slice(0, 5)).toEqual(['姓＊', '名＊', 'セイ', 'メイ', '生年月日＊']);
    expect(info.labels['会社情報']).toContain('代表者の氏名＊');
    expect(info.notes['作業員'][17]).toBe('選択: 加入／未加入　空欄は「加入」として取り込みます');
    // Every prepared row carries its column's format.
    expect(info.formats['作業員']['生年月日＊']).toEqual(['yyyy-mm-dd']);
    expect(info.formats['作業員']['姓＊']).toEqual(['@']);
    expect(info.formats['資格']['資格名＊']).toEqual(['@']);
    expect(info.formats['この工事での体制'][4]).toBe('#,##0');
    const workerLists = info.validations['作業員'] as { ranges: string; formula: string; allowBlank: boolean }[];
    const employment = workerLists.find((v) => v.formula === '"加入,未加入"');
    expect(employment?.allowBlank).toBe(true);
    expect(employment?.ranges).toContain('R61');
    expect(info.validations['作業と資格'][0].formula).toBe('"○,×"');
  });

  it('leaves every list without an error message (openpyxl 3.0 reads a missing attribute as true)', () => {
    const members = execFileSync('unzip', ['-Z1', book], { encoding: 'utf8' })
      .split('\n')
      .filter((m) => m.startsWith('xl/worksheets/sheet'));
    for (const m of members) expect(execFileSync('unzip', ['-p', book, m], { encoding: 'utf8' })).not.toContain('showErrorMessage');
  });
});

describe.skipIf(!existsSync('/usr/bin/soffice'))('LibreOffice', () => {
  it('shows the texts of every sheet', () => {
    convertWithLibreOffice(book, 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1', join(dir, 'csv'), join(dir, 'lo-profile'));
    const text = readdirSync(join(dir, 'csv'))
      .map((f) => readFileSync(join(dir, 'csv', f), 'utf8'))
      .join('\n');
    for (const expected of [
      '安全書類の提出依頼（株式会社 見本工業 御中）',
      '依頼番号: REQ-20260401-ABC123（返送のときは、このブックに記入してそのままお送りください）',
      '■ 施工体制台帳作成建設工事の通知（建設業法施行規則 第14条の3）',
      '安全書類 記入用シート（Calverond 入力用）',
      '会社名（商号）＊',
      'この工事で行う作業に「○」を付けてください（必要な資格を持つ方を、作業員・資格シートに記入してください）',
      '該当する作業なし',
      '車両の乗り入れの予定＊',
    ]) {
      expect(text).toContain(expected);
    }
  });
});

describe('a sheet filled by openpyxl', () => {
  const expectFilled = async (bytes: Uint8Array) => {
    const read = await readIntakeSheet(bytes, NOW);
    expect(read.errors).toEqual([]);
    const pkg = read.pkg!;
    expect(pkg.company).toMatchObject({
      company_name: '株式会社 見本工業',
      representative: '見本 一郎',
      health_insurance_status: '加入',
      license_expiry: '2026-03-31',
    });
    expect(pkg.workers.map((w) => [w.worker.last_name, w.worker.birth_date, w.worker.employment_insurance, w.worker.kentaikyo, w.worker.chutaikyo])).toEqual([
      ['山田', '1980-05-15', 1, 0, 0],
      ['佐藤', '1980-01-01', 0, 0, 1],
      ['鈴木', '1990-01-02', 1, 0, 0],
      ['高橋', '2020-04-01', 1, 0, 0],
    ]);
    expect(pkg.workers.map((w) => w.qualifications.map((q) => q.qualification_name))).toEqual([
      ['玉掛け技能講習'],
      ['フルハーネス型墜落制止用器具特別教育'],
      [],
      [],
    ]);
    expect(pkg.response?.answers.planned_works).not.toBe('');
    expect(read.warnings).toEqual(
      expect.arrayContaining([
        '作業員 2行目: 「たぶん」を読み取れないため「無」として取り込みました（「有」か「無」で記入してもらってください）',
        '作業員 75行目: 「たぶん」を読み取れないため「加入」として取り込みました（「加入」か「未加入」で記入してもらってください）',
        '作業員 2・4行目: 「雇用保険」が空欄のため「加入」として取り込みました',
      ]),
    );
    expect(read.warnings.find((w) => w.startsWith('「作業と資格」シートの次の印は読み取れないため'))).toMatch(/（\?）/);
    return pkg;
  };

  it('reads as written, and the same after a LibreOffice re-save', async () => {
    const filled = join(dir, 'filled.xlsx');
    execFileSync(PYTHON, [join(SCRIPTS, 'fill_intake_sheet.py'), book, filled]);
    const direct = await expectFilled(new Uint8Array(readFileSync(filled)));
    if (!existsSync('/usr/bin/soffice')) return;
    convertWithLibreOffice(filled, 'xlsx:Calc MS Excel 2007 XML', join(dir, 'resaved'), join(dir, 'lo-profile'));
    const resaved = await expectFilled(new Uint8Array(readFileSync(join(dir, 'resaved', 'filled.xlsx'))));
    expect(resaved.workers).toEqual(direct.workers);
    expect(resaved.company).toEqual(direct.company);
  });
});
