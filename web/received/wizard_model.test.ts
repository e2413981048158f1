import { describe, expect, it } from 'vitest';
import type { AnalysedSheet } from '../exchange/external_types';
import type { ReceivedEntry } from './pick_received';
import {
  diagnosticsReport,
  entriesLeftAfterImport,
  entryCanBeEnabled,
  importResult,
  pageOf,
  sheetStateText,
  silentlyMatched,
  spellingGroups,
  withCompanyDefaults,
} from './wizard_model';

function sheet(extra: Partial<AnalysedSheet>): AnalysedSheet {
  return {
    choiceShape: 's',
    form: 'roster',
    title: '作業員名簿',
    sheet: '名簿',
    score: 1,
    records: [],
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
    ...extra,
  };
}

function entry(companyName: string, extra: Partial<ReceivedEntry> = {}): ReceivedEntry {
  return {
    id: companyName,
    path: '/a.xlsx',
    filename: 'a.xlsx',
    type: 'excel',
    sheets: [],
    companyName,
    tier: '',
    parentName: '',
    docKey: '',
    itemKey: '',
    enabled: true,
    warnings: [],
    ...extra,
  };
}

const assigned = [
  { company_id: 1, company_name: '大手建設', role: '元請', parent_company_id: null },
  { company_id: 2, company_name: '一次工業株式会社', role: '1次', parent_company_id: 1 },
  { company_id: 3, company_name: '二次設備', role: '2次', parent_company_id: 2 },
];
const companies = [
  { id: 2, company_name: '一次工業株式会社' },
  { id: 3, company_name: '二次設備' },
  { id: 9, company_name: '山田建設' },
];

describe('withCompanyDefaults', () => {
  it('receipt mode: exact names pick the registered company, the structure gives tier and parent, others default to first tier under the prime', () => {
    const out = withCompanyDefaults(
      [entry('二次設備'), entry('一次工業'), entry('山田建設'), entry('新規工業'), entry('')],
      'receipt',
      assigned,
      companies,
      '大手建設',
    );
    expect(out.map((e) => [e.matchedCompanyId, e.tier, e.parentName])).toEqual([
      [3, '2次', '一次工業株式会社'],
      [null, '1次', '大手建設'],
      [9, '1次', '大手建設'],
      [null, '1次', '大手建設'],
      [null, '1次', '大手建設'],
    ]);
  });

  it('request mode chooses no company and leaves unmatched entries without tier', () => {
    const [matched, other] = withCompanyDefaults([entry('二次設備'), entry('新規工業', { tier: '3次' })], 'request', assigned, companies, '大手建設');
    expect([matched.matchedCompanyId, matched.tier, other.matchedCompanyId, other.tier]).toEqual([undefined, '2次', undefined, '3次']);
  });

  it('only silently matched entries are asked about', () => {
    const entries = [
      entry('a', { matchedCompanyId: 9 }),
      entry('b', { matchedCompanyId: 9, companyChosenByUser: true }),
      entry('c', { matchedCompanyId: null }),
    ];
    expect(silentlyMatched(entries).map((e) => e.id)).toEqual(['a']);
  });
});

describe('review texts', () => {
  it.each([
    [{ status: 'reference' as const, hidden: true }, '非表示のシート（取込対象外）'],
    [{ status: 'reference' as const }, '説明・参考資料（取込対象外）'],
    [{ status: 'blank' as const }, '該当なし（空で返送）'],
    [{ status: 'unresolved' as const }, '要確認'],
    [
      {
        records: [
          { kind: 'worker', values: {}, cells: [] },
          { kind: 'worker', values: {}, cells: [] },
        ],
      },
      '2件',
    ],
  ])('sheet state %#', (extra, text) => expect(sheetStateText(sheet(extra))).toBe(text));

  it('an entry of reference sheets only or an unsupported file cannot be used', () => {
    expect(entryCanBeEnabled({ type: 'excel', sheets: [sheet({ status: 'reference' })] })).toBe(false);
    expect(entryCanBeEnabled({ type: 'unsupported', sheets: [] })).toBe(false);
    expect(entryCanBeEnabled({ type: 'excel', sheets: [sheet({ status: 'reference' }), sheet({})] })).toBe(true);
  });

  it('counts a split sheet once and puts the forms with most unresolved sheets first', () => {
    const unknown = sheet({ form: 'unknown', sheet: 'X', status: 'unresolved', readDiagnostics: { 見出しがありません: 1 } });
    const roster = sheet({ readDiagnostics: {} });
    const report = diagnosticsReport([entry('a', { sheets: [roster] }), entry('b', { sheets: [roster] }), entry('c', { sheets: [unknown] })]);
    expect(report.heading).toBe('様式ごとの読取診断（未確定 1シート）');
    expect(report.lines).toEqual([
      '不明な様式：1シート中 未確定 1、説明・参考資料 0。見出しがありません 1件',
      '作業員名簿：1シート中 未確定 0、説明・参考資料 0。その他の確認 1件',
    ]);
  });

  it.each([
    ['receipt', 2, [], false, '2社の受領を記録しました。取込が完了しました。'],
    [
      'request',
      3,
      ['山田建設：失敗', '鈴木工業：失敗'],
      true,
      '第3回を記録しました。取り込めなかったもの：山田建設：失敗／鈴木工業：失敗。取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。',
    ],
    // A receipt import whose only company failed recorded nothing: it never reads as a success.
    [
      'receipt',
      0,
      ['山田建設：受領する明細が見つかりません'],
      true,
      '取り込めなかったもの：山田建設：受領する明細が見つかりません。取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。',
    ],
    [
      'request',
      0,
      ['山田建設：何も取り込んでいません（登録できません）'],
      true,
      '取り込めなかったもの：山田建設：何も取り込んでいません（登録できません）。取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。',
    ],
    [
      'receipt',
      1,
      ['鈴木工業：失敗'],
      true,
      '1社の受領を記録しました。取り込めなかったもの：鈴木工業：失敗。取り込めなかったものは確認画面に残しています。直してから、もう一度取り込んでください。',
    ],
  ] as const)('result in %s mode, round %i', (mode, round, errors, failed, text) => expect(importResult(mode, round, errors)).toEqual({ text, failed }));

  it('keeps in the review what was to be imported and was not', () => {
    const done = { ...entry('a'), outcome: 'imported' as const };
    const failed = { ...entry('b'), outcome: 'failed' as const };
    const left = { ...entry('c') };
    const off = { ...entry('d'), enabled: false };
    expect(entriesLeftAfterImport([done, failed, left, off]).map((e) => e.id)).toEqual(['b', 'c']);
  });

  it('pages the worker table by 25', () => {
    const rows = Array.from({ length: 51 }, (_, i) => i);
    expect(pageOf(rows, 3)).toEqual({ rows: [50], page: 3, pages: 3 });
    expect(pageOf(rows, 9).page).toBe(3);
    expect(pageOf([], 1)).toEqual({ rows: [], page: 1, pages: 1 });
  });
});

describe('spellingGroups', () => {
  it('shows merged spellings in request mode and keeps the choice visible once separated; receipt mode never merges', () => {
    const a = entry('山田建設', { id: 'a' });
    const b = entry('山田建設株式会社', { id: 'b' });
    expect(spellingGroups([a, b]).map((g) => g.forms)).toEqual([['山田建設', '山田建設株式会社']]);
    expect(
      spellingGroups([
        { ...a, separateCompany: true },
        { ...b, separateCompany: true },
      ]),
    ).toHaveLength(1);
    expect(
      spellingGroups([
        { ...a, matchedCompanyId: null },
        { ...b, matchedCompanyId: null },
      ]),
    ).toEqual([]);
  });
});
