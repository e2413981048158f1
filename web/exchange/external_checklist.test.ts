import { describe, expect, it } from 'vitest';
import type { AnalysedSheet, ExternalChecklistRow } from './external_types';
import {
  applyExternalChecklist,
  checklistChoiceFor,
  checklistRowsFromSheets,
  CHECKLIST_UNREADABLE,
  isItemCovered,
  isKnownFormFor,
  parseExternalChecklist,
  readChecklistMark,
  type ChecklistRequest,
} from './external_checklist';

function row(over: Partial<ExternalChecklistRow>): ExternalChecklistRow {
  return { title: '', key: '', first: null, all: null, viewpoint: '', note: '', source: '', companyChoices: {}, ...over };
}

function doc(key: string, requested: boolean, locked = false) {
  return { key, title: `${key}の書類`, requested, locked, condition: '元の条件' };
}

describe('checklist marks', () => {
  it.each([
    ['○', true],
    ['〇', true],
    ['必要', true],
    [' あり ', true],
    ['ー', false],
    ['-', false],
    ['不要', false],
    ['×', false],
    ['◎', null],
    ['●', null],
    ['レ', null],
    ['', null],
    [null, null],
  ])('%j → %j', (text, value) => {
    expect(readChecklistMark(text)).toBe(value);
  });
});

describe('applyExternalChecklist', () => {
  // Doc keys: worker_roster is locked (the law requires it), machinery an ordinary request.
  const base: ChecklistRequest = {
    docs: [doc('worker_roster', true, true), doc('machinery', true), doc('vehicles', false)],
    custom_docs: [{ id: 'c1', title: '独自の誓約書', what: '', target: 'company', template_name: '' }],
  };

  it.each([
    {
      name: 'a locked document marked ー stays requested',
      rows: [row({ title: '作業員名簿', key: 'worker_roster', first: false })],
      key: 'worker_roster',
      requested: true,
    },
    {
      name: 'unknown marks change nothing',
      rows: [row({ title: '持込機械使用届', key: 'machinery', first: null }), row({ title: '機械', key: 'machinery', first: null })],
      key: 'machinery',
      requested: true,
    },
    {
      name: 'a false among nulls changes nothing',
      rows: [row({ title: '持込機械使用届', key: 'machinery', first: false }), row({ title: '機械', key: 'machinery', first: null })],
      key: 'machinery',
      requested: true,
    },
    {
      name: 'all rows false switch the document off',
      rows: [row({ title: '持込機械使用届', key: 'machinery', first: false }), row({ title: '機械', key: 'machinery', first: false })],
      key: 'machinery',
      requested: false,
    },
    {
      name: 'a true switches a document on',
      rows: [row({ title: '車両使用届', key: 'vehicles', first: true, note: '乗入れ車両' })],
      key: 'vehicles',
      requested: true,
    },
  ])('$name', ({ rows, key, requested }) => {
    const out = applyExternalChecklist({ ...base, foreign_checklist: rows }, 1, 7);
    expect(out.docs.find((d) => d.key === key)?.requested).toBe(requested);
  });

  it('takes titles and notes of the applying rows, keeps others', () => {
    const rows = [
      row({ title: '車両使用届', key: 'vehicles', first: true, note: '乗入れ車両' }),
      row({ title: '通勤車両届', key: 'vehicles', first: true, note: '通勤車両' }),
      row({ title: '作業員名簿', key: 'worker_roster', first: false }),
    ];
    const out = applyExternalChecklist({ ...base, foreign_checklist: rows }, 1, 7);
    expect(out.docs.find((d) => d.key === 'vehicles')).toMatchObject({ title: '車両使用届・通勤車両届', condition: '乗入れ車両／通勤車両' });
    expect(out.docs.find((d) => d.key === 'worker_roster')).toMatchObject({ title: 'worker_rosterの書類', condition: '元の条件' });
    expect(out.docs.find((d) => d.key === 'machinery')).toEqual(base.docs[1]);
  });

  it('adds checklist-only custom documents only on a true, and drops own ones only when all rows say false', () => {
    const rows = [
      row({ title: '独自の誓約書', customId: 'c1', all: null }),
      row({ title: '安全協議会の出欠', customId: 'c2', all: true, viewpoint: '毎月' }),
      row({ title: '駐車場の申請', customId: 'c3', all: null }),
    ];
    const out = applyExternalChecklist({ ...base, foreign_checklist: rows }, 2, 7);
    expect(out.custom_docs?.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(out.custom_docs?.[1]).toMatchObject({ title: '安全協議会の出欠', what: '毎月', target: 'company' });
    const off = applyExternalChecklist({ ...base, foreign_checklist: [row({ title: '独自の誓約書', customId: 'c1', all: false })] }, 2, 7);
    expect(off.custom_docs).toEqual([]);
  });

  it('leaves the request alone without rows', () => {
    expect(applyExternalChecklist(base, 1, 7)).toBe(base);
  });

  it('a company choice comes before the tier marks', () => {
    const r = row({ first: true, all: false, companyChoices: { '7': false, '8': null } });
    expect([checklistChoiceFor(r, 1, 7), checklistChoiceFor(r, 1, 8), checklistChoiceFor(r, 2, 8), checklistChoiceFor(r, 0, 9)]).toEqual([
      false,
      true,
      false,
      null,
    ]);
  });
});

describe('parseExternalChecklist', () => {
  it('cleans stored rows', () => {
    const rows = parseExternalChecklist(
      JSON.stringify([
        { title: '作業員名簿', key: 'worker_roster', first: true, all: 'x', companyChoices: { '12': true, abc: true, '3': 'yes' } },
        { title: 5 },
        { title: '謎の書類', key: 'not_a_key', customId: 'c9' },
      ]),
    );
    expect(rows).toEqual([
      { title: '作業員名簿', key: 'worker_roster', first: true, all: null, viewpoint: '', note: '', source: '', companyChoices: { '12': true, '3': null } },
      { title: '謎の書類', key: '', first: null, all: null, viewpoint: '', note: '', source: '', companyChoices: {}, customId: 'c9' },
    ]);
    expect(parseExternalChecklist('')).toEqual([]);
  });

  it.each(['{"title":"x"}', 'not json', '42'])('refuses %s', (text) => {
    expect(() => parseExternalChecklist(text)).toThrow(CHECKLIST_UNREADABLE);
  });
});

describe('rows from sheets, known forms and coverage', () => {
  const sheet = {
    sheet: '提出書類',
    form: 'checklist',
    records: [
      { kind: 'checklist', values: { title: '作業員名簿', first: '○', all: 'ー', note: '全員分' }, cells: [{ key: 'title', address: 'A4' }] },
      { kind: 'checklist', values: { title: '', first: '◎' }, cells: [{ key: 'title', address: 'A5' }] },
      { kind: 'checklist', values: { title: '誓約書', first: '', all: '' }, cells: [] },
    ],
  } as unknown as AnalysedSheet;

  it('reads the rows with a mark', () => {
    expect(checklistRowsFromSheets([sheet])).toEqual([
      { title: '作業員名簿', key: 'worker_roster', first: true, all: false, viewpoint: '', note: '全員分', source: '提出書類／A4', companyChoices: {} },
      { title: '書類名未確定（A5）', key: '', first: null, all: null, viewpoint: '', note: '', source: '提出書類／A5', companyChoices: {} },
    ]);
  });

  it('matches known forms by title, else by key', () => {
    expect(isKnownFormFor(row({ title: '作業員名簿（全員）' }), 'roster')).toBe(true);
    expect(isKnownFormFor(row({ title: '作業員名簿（全員）', key: 'machinery' }), 'machine')).toBe(false);
    expect(isKnownFormFor(row({ title: '機械の届', key: 'machinery' }), 'machine')).toBe(true);
  });

  it('counts a returned sheet, settled items or a received copy', () => {
    const r = row({ title: '作業員名簿', key: 'worker_roster' });
    expect(isItemCovered(r, { sheets: [{ form: 'roster', title: '作業員名簿', status: 'received' }] }, [])).toBe(true);
    expect(isItemCovered(r, { sheets: [{ form: 'roster', title: '作業員名簿', status: 'reference' }] }, [])).toBe(false);
    const custom = row({ title: '誓約書', customId: 'c1' });
    expect(isItemCovered(custom, {}, [{ key: 'custom:c1', docKey: 'custom', status: 'waived' }])).toBe(true);
    expect(isItemCovered(custom, {}, [{ key: 'custom:c1', docKey: 'custom', status: 'pending' }])).toBe(false);
    const items = [{ key: 'worker_roster', docKey: 'worker_roster', status: 'pending' }];
    expect(isItemCovered(r, { copies: [{ itemKey: 'worker_roster', title: '作業員名簿', status: 'received' }] }, items)).toBe(true);
    expect(isItemCovered(r, { copies: [{ itemKey: 'worker_roster', title: '別の書類', status: 'received' }] }, items)).toBe(false);
  });
});
