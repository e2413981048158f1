import { describe, expect, it } from 'vitest';
import type { CcusRegistrationReport } from '../data/ccus';
import { DOCUMENT_RESULT_STATUSES, DOCUMENT_STATUS_LABELS, GENERATED_DOCUMENT_TYPES, resultStatusOf, submissionStatusLabel } from '../rules/document_types';
import type { ProjectGap, ProjectGapResult } from '../rules/project_gaps';
import {
  BOARD_TYPES,
  DOCUMENT_GROUPS,
  GENERATED_DOCUMENTS,
  ccusSummary,
  documentEntry,
  documentFileName,
  hasCustomFormOptions,
  noticeOptionLabel,
  sectionDocuments,
  shortPath,
  type EntryContext,
} from './documents_tab_model';
import { defaultFormOptions } from './form_options';
import type { DocumentReadiness } from './readiness';

const READY: DocumentReadiness = { workers: 3, companies: 2, hasOwnCompany: true, retiredWorkers: 0, outsideWorkers: 0, outsideRecords: 0 };

function ctx(over: Partial<EntryContext> = {}): EntryContext {
  return {
    readiness: READY,
    savedThisVisit: new Set(),
    inHistory: new Set(),
    ccus: { status: 'loading' },
    legal: { status: 'loading' },
    ...over,
  };
}

const gap = (doc: ProjectGap['doc'], item: string): ProjectGap => ({ target: '東都建設', doc, item, where: '体制' });
const gaps = (issues: ProjectGap[]): ProjectGapResult => ({ ready: issues.length === 0, issues, companiesTotal: 2, companiesComplete: 1 });
const ccusReport = (missing: number, wrong: number): CcusRegistrationReport => ({
  ready: missing + wrong === 0,
  issues: [
    ...Array.from({ length: missing }, () => ({ kind: 'worker' as const, target: 'a', message: 'm', missing: true })),
    ...Array.from({ length: wrong }, () => ({ kind: 'company' as const, target: 'b', message: 'm', missing: false })),
  ],
  companiesRegistered: 1,
  companiesTotal: 2,
  workersRegistered: 0,
  workersTotal: missing,
});

describe('the catalogue', () => {
  it('holds the eighteen generated types, each in exactly one group', () => {
    expect(GENERATED_DOCUMENTS.map((d) => d.type).sort()).toEqual([...GENERATED_DOCUMENT_TYPES].sort());
    const grouped = DOCUMENT_GROUPS.flatMap((g) => g.types);
    expect(grouped.sort()).toEqual([...GENERATED_DOCUMENT_TYPES].sort());
    expect(GENERATED_DOCUMENTS.find((d) => d.type === 'heavy_machinery_notice')?.title).toBe('移動式クレーン／車両系建設機械等使用届');
  });

  it('lists the boards in the signs section only, by group with one heading each', () => {
    const docs = sectionDocuments('documents');
    expect(docs.map((d) => d.type)).toEqual([
      'worker_roster',
      'subcontract_notice',
      'construction_ledger',
      'subcontractor_org',
      'system_diagram',
      'safety_health_plan',
      'new_entrant_record',
      'foreign_worker_entry',
      'elderly_report',
      'minor_report',
      'machinery_notice',
      'heavy_machinery_notice',
      'vehicle_notice',
      'chemical_notice',
      'fire_permit',
    ]);
    expect(docs.filter((d) => d.groupHeading !== null).map((d) => [d.type, d.groupHeading])).toEqual([
      ['worker_roster', '名簿と施工体制'],
      ['safety_health_plan', '計画・教育と入場'],
      ['machinery_notice', '持ち込みの届出'],
    ]);
    const signs = sectionDocuments('signs');
    expect(signs.map((d) => d.type)).toEqual(BOARD_TYPES);
    expect(signs[0].groupHeading).toBe('法令の掲示物');
  });
});

describe('hasCustomFormOptions', () => {
  const base = defaultFormOptions();
  it.each([
    ['the defaults', base, 'original', false, false],
    ['another standard', base, 'zenken', false, true],
    ['photos on', base, 'original', true, true],
    ['foreign line off', { ...base, subNoticeIncludeForeign: false }, 'original', false, true],
    ['a translation', { ...base, translationLang: 'vi' as const }, 'original', false, true],
    ['A3 paper', { ...base, diagramPaper: 'A3' as const }, 'original', false, true],
    ['no split', { ...base, diagramSplit: false }, 'original', false, true],
    [
      'an edited plan row',
      { ...base, safetyPlanItems: base.safetyPlanItems.map((r, i) => (i === 0 ? { ...r, schedule: '毎週' } : r)) },
      'original',
      false,
      true,
    ],
    ['one education item fewer', { ...base, entrantEducationItems: base.entrantEducationItems.slice(1) }, 'original', false, true],
    ['an equal copy of the defaults', defaultFormOptions(), 'original', false, false],
  ])('%s', (_name, options, standard, photos, expected) => {
    expect(hasCustomFormOptions(options, standard, photos)).toBe(expected);
  });
});

describe('documentEntry', () => {
  it('shows unmet requirements with their labels and messages, and is not ready', () => {
    const view = documentEntry('worker_roster', ctx({ readiness: { ...READY, workers: 0 } }));
    expect(view.state).toBe('unmet');
    expect(view.needs).toBe('出力前に必要: 作業員の現場への登録');
    expect(view.needMessages).toHaveLength(1);
    expect(view.ready).toBe(false);
    const two = documentEntry('new_entrant_record', ctx({ readiness: { ...READY, workers: 0, hasOwnCompany: false } }));
    expect(two.needs).toBe('出力前に必要: 作業員の現場への登録・自社の設定');
    expect(two.needMessages).toHaveLength(2);
    expect(documentEntry('subcontract_notice', ctx({ readiness: { ...READY, companies: 1 } })).state).toBe('unmet');
  });

  it('claims no state and offers nothing when the counts could not be read', () => {
    const view = documentEntry('worker_roster', ctx({ readiness: null, inHistory: new Set(['worker_roster']) }));
    expect(view.state).toBeNull();
    expect(view.ready).toBe(false);
  });

  it.each([
    ['saved this visit', ctx({ savedThisVisit: new Set(['fire_permit']) }), 'created'],
    ['in the history', ctx({ inHistory: new Set(['fire_permit']) }), 'created'],
    ['another type in the history', ctx({ inHistory: new Set(['worker_roster']) }), 'not-created'],
    ['an unreadable history', ctx({ inHistory: null }), null],
    ['an unreadable history, saved this visit', ctx({ inHistory: null, savedThisVisit: new Set(['fire_permit']) }), 'created'],
  ])('created state: %s', (_n, c, expected) => {
    expect(documentEntry('fire_permit', c).state).toBe(expected);
  });

  it('marks the diagram and the ledger with their own statutory gaps only, above a saved state', () => {
    const legal = { status: 'ready' as const, result: gaps([gap('台帳', '住所'), gap('体系図', '代表者の氏名'), gap('体系図・台帳', '請け負った工事の内容')]) };
    const saved = new Set(['system_diagram', 'construction_ledger', 'worker_roster']);
    const diagram = documentEntry('system_diagram', ctx({ legal, savedThisVisit: saved }));
    expect(diagram.state).toBe('gaps');
    expect(diagram.lines).toEqual(['記載漏れ: 東都建設／代表者の氏名（入力: 体制）', '記載漏れ: 東都建設／請け負った工事の内容（入力: 体制）']);
    const ledger = documentEntry('construction_ledger', ctx({ legal, savedThisVisit: saved }));
    expect(ledger.lines.map((l) => l.split('／')[1])).toEqual(['住所（入力: 体制）', '請け負った工事の内容（入力: 体制）']);
    expect(documentEntry('worker_roster', ctx({ legal, savedThisVisit: saved })).state).toBe('created');
    // Only ledger gaps: the diagram is clean.
    expect(documentEntry('system_diagram', ctx({ legal: { status: 'ready', result: gaps([gap('台帳', '住所')]) } })).state).toBe('not-created');
  });

  it('puts the CCUS line on the roster only, and a failed check on the documents it concerns', () => {
    const ccus = { status: 'ready' as const, result: ccusReport(2, 1) };
    expect(documentEntry('worker_roster', ctx({ ccus })).lines).toEqual([
      'CCUS: 未登録・形式の確認が3件あります（作業員名簿、再下請負通知書、施工体制台帳、施工体系図に共通）。出力の設定で詳細を確認してください（出力はできます）。',
    ]);
    expect(documentEntry('subcontract_notice', ctx({ ccus })).lines).toEqual([]);
    const failed = { status: 'failed' as const, error: 'database is locked' };
    for (const type of ['worker_roster', 'subcontract_notice', 'construction_ledger', 'system_diagram']) {
      expect(documentEntry(type, ctx({ ccus: failed })).lines).toContain('CCUSを確認できませんでした: database is locked');
    }
    expect(documentEntry('fire_permit', ctx({ ccus: failed })).lines).toEqual([]);
    const legalFailed = { status: 'failed' as const, error: 'no such column' };
    expect(documentEntry('system_diagram', ctx({ legal: legalFailed })).lines).toEqual(['記載事項を確認できませんでした: no such column']);
    expect(documentEntry('worker_roster', ctx({ legal: legalFailed })).lines).toEqual([]);
  });

  it('shows the readiness warnings of the document family', () => {
    const r = { ...READY, retiredWorkers: 2, outsideRecords: 1 };
    expect(documentEntry('worker_roster', ctx({ readiness: r })).lines[0]).toMatch(/^退職日が入った作業員 2名/);
    expect(documentEntry('vehicle_notice', ctx({ readiness: r })).lines[0]).toMatch(/持込機械・車両などが 1件/);
    expect(documentEntry('system_diagram', ctx({ readiness: r })).lines).toEqual([]);
  });
});

describe('result statuses', () => {
  it('shows every stored value outside the four choices as not yet submitted', () => {
    expect(DOCUMENT_RESULT_STATUSES.map((s) => s.label)).toEqual(['未提出', '提出済み', '受理', '差戻し']);
    for (const [stored, shown] of [
      ['final', 'final'],
      ['submitted', 'submitted'],
      ['accepted', 'accepted'],
      ['rejected', 'rejected'],
      ['draft', 'final'],
      ['', 'final'],
      [null, 'final'],
      ['<b>x</b>', 'final'],
      ['Accepted', 'final'],
    ] as const) {
      expect(resultStatusOf(stored)).toBe(shown);
    }
    expect(DOCUMENT_STATUS_LABELS.draft).toBe('未提出');
    expect(submissionStatusLabel('rejected')).toBe('差戻し');
  });
});

describe('texts', () => {
  it('names a saved file after the project, the title and the day', () => {
    expect(documentFileName('駅前ビル', '作業員名簿', '2026-05-01')).toBe('駅前ビル_作業員名簿_2026-05-01.pdf');
  });

  it('reads a notice company as role｜name, the name alone without a role', () => {
    expect(noticeOptionLabel('一次', '東都建設')).toBe('一次｜東都建設');
    expect(noticeOptionLabel(' ', '東都建設')).toBe('東都建設');
    expect(noticeOptionLabel('二次', '')).toBe('二次｜（会社名なし）');
  });

  it('shortens long paths and keeps the file name', () => {
    const long = `/home/clerk/Documents/${'現場'.repeat(30)}/駅前ビル_作業員名簿_2026-05-01.pdf`;
    const short = shortPath(long);
    expect(short.length).toBeLessThanOrEqual(48);
    expect(short.endsWith('/駅前ビル_作業員名簿_2026-05-01.pdf')).toBe(true);
    expect(shortPath('/a/b.pdf')).toBe('/a/b.pdf');
    expect(shortPath('')).toBe('');
    expect(shortPath('x'.repeat(100)).length).toBe(48);
  });

  it('summarises the CCUS check', () => {
    expect(ccusSummary(ccusReport(0, 0))).toBe('現場ID・事業者ID・技能者IDが揃っています');
    expect(ccusSummary(ccusReport(3, 0))).toBe('未登録 3 件');
    expect(ccusSummary(ccusReport(1, 2))).toBe('未登録 1 件 / 桁数の確認 2 件');
  });
});
