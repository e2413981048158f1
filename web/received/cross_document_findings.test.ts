import { describe, expect, it, test } from 'vitest';
import type { AnalysedRecord, AnalysedSheet } from '../exchange/external_types';
import type { FormField } from '../exchange/form_types';
import type { RosterSource } from '../rules/name_keys';
import { crossDocumentFindings, type CrossDocumentInput, type ReturnedSheet } from './cross_document_findings';

type Values = Record<string, string>;

let column = 0;
function cell(key: string, value: string, extra: Partial<FormField> = {}): FormField {
  column += 1;
  return { sheet: 'S', address: `B${column}`, key, label: key, required: false, value, verified: true, ...extra };
}

function record(kind: string, values: Values, cellExtra: Record<string, Partial<FormField>> = {}): AnalysedRecord {
  return { kind, values, cells: Object.entries(values).map(([k, v]) => cell(k, v, cellExtra[k])) };
}

function sheet(form: string, title: string, records: AnalysedRecord[], extra: Partial<AnalysedSheet> = {}): AnalysedSheet {
  return {
    choiceShape: '',
    form,
    title,
    sheet: title,
    score: 1,
    records,
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status: 'received',
    readDiagnostics: {},
    ...extra,
  };
}

const ref = (s: AnalysedSheet, fileId: string | number = 1, roundNumber = 1): ReturnedSheet => ({ fileId, sheet: s, roundNumber });

const roster = (people: Values[], extra: Partial<AnalysedSheet> = {}) =>
  sheet(
    'roster',
    '作業員名簿',
    people.map((p) => record('worker', p)),
    extra,
  );

function input(sheets: ReturnedSheet[], extra: Partial<CrossDocumentInput> = {}): CrossDocumentInput {
  return {
    sheets,
    snapshot: { company: { company_name: '見本工業', health_insurance_status: '加入', pension_status: '加入', emp_insurance_status: '加入' }, workers: [] },
    companyId: 7,
    today: '2026-05-01',
    workStart: '2026-04-01',
    workEnd: '2026-09-30',
    ...extra,
  };
}

const TARO = { name: '見本 太郎', birth_date: '1980-01-01', qualification_name: '玉掛け技能講習' };
const brief = (r: ReturnType<typeof crossDocumentFindings>) => r.issues.map((i) => `${i.kind}|${i.target}|${i.item}`);

describe('crossDocumentFindings', () => {
  it('two forms stating different chief engineers give a pair of conflicts pointing at each other', () => {
    const ledger = ref(sheet('ledger', '施工体制台帳', [record('company', { company_name: '見本工業', chief_engineer: '見本 次郎' })]), 'f1');
    const notice = ref(sheet('subcontract', '再下請負通知書', [record('company', { company_name: '見本工業', chief_engineer: '見本 三郎' })]), 'f2');
    const result = crossDocumentFindings(input([ledger, notice]));
    expect(result.issues.map((i) => [i.kind, i.item, i.sheetRef?.fileId, i.source?.value])).toEqual([
      ['conflict', '主任技術者が施工体制台帳と一致しません', 'f2', '見本 三郎'],
      ['conflict', '主任技術者が再下請負通知書と一致しません', 'f1', '見本 次郎'],
    ]);
    expect(result.issues[0]).toMatchObject({ doc: 'resub_notice', docTitle: '再下請負通知書', form: 'subcontract', companyId: 7 });
  });

  test.each([
    ['names equal by the company-name key', '株式会社 見本工業', '見本工業（株）', 0],
    ['different companies', '見本工業', '手本工業', 2],
    ['a blank value contributes nothing', '見本工業', '', 0],
  ])('%s', (_name, a, b, count) => {
    const one = ref(sheet('ledger', '台帳', [record('company', { company_name: a })]), 'f1');
    const two = ref(sheet('organization', '編成表', [record('company', { company_name: b })]), 'f2');
    expect(crossDocumentFindings(input([one, two])).issues).toHaveLength(count);
  });

  it('appointment forms contribute their person under the form', () => {
    const one = ref(sheet('safety_officer', '安全衛生責任者選任届', [record('person', { name: '見本 太郎' })]), 'f1');
    const two = ref(sheet('ledger', '台帳', [record('company', { company_name: '見本工業', safety_officer: '見本 四郎' })]), 'f2');
    const result = crossDocumentFindings(input([one, two, ref(roster([TARO]))]));
    expect(brief(result).filter((i) => i.includes('一致しません'))).toEqual([
      'conflict|見本工業|安全衛生責任者が安全衛生責任者選任届と一致しません',
      'conflict|見本工業|安全衛生責任者が台帳と一致しません',
    ]);
  });

  test.each<[string, AnalysedSheet, Values[], string[], string[]]>([
    [
      'a qualification holder not on the roster',
      sheet('qualification', '資格台帳', [record('person', { name: '手本 花子', birth_date: '1990-02-02' })]),
      [TARO],
      ['conflict|手本 花子|選任・報告された人が作業員名簿にいません'],
      [],
    ],
    [
      'a qualification the roster does not list',
      sheet('qualification', '資格台帳', [record('person', { name: '見本 太郎', birth_date: '1980/1/1', qualification_name: 'フォークリフト運転技能講習' })]),
      [TARO],
      ['conflict|見本 太郎|資格台帳の資格が作業員名簿の記載と一致しません'],
      [],
    ],
    [
      'matched by name alone, two of one name',
      sheet('foreign', '外国人入場届', [record('person', { name: '見本 太郎' })]),
      [TARO, { ...TARO, birth_date: '1990-03-03' }],
      ['conflict|見本 太郎|同姓同名のため本人を確定できません'],
      ['見本工業：氏名だけで照合しているため同姓同名の恐れがあります'],
    ],
    [
      'a work chief without any qualification',
      sheet('work_chief', '作業主任者選任届', [record('person', { name: '見本 太郎', birth_date: '1980-01-01' })]),
      [{ ...TARO, qualification_name: '' }],
      ['conflict|見本 太郎|作業主任者の資格の記載がありません'],
      [],
    ],
    [
      'an age record without a policy',
      sheet('age', '年齢報告', [record('person', { name: '見本 太郎', birth_date: '1980-01-01' })]),
      [TARO],
      ['review|見本 太郎|年齢報告の対象年齢・基準日が未確認です'],
      [],
    ],
  ])('people: %s', (_name, s, people, issues, notices) => {
    const result = crossDocumentFindings(input([ref(s), ref(roster(people))]));
    expect(brief(result)).toEqual(issues);
    expect(result.notices).toEqual(notices);
  });

  test('an age record of someone outside the reported ages, on the policy date', () => {
    const s = sheet('age', '年齢報告', [record('person', { name: '見本 太郎', birth_date: '1980-01-01' })]);
    const result = crossDocumentFindings(input([ref(s), ref(roster([TARO]))], { agePolicy: { on: '2026-04-01', under: 18, atLeast: 65 } }));
    expect(brief(result)).toEqual(['conflict|見本 太郎|確認した基準日の年齢では報告対象に該当しません']);
  });

  describe('reportable ages', () => {
    const OLD = { name: '古参 一郎', birth_date: '1950-01-01', qualification_name: '' };
    const policy = { on: '2026-04-01', under: 18, atLeast: 65 };
    it('age report missing: a conflict on the roster birth-date cell', () => {
      const result = crossDocumentFindings(input([ref(roster([TARO, OLD]))], { agePolicy: policy, ageRequested: true }));
      expect(brief(result)).toEqual(['conflict|古参 一郎|年少者・高年齢者の就労報告がありません']);
      expect(result.issues[0].source?.key).toBe('birth_date');
    });
    it('age report returned blank: a notice instead', () => {
      const blank = ref(sheet('age', '年齢報告', [], { status: 'blank' }));
      const result = crossDocumentFindings(input([ref(roster([TARO, OLD])), blank], { agePolicy: policy, ageRequested: true }));
      expect(brief(result)).toEqual([]);
      expect(result.notices).toEqual(['見本工業：年齢報告が空返送ですが、名簿には報告対象の年齢の人がいます']);
    });
    it('reported: nothing', () => {
      const age = ref(sheet('age', '年齢報告', [record('person', { name: '古参 一郎', birth_date: '1950-01-01' })]));
      const result = crossDocumentFindings(input([ref(roster([TARO, OLD])), age], { agePolicy: policy, ageRequested: true }));
      expect(brief(result)).toEqual([]);
    });
  });

  describe('drivers and operators', () => {
    const rosterOf = (companyId: number, people: Values[], roundNumber = 1): RosterSource => ({ companyId, roundNumber, sheets: [roster(people)] });
    const machine = (operator: string, qual = '') =>
      ref(sheet('machine', '持込機械使用届', [record('machine', { machine_name: 'バックホウ', operator, qualification_name: qual })]));
    test.each<[string, string, string, RosterSource[], string[], string[]]>([
      ['no roster returned: told once', '見本 太郎・見本 次郎', '', [], ['review|見本工業|作業員名簿が未提出のため運転者を照合できません'], []],
      [
        'a driver of another company',
        '他社 五郎',
        '',
        [rosterOf(7, [TARO]), rosterOf(9, [{ name: '他社 五郎', birth_date: '1985-01-01' }])],
        [],
        ['見本工業：他社 五郎（手本建設・別会社）の作業員'],
      ],
      ['surname only, unique in the company', '見本', '', [rosterOf(7, [TARO])], [], ['見本工業：見本は姓だけの記載です。名簿の見本 太郎と一意に照合しました']],
      [
        'surname only, two candidates',
        '見本',
        '',
        [rosterOf(7, [TARO, { name: '見本 次郎', birth_date: '1982-01-01' }])],
        ['review|見本工業／見本|姓だけのため本人を確定できません（候補：見本 太郎・見本 次郎）'],
        [],
      ],
      ['surname only, nobody', '山田', '', [rosterOf(7, [TARO])], ['review|見本工業／山田|名簿に無い（姓だけの記載）'], []],
      [
        'two of one name',
        '見本 太郎',
        '',
        [rosterOf(7, [TARO, { ...TARO, birth_date: '1999-09-09' }])],
        ['review|見本工業／見本 太郎|運転者が同姓同名のため本人を確定できません'],
        [],
      ],
      ['not on the roster', '山田 花子', '', [rosterOf(7, [TARO])], ['missing|見本工業／山田 花子|運転者が作業員名簿にいません'], []],
      [
        'a qualification the roster lacks',
        '見本 太郎',
        '車両系建設機械運転技能講習',
        [rosterOf(7, [TARO])],
        ['conflict|見本工業／見本 太郎|運転に必要と記載された資格が名簿にありません'],
        [],
      ],
      [
        'a roster of another round does not count',
        '見本 太郎',
        '',
        [rosterOf(7, [TARO], 2)],
        ['review|見本工業|作業員名簿が未提出のため運転者を照合できません'],
        [],
      ],
    ])('%s', (_name, operator, qual, rosters, issues, notices) => {
      const result = crossDocumentFindings(input([machine(operator, qual)], { driverRosters: rosters, companyNames: { 9: '手本建設' } }));
      expect(brief(result)).toEqual(issues);
      expect(result.notices).toEqual(notices);
    });

    it('a vehicle whose driver matches but without a licence type; insurance not covering the work', () => {
      const v = ref(
        sheet('vehicle', '車両使用届', [
          record('vehicle', { vehicle_name: 'ライトバン', driver_name: '見本 太郎', vol_insurance_expiry: '2026-08-31', license_type: '' }),
        ]),
      );
      const result = crossDocumentFindings(input([v], { driverRosters: [rosterOf(7, [TARO])] }));
      expect(brief(result)).toEqual([
        'review|見本工業／見本 太郎|運転免許の種類を確認してください',
        'review|ライトバン|保険の有効期限が工期の終了日を覆っていません',
      ]);
    });
  });

  it('a worker with insurance while the company reads 未加入', () => {
    const s = roster([
      { name: '見本 太郎', health_insurance_type: '協会けんぽ', pension_type: '適用除外', employment_insurance: '0' },
      { name: '見本 次郎', health_insurance_type: '未加入', pension_type: '厚生年金', employment_insurance: '' },
    ]);
    const company = { company_name: '見本工業', health_insurance_status: '未加入', pension_status: '加入', emp_insurance_status: '未加入' };
    const result = crossDocumentFindings(input([ref(s)], { snapshot: { company } }));
    expect(result.issues.map((i) => `${i.target}|${i.source?.key}|${i.item}`)).toEqual([
      '見本 太郎|health_insurance_type|会社の社会保険加入状況と名簿の保険欄を確認してください',
    ]);
  });

  it('sheet warnings, unresolved sheets, empty required and uncertain cells', () => {
    const s = sheet(
      'machine',
      '持込機械使用届',
      [
        record(
          'machine',
          { machine_name: 'クレーン', inspection_date: '', use_period: '' },
          { inspection_date: { required: true, section: '明細・区画1', basis: '元請の様式' }, use_period: { required: true, verified: false } },
        ),
      ],
      {
        warnings: ['見出しが2行あります'],
        contextCells: [
          cell('project_name', '', { required: true, section: '共通欄', basis: '様式の必須欄' }),
          cell('prime_name', '', { required: true, owner: 'child', section: '共通欄' }),
          cell('document_date', '', { required: true, uncertain: true }),
        ],
      },
    );
    const unresolved = sheet('fire', '火気使用届', [], { status: 'unresolved' });
    const blank = sheet('chemical', '有機溶剤', [record('chemical', { substance_name: '' }, { substance_name: { required: true } })], { status: 'blank' });
    const result = crossDocumentFindings(input([ref(s), ref(unresolved), ref(blank)]));
    expect(brief(result)).toEqual([
      'review|見本工業|見出しが2行あります',
      'missing|見本工業|共通欄／project_nameが未入力です（様式の必須欄）',
      'review|見本工業|共通欄／prime_name：対象の再下請先と記入要否を確認してください',
      'missing|クレーン|明細・区画1／inspection_dateが未入力です（元請の様式）',
      'review|クレーン|use_periodの必須条件と位置を確認してください',
      'review|見本工業|読取位置が未確定です。様式の記入内容を確認してください',
    ]);
  });

  it('the findings of the received copies come last', () => {
    const copies = [{ fileId: 'c1', fileName: '許可証.pdf', key: 'license_copy', fields: null, roundNumber: 1 }];
    const result = crossDocumentFindings(input([ref(sheet('fire', '火気使用届', [], { status: 'unresolved' }))], { copies }));
    expect(brief(result)).toEqual([
      'review|見本工業|読取位置が未確定です。様式の記入内容を確認してください',
      'review|見本工業|写しの種類と読み取る項目を原本で確認してください',
    ]);
    expect(result.issues[1].evidence).toBe('許可証.pdf');
  });

  it('no sheets, broken parts: answers without throwing', () => {
    const result = crossDocumentFindings({
      sheets: [null, { fileId: 1, sheet: null }] as never,
      snapshot: null as never,
      companyId: 1,
      today: 'x',
      workStart: '',
      workEnd: '',
    });
    expect(result).toEqual({ issues: [], notices: [] });
  });
});
