import { describe, expect, it } from 'vitest';
import type { AnalysedSheet } from '../exchange/external_types';
import type { CopyFieldSet } from './copy_fields';
import { copyFindings, tradeSet, type CopyFindingsInput, type ReceivedCopy } from './copy_findings';
import type { CopyKind } from './copy_kind_tables';
import { rosterWorkersOfRound } from '../rules/name_keys';

const ev = [{ page: 1, line: 3, term: '許可番号', source: 'ocr' as const }];
function set(kind: CopyKind, values: Record<string, string | { value: string; ambiguous?: boolean; corrected?: boolean }>, reviewed = true): CopyFieldSet {
  const fields: CopyFieldSet['fields'] = {};
  for (const [k, v] of Object.entries(values))
    fields[k as keyof CopyFieldSet['fields']] = typeof v === 'string' ? { value: v, evidence: ev } : { evidence: ev, ...v };
  return { kind, fields, reviewed };
}
const permit = (over: Record<string, string | { value: string; ambiguous?: boolean; corrected?: boolean }> = {}) =>
  set('construction_license', {
    licenseNumber: '(般-5)第123号',
    licenseAuthority: '東京都知事',
    trades: '土木工事業',
    startDate: '2023-04-01',
    endDate: '2028-03-31',
    ...over,
  });
const skill = (name: string, qualification = '玉掛け技能講習') => set('skill_training', { qualification, name, issuedDate: '2020-01-01', endDate: '期限なし' });

const ledger = (values: Record<string, string>): AnalysedSheet =>
  ({ form: 'ledger', status: 'received', records: [{ values }], context: {} }) as unknown as AnalysedSheet;

const rosterSheet = (people: [string, string][]) => ({
  form: 'roster',
  records: people.map(([name, q]) => ({ values: { name, qualification_name: q } })),
});

function run(copy: Partial<ReceivedCopy>, over: Partial<CopyFindingsInput> = {}) {
  const roster = rosterWorkersOfRound([
    {
      companyId: 7,
      roundNumber: 1,
      sheets: [
        rosterSheet([
          ['山田 太郎', '玉掛け技能講習'],
          ['佐藤 一郎', ''],
          ['鈴木 花子', '玉掛け'],
        ]),
      ],
    },
    { companyId: 8, roundNumber: 1, sheets: [rosterSheet([['田中 次郎', '玉掛け']])] },
  ]);
  return copyFindings({
    companyName: '山田建設',
    companyId: 7,
    companyNames: { '8': '田中工業' },
    workStart: '2024-04-01',
    workEnd: '2025-03-31',
    today: '2024-06-01',
    copies: [{ fileId: 1, fileName: 'scan.pdf', key: 'license_copy', fields: permit(), roundNumber: 1, ...copy }],
    sheets: [{ roundNumber: 1, sheets: [ledger({ license_trades: '土木工事業', work_content: '土木工事', chief_engineer: '山田 太郎' })] }],
    roster: () => roster,
    ...over,
  });
}
const items = (r: ReturnType<typeof copyFindings>) => r.issues.map((i) => [i.item, i.kind]);

describe('copyFindings', () => {
  it.each([
    ['no field set', { fields: null }, [['写しの種類と読み取る項目を原本で確認してください', 'review']]],
    ['not reviewed', { fields: { ...permit(), reviewed: false } }, [['値は未確認です。読み取った値を、書類と見比べて確かめてください', 'review']]],
    ['all well', {}, []],
    ['empty', { fields: permit({ licenseAuthority: '' }) }, [['許可行政庁を読み取れません。原本で確認してください', 'review']]],
    [
      'ambiguous',
      { fields: permit({ licenseNumber: { value: 'x', ambiguous: true } }) },
      [['許可番号に複数の読取候補があります。原本で確認してください', 'review']],
    ],
    ['unreadable date', { fields: permit({ endDate: '期限なし' }) }, [['満了日・有効期限の日付形式を確認してください', 'review']]],
    ['start after end', { fields: permit({ startDate: '2029-01-01' }) }, [['始期と満了日の順序を原本で確認してください', 'review']]],
    ['does not cover the start', { fields: permit({ startDate: '2024-05-01' }) }, [['有効期間・保険期間が工期の開始日を覆っていません', 'missing']]],
    ['does not cover the end', { fields: permit({ endDate: '2025-01-31' }) }, [['有効期限・保険期間が工期の終了日を覆っていません', 'missing']]],
    ['trades unreadable', { fields: permit({ trades: '一式' }) }, [['許可業種の表記を確認してください', 'review']]],
    [
      'trades in conflict',
      { fields: permit({ trades: '建築工事業' }) },
      [
        ['許可業種が台帳・通知書または会社の記載と一致しません', 'conflict'],
        ['許可業種がこの会社の担当工事と一致しません', 'conflict'],
      ],
    ],
    ['custom copies without fields are not examined', { fields: null, key: 'custom' }, []],
  ] as const)('%s', (_, copy, want) => {
    expect(items(run(copy))).toEqual(want);
  });

  it('reports missing work period and free-text work', () => {
    expect(items(run({}, { workStart: '' }))).toEqual([['工期が未入力または不正なため、有効期間を照合できません', 'review']]);
    const free = run({}, { sheets: [{ roundNumber: 1, sheets: [ledger({ work_content: '現場の手元作業一式' })] }] });
    expect(items(free)).toEqual([['担当工事が自由文のため許可業種との対応を確認してください', 'review']]);
    expect(items(run({}, { sheets: [] }))).toEqual([['比較する許可業種・担当工事の記載を確認してください', 'review']]);
  });

  it('writes the evidence and the expiry notice', () => {
    const r = run(
      { fields: permit({ licenseAuthority: { value: '', corrected: true }, endDate: '2024-03-31' }) },
      { workEnd: '2024-03-01', workStart: '2024-01-01' },
    );
    expect(r.issues[0].evidence).toBe('scan.pdf ／ 1頁 3行「許可番号」付近 ／ 利用者が修正した値');
    expect(r.notices).toEqual(['山田建設 ／ scan.pdf：有効期限が切れています。更新後の写しを確認してください']);
  });

  it.each([
    ['山田 太郎', '玉掛け技能講習', []],
    ['山田', '玉掛け', [['同姓同名または姓だけの記載のため本人を確定できません', 'review']]],
    ['高橋 三郎', '玉掛け', [['資格証の氏名が同じ提出回の全社の作業員名簿と一致しません', 'conflict']]],
    ['佐藤 一郎', '玉掛け', [['名簿に資格の記載がなく照合できません', 'review']]],
    ['山田 太郎', '技能講習修了証', [['資格の具体的な種類を確認してください', 'review']]],
    ['山田 太郎', 'フォークリフト運転技能講習', [['資格証の資格名が作業員名簿の記載と一致しません', 'conflict']]],
  ] as const)('roster: %s %s', (name, q, want) => {
    expect(items(run({ key: 'worker_qual_copies', fields: skill(name, q) }))).toEqual(want);
  });

  it('notes a match in another company, and a missing roster', () => {
    expect(run({ key: 'worker_qual_copies', fields: skill('田中 次郎', '玉掛け') }).notices).toEqual([
      '山田建設：資格証の氏名は田中工業の作業員名簿と一致しました',
    ]);
    expect(items(run({ key: 'worker_qual_copies', fields: skill('山田 太郎') }, { roster: undefined }))).toEqual([
      ['同じ提出回の作業員名簿がなく氏名・資格を照合できません', 'review'],
    ]);
  });

  it('checks the chief engineer', () => {
    const card = set('supervising_engineer_card', { qualification: '1級土木施工管理', name: '鈴木 花子', issuedDate: '2020-01-01', endDate: '2029-01-01' });
    expect(items(run({ key: 'chief_engineer_proof', fields: card }))).toEqual([
      ['証明書の氏名が台帳・通知書の主任技術者と一致しません', 'conflict'],
      ['資格証の資格名が作業員名簿の記載と一致しません', 'conflict'],
    ]);
  });

  it('survives no sheets, no roster and no copies', () => {
    expect(copyFindings({ companyName: 'x', companyId: 1, workStart: '', workEnd: '', today: '2024-01-01', copies: [] })).toEqual({ issues: [], notices: [] });
  });

  it.each([
    ['土木一式工事', ['土木工事']],
    ['土木エ事業、とび・土工工事業', ['とび・土工工事', '土木工事']],
    ['一式', []],
    // Middle dots as CJK fonts and the recogniser write them.
    ['とび\u2027土工工事業', ['とび・土工工事']],
    ['とび\u00B7土工工事業', ['とび・土工工事']],
    ['とび\uFF65土工工事業', ['とび・土工工事']],
    ['屋根工事業、とび\u30FB土工工事業', ['とび・土工工事', '屋根工事']],
  ])('tradeSet %s', (text, want) => expect(tradeSet(text)).toEqual(want));
});
