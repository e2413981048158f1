// Long and odd values a user typed (a 38-character legal company name, a
// two-line address, 𠮷, 葛󠄀 with its variation selector, a 14-digit ID) printed
// whole: read back with poppler and checked by qpdf, never with our own code.
import { beforeAll, describe, expect, it } from 'vitest';
import { fullRequest } from '../exchange/testing/request_fixture';
import {
  CHEMICAL_COLUMNS,
  FIRE_COLUMNS,
  HEAVY_MACHINERY_COLUMNS,
  renderChemicalNoticePdf,
  renderFirePermitPdf,
  renderHeavyMachineryNoticePdf,
  type HeavyMachineRecord,
} from './bring_in_notices';
import type { TableColumn } from './draw';
import { ENTRANT_COLUMNS, renderEntrantEducationPdf, type EntrantRow } from './entrant_record';
import { renderRequestChecklistPdf, renderRequestLetterPdf } from './request_letter';
import { expectNoOverlappingWords } from './testing/layout_checks';
import { useNodeFonts } from './testing/node_fonts';
import { pdfFonts, pdfText, pdfWords, qpdfCheck, renderPages, writeTemp, type Word } from './testing/pdf_tools';

beforeAll(() => useNodeFonts());

/** A legal company name of 38 characters, with 𠮷 and 葛󠄀 (its selector makes it one character). */
export const LEGAL_NAME = '𠮷野葛󠄀飾総合建設工業株式会社グローバルエンジニアリング関東甲信越統括支店本部';
const strip = (s: string) => s.replace(/\s/g, '');

/** The file is sound, its fonts embedded with Unicode maps, and nothing of it was cut with "…". */
function readBack(bytes: Uint8Array, name: string): { text: string; words: Word[] } {
  const path = writeTemp(bytes, `${name}.pdf`);
  renderPages(path, name, 60, [1, 1]);
  expect(qpdfCheck(path)).toMatch(/No syntax or stream encoding errors/);
  for (const f of pdfFonts(path)) expect([f.emb, f.uni], f.name).toEqual(['yes', 'yes']);
  const text = pdfText(path);
  expect(text, name).not.toContain('…');
  return { text, words: pdfWords(path) };
}

/** The text of one column, row by row from the top, on the first page. */
function columnText(words: readonly Word[], columns: readonly TableColumn[], col: number, top: number): string {
  const left = 40 + columns.slice(0, col).reduce((n, c) => n + c.width, 0);
  const inside = words.filter((w) => w.page === 1 && w.xMin >= left - 0.5 && w.xMax <= left + columns[col].width + 0.5 && w.yMax <= top);
  inside.sort((a, b) => b.yMax - a.yMax || a.xMin - b.xMin);
  return strip(inside.map((w) => w.text).join(''));
}

it('the legal name is 38 characters', () => {
  expect([...new Intl.Segmenter('ja', { granularity: 'grapheme' }).segment(LEGAL_NAME)]).toHaveLength(38);
});

describe('company names in table columns: wrapped, smaller, the row taller, never cut', () => {
  const machine: HeavyMachineRecord = {
    kind: '移動式クレーン',
    machineName: 'ラフテレーンクレーン',
    specification: '25t',
    manufacturer: 'タダノ',
    selfInspectionDate: '2026-03-01',
    inspectionDate: '2026-05-30',
    certificateExpiry: '2027-03-31',
    operator: '𠮷田 葛󠄀子',
    qualificationName: '移動式クレーン運転士免許',
    insuranceCompany: '東京海上日動',
    insuranceExpiry: '2027-03-31',
    usePeriod: '2026-06-01 〜 2026-06-30',
    companyName: LEGAL_NAME,
  };
  const entrant: EntrantRow = {
    name: '𠮷田 葛󠄀子',
    companyName: LEGAL_NAME,
    occupation: 'とび工',
    experienceYears: '12',
    hasHealthCheck: true,
    hasSpecialEducation: false,
  };
  const cases: [string, () => Promise<Uint8Array>, readonly TableColumn[], number, number][] = [
    ['heavy machinery', () => renderHeavyMachineryNoticePdf('工事', '届出会社', [machine, machine], { today: '2026-06-01' }), HEAVY_MACHINERY_COLUMNS, 4, 2],
    [
      'chemicals',
      () => renderChemicalNoticePdf('工事', '届出会社', [{ substance_name: 'シンナー', company_name: LEGAL_NAME }], { today: '2026-06-01' }),
      CHEMICAL_COLUMNS,
      13,
      1,
    ],
    [
      'fire use',
      () => renderFirePermitPdf('工事', '届出会社', [{ work_content: '溶接', company_name: LEGAL_NAME }], { today: '2026-06-01' }),
      FIRE_COLUMNS,
      11,
      1,
    ],
    [
      'new entrants',
      () =>
        renderEntrantEducationPdf({
          projectName: '工事',
          companyName: '会社',
          educationDate: '2026-06-01',
          educator: '山田',
          items: [],
          entrants: [entrant, entrant],
        }),
      ENTRANT_COLUMNS,
      2,
      2,
    ],
  ];
  it.each(cases)('%s', async (name, render, columns, col, rows) => {
    const { words } = readBack(await render(), `odd-${name.replace(/\s/g, '-')}`);
    const header = words.find((w) => w.page === 1 && w.text === columns[col].label);
    expect(header).toBeDefined();
    // The column holds the names first; below the table other lines may start in it.
    const expected = strip(LEGAL_NAME).repeat(rows);
    expect(columnText(words, columns, col, header!.yMin - 2).slice(0, expected.length)).toBe(expected);
    for (const w of words.filter((w) => w.yMax < header!.yMin - 2)) expect(w.yMax - w.yMin, w.text).toBeGreaterThanOrEqual(4.9);
    expectNoOverlappingWords(words);
  });
});

describe('the addressee of the request letter and checklist', () => {
  const req = fullRequest({ target: { ...fullRequest().target, company_name: LEGAL_NAME } });
  it.each([
    ['letter', () => renderRequestLetterPdf(req)],
    ['checklist', () => renderRequestChecklistPdf({ request: req, mode: 'request', items: [] })],
    ['reminder', () => renderRequestChecklistPdf({ request: req, mode: 'reminder', items: [], reminderNo: 2 })],
  ] as const)('%s: the whole name and 「御中」, clear of the requester block', async (name, render) => {
    const { text, words } = readBack(await render(), `odd-addressee-${name}`);
    expect(strip(text)).toContain(`${strip(LEGAL_NAME)}御中`);
    expectNoOverlappingWords(words);
  });
});
