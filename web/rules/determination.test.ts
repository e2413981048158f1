import { describe, expect, test } from 'vitest';
import { computeLawState } from './law_amounts';
import { determineProject, exclusiveRule, type AssignedCompany, type ProjectConditions } from './determination';

const LAW = computeLawState(null, [], '2025-06-01');

function company(id: number, partial: Partial<AssignedCompany> = {}): AssignedCompany {
  return {
    companyId: id,
    companyName: `会社${id}`,
    role: '1次',
    parentCompanyId: 1,
    contractAmount: 0,
    contractDate: '',
    licenseType: '一般',
    licenseNumber: '国土交通大臣 許可（般-6）第1号',
    workContent: '内装工事',
    specificSpecialtyWork: '非該当',
    engineerExclusive: '',
    managerEngineer: '',
    chiefEngineer: '',
    specifiedSkilledCount: 0,
    ...partial,
  };
}

const PRIME = company(1, { companyName: '元請建設', role: '元請', parentCompanyId: null, licenseType: '特定', managerEngineer: '監理 太郎' });
const PRIVATE: ProjectConditions = { publicWorks: false, buildingIchishiki: false, importantFacility: null, contractAmount: 0 };

function run(subs: AssignedCompany[], conditions: Partial<ProjectConditions> = {}, law = LAW, withPrime = true) {
  return determineProject({ ...PRIVATE, ...conditions }, withPrime ? [PRIME, ...subs] : subs, law);
}

const status = (d: ReturnType<typeof run>, key: string) => d.obligations.find((o) => o.key === key)!.status;

describe('ledger duty', () => {
  test('prime only: no duty, no company records', () => {
    const d = run([]);
    expect(d.ledger).toBe('no');
    expect(d.ledgerReason).toBe('下請契約がないため、施工体制台帳の作成義務はありません。');
    expect(d.companies).toEqual([]);
    expect(['notice', 'diagram', 'public_copy', 'keep'].map((k) => status(d, k))).toEqual(['no', 'no', 'no', 'no']);
  });

  test.each([
    [[30_000_000, 20_000_000], 'yes'],
    [[30_000_000, 19_999_999], 'no'],
  ])('direct subcontracts %j → %s', (amounts, ledger) => {
    const d = run(amounts.map((a, i) => company(i + 2, { contractAmount: a })));
    expect(d.ledger).toBe(ledger);
  });

  test('47M: yes under the old amounts (2025-01-31), no under the new', () => {
    expect(run([company(2, { contractAmount: 47_000_000 })], {}, computeLawState(null, [], '2025-01-31')).ledger).toBe('yes');
    expect(run([company(2, { contractAmount: 47_000_000 })], {}, computeLawState(null, [], '2025-02-01')).ledger).toBe('no');
  });

  test('a reached total decides despite a blank; below it the blank leaves it unknown', () => {
    const yes = run([company(2, { contractAmount: 30_000_000 }), company(3, { contractAmount: 25_000_000 }), company(4)]);
    expect(yes.ledger).toBe('yes');
    expect(yes.ledgerReason).toBe(
      '元請が直接結んだ下請契約の総額 55,000,000円 が 5,000万円 以上のため、作成義務があります（建設業法第24条の8第1項・同法施行令第7条の4）。',
    );
    const unknown = run([company(2, { contractAmount: 20_000_000 }), company(3, { contractAmount: 10_000_000 }), company(4)]);
    expect(unknown.ledger).toBe('unknown');
    expect(unknown.unknownAmountCompanies).toEqual(['会社4']);
    expect(unknown.ledgerReason).toContain('30,000,000円（基準 5,000万円）');
    expect(unknown.ledgerReason).toBe('請負金額が未入力の1次下請（会社4）があるため判定できません。入力済みの総額は 30,000,000円（基準 5,000万円）です。');
  });

  test('building flag: null judges by the general amount with a warning; true uses 8,000万円', () => {
    const nullFlag = run([company(2, { contractAmount: 60_000_000 })], { buildingIchishiki: null });
    expect(nullFlag.ledger).toBe('yes');
    expect(nullFlag.warnings).toContain(
      '建築一式工事かどうかが未設定です。建築一式工事なら施工体制台帳の基準は 8,000万円 以上です（いまは 5,000万円 で判定）。',
    );
    expect(run([company(2, { contractAmount: 79_999_999 })], { buildingIchishiki: true }).ledger).toBe('no');
    expect(run([company(2, { contractAmount: 80_000_000 })], { buildingIchishiki: true }).ledger).toBe('yes');
  });

  test('public works: yes for 1 yen, copy to the client', () => {
    const d = run([company(2, { contractAmount: 1 })], { publicWorks: true });
    expect(d.ledger).toBe('yes');
    expect(status(d, 'public_copy')).toBe('yes');
    expect(d.obligations[0].basis).toBe('建設業法第24条の8第1項・入札契約適正化法第15条第1項');
  });

  test('no prime: unknown with the first warning; no direct sub: unknown', () => {
    const d = run([company(2, { contractAmount: 10_000_000 })], {}, LAW, false);
    expect(d.ledger).toBe('unknown');
    expect(d.ledgerReason).toBe('元請が設定されていないため判定できません。');
    expect(status(d, 'manager_engineer')).toBe('unknown');
    expect(status(d, 'special_license')).toBe('unknown');
    expect(d.warnings[0]).toBe('元請（作成建設業者）が登録されていません。役割「元請」の会社を設定してください。');
    const noDirect = run([company(2, { parentCompanyId: 99, contractAmount: 10_000_000 })]);
    expect(noDirect.ledger).toBe('unknown');
    expect(noDirect.ledgerReason).toBe('元請の直下の下請（上位会社＝元請）が設定されていないため、下請契約の総額を計算できません。');
  });

  test.each([
    ['2025-01-31', 1],
    ['令和7年1月31日', 1],
    ['2025-02-01', 0],
    ['未定', 0],
  ])('contract date %s → %i law-change warnings', (date, count) => {
    const d = run([company(2, { contractAmount: 10_000_000, contractDate: date })]);
    const found = d.warnings.filter((w) => w.startsWith('令和7年2月1日より前に結んだ下請契約があります'));
    expect(found.length).toBe(count);
    if (count) {
      expect(found[0]).toBe(
        '令和7年2月1日より前に結んだ下請契約があります（会社2）。いまの判定は 令和7年2月1日から施行の基準額（5,000万円、建築一式工事は 8,000万円）で行っています。この改正（令和6年政令第366号）の経過措置は罰則だけのため、施行日以降は契約日にかかわらずこの額で判断します。施行日より前の期間に作成義務があったかは、改正前の額（4,500万円、建築一式工事は 7,000万円）で判断します。',
      );
    }
  });

  test("step 2's law notices are those of the state passed in", () => {
    const stale = computeLawState(null, [], '2027-03-14', '読めません');
    const d = run([company(2, { contractAmount: 10_000_000 })], {}, stale);
    expect(d.warnings.slice(-2)).toEqual([
      '読めません',
      '基準額を条文と照合してから 184 日たっています（照合日 2026-09-11）。法改正がないか確かめ、更新ファイルが届いていれば読み込んでください。',
    ]);
  });
});

describe('exclusive engineer and company warnings', () => {
  test.each([
    [45_000_000, true, 'yes'],
    [44_999_999, true, 'no'],
    [0, true, 'unknown'],
    [50_000_000, null, 'unknown'],
    [50_000_000, false, 'no'],
    [0, false, 'no'],
  ])('project %i, important %s → %s', (amount, important, expected) => {
    const d = run([], { contractAmount: amount, importantFacility: important });
    expect(status(d, 'exclusive')).toBe(expected);
    expect(exclusiveRule(amount, 45_000_000, important)).toBe(expected);
  });

  test('the prime without "専任" under a yes gets the warning; the detail names the amounts', () => {
    const d = run([], { contractAmount: 45_000_000, importantFacility: true });
    expect(d.obligations.find((o) => o.key === 'exclusive')!.detail).toBe(
      '請負代金 45,000,000円 が 4,500万円 以上で、公共性のある施設・工作物等の工事のため、原則として現場ごとに専任が必要です（請負代金 1億円 未満で所定の要件を満たす場合は兼務の特例があります）。',
    );
    expect(d.warnings).toContain('元請の技術者は原則として専任が必要ですが、専任区分が「専任」になっていません（兼務の特例に当たる場合を除く）。');
  });

  const minorWarning = (threshold: string) =>
    `建設業の許可がない会社が請け負えるのは、1件の請負代金が ${threshold} 未満の工事です（建設業法第3条第1項ただし書・同法施行令第1条の2）。許可の有無と請負金額を確認してください。`;
  test.each([
    ['内装工事', 5_000_000, true],
    ['内装工事', 4_999_999, false],
    ['建築一式工事', 5_000_000, false],
  ])('unlicensed %s %i → minor-work warning %s', (work, amount, warned) => {
    const d = run([company(2, { licenseNumber: '', workContent: work, contractAmount: amount })]);
    expect(d.companies[0].warnings.includes(minorWarning('500万円'))).toBe(warned);
  });

  test('specialty: every warning in order, asked for the agreement and never for re-subcontracting', () => {
    const d = run([
      company(2, { specificSpecialtyWork: '該当', licenseNumber: '', workContent: '塗装工事', contractAmount: 50_000_000 }),
      company(3, { parentCompanyId: 2, role: '2次' }),
    ]);
    const c = d.companies[0];
    expect(d.ledger).toBe('yes');
    expect(c.warnings).toEqual([
      minorWarning('500万円'),
      '特定専門工事の下請は再下請ができません（建設業法第26条の3第9項）。',
      '特定専門工事の合意ができるのは、建設業の許可がある下請に限られます（建設業法第26条の3第1項）。',
      '上位の会社が結んだ下請契約の総額が 4,500万円 以上のため、特定専門工事の対象外です（建設業法第26条の3第2項・同法施行令第31条）。',
      '元請の下請契約の総額が 5,000万円 以上のため、元請との間では特定専門工事にできません（建設業法第26条の3第2項ただし書）。',
      '特定専門工事の対象は鉄筋工事と型枠の組立て工事です（建設業法施行令第31条）。工事内容を確認してください。',
    ]);
    const keys = c.docs.map((x) => x.key);
    expect(keys).toContain('specific_specialty');
    expect(keys.filter((k) => k.startsWith('resub_'))).toEqual([]);
    expect(d.companies[1].docs.map((x) => x.key)).not.toContain('subcontract_contract');
    expect(d.companies[1].docs.map((x) => x.key)).toContain('resub_notice');
  });

  test.each([
    [[company(2, { role: '2次', parentCompanyId: 1 })], 2],
    [[company(2, { role: '２次', parentCompanyId: 1 })], 2],
    [[company(3, { role: '1次' }), company(2, { role: '', parentCompanyId: 3 })], 2],
    [[company(2, { role: '', parentCompanyId: 3 }), company(3, { role: '', parentCompanyId: 2 })], 2],
    [[company(2, { role: '', parentCompanyId: 77 })], 0],
  ])('tiers: case %#', (subs, tier) => {
    const d = run(subs);
    expect(d.companies.find((c) => c.companyId === 2)!.tier).toBe(tier);
  });

  test('non-finite amounts count as 0', () => {
    const d = run([company(2, { contractAmount: Number.NaN }), company(3, { contractAmount: Number.POSITIVE_INFINITY })]);
    expect(d.subcontractTotal).toBe(0);
    expect(d.unknownAmountCompanies).toEqual(['会社2', '会社3']);
  });
});
