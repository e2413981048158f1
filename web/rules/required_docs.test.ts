import { describe, expect, it } from 'vitest';
import {
  COLLECT_LABELS,
  LEVEL_LEGEND,
  REQUIRED_DOC_KEYS,
  TITLE_ONLY_CONTEXT,
  describeRequiredDoc,
  readCollect,
  readLevel,
  type RequiredDocContext,
  type RequiredDocRecord,
} from './required_docs';

const LEDGER_YES: RequiredDocContext = { ledger: 'yes', publicWorks: false, exclusiveRequired: 'no', specifiedSkilledCount: 0 };
const LEDGER_NO: RequiredDocContext = { ...LEDGER_YES, ledger: 'no' };
const LEDGER_UNKNOWN: RequiredDocContext = { ...LEDGER_YES, ledger: 'unknown' };

function all(ctx: RequiredDocContext): RequiredDocRecord[] {
  return REQUIRED_DOC_KEYS.map((k) => describeRequiredDoc(k, ctx)!);
}

function keysWhere(ctx: RequiredDocContext, pick: (r: RequiredDocRecord) => boolean): string[] {
  return all(ctx)
    .filter(pick)
    .map((r) => r.key);
}

const PENDING_NOTE = '（施工体制台帳が必要かは、金額などが入力されると確定します）';

describe('requirement keys', () => {
  it('has 24 distinct keys in the catalogue order', () => {
    expect(new Set(REQUIRED_DOC_KEYS).size).toBe(24);
    expect(REQUIRED_DOC_KEYS[0]).toBe('ledger_company');
    expect(REQUIRED_DOC_KEYS[17]).toBe('machinery');
    expect(REQUIRED_DOC_KEYS[23]).toBe('age_report');
  });

  it('describes every key completely in every context and nothing else', () => {
    for (const ctx of [LEDGER_YES, LEDGER_NO, LEDGER_UNKNOWN, TITLE_ONLY_CONTEXT]) {
      for (const r of all(ctx)) {
        expect(r.title, r.key).not.toBe('');
        expect(r.what, r.key).not.toBe('');
        expect(r.why, r.key).not.toBe('');
        expect(r.basis, r.key).not.toBe('');
        // A half-built text would show as "undefined" or an unfilled placeholder.
        expect(JSON.stringify(r), r.key).not.toMatch(/undefined|\{count\}/);
      }
    }
    expect(describeRequiredDoc('custom', LEDGER_YES)).toBeNull();
    expect(describeRequiredDoc('prime', LEDGER_YES)).toBeNull();
  });

  it('requests the first 18 keys by default and not the last 6', () => {
    for (const ctx of [LEDGER_YES, LEDGER_UNKNOWN]) {
      expect(keysWhere(ctx, (r) => r.requested)).toEqual(REQUIRED_DOC_KEYS.slice(0, 18));
    }
  });

  it('locks the ledger keys exactly when the ledger is required, and the contract keys always', () => {
    const always = ['subcontract_contract', 'resub_notice', 'resub_contract_copy', 'resub_forward', 'specific_specialty'];
    expect(keysWhere(LEDGER_YES, (r) => r.locked)).toEqual([
      'ledger_company',
      'ledger_assignment',
      'subcontract_contract',
      'worker_roster',
      ...always.slice(1),
    ]);
    expect(keysWhere(LEDGER_NO, (r) => r.locked)).toEqual(always);
    expect(keysWhere(LEDGER_UNKNOWN, (r) => r.locked)).toEqual(always);
  });

  it('assigns levels and collection methods as catalogued', () => {
    expect(keysWhere(LEDGER_YES, (r) => r.level === 'legal')).toEqual([
      'ledger_company',
      'ledger_assignment',
      'subcontract_contract',
      'worker_roster',
      'specific_specialty',
    ]);
    expect(keysWhere(LEDGER_UNKNOWN, (r) => r.level === 'legal')).toEqual(['subcontract_contract', 'specific_specialty']);
    expect(keysWhere(LEDGER_YES, (r) => r.level === 'conditional')).toEqual([
      'resub_notice',
      'resub_contract_copy',
      'resub_forward',
      'foreign_entry',
      'foreign_entry_copies',
    ]);
    expect(keysWhere(LEDGER_YES, (r) => r.collect === 'sheet')).toEqual([
      'ledger_company',
      'ledger_assignment',
      'worker_roster',
      'health_check',
      'work_quals',
      'optional_insurance',
      'foreign_entry',
      'machinery',
      'vehicles',
      'chemicals',
      'fire_use',
    ]);
    expect(keysWhere(LEDGER_YES, (r) => r.collect === 'instruction')).toEqual(['resub_forward']);
    expect(keysWhere(LEDGER_YES, (r) => r.copies !== undefined)).toEqual(['work_quals', 'optional_insurance', 'vehicles', 'chemicals']);
  });

  it('explains the ledger company by the ledger duty', () => {
    const yes = describeRequiredDoc('ledger_company', LEDGER_YES)!;
    expect(yes).toMatchObject({ level: 'legal', locked: true, basis: '建設業法施行規則第14条の2第1項第3号' });
    expect(yes.why).toBe('元請が作成する施工体制台帳に、下請負人ごとに記載するため。');

    const unknown = describeRequiredDoc('ledger_company', LEDGER_UNKNOWN)!;
    expect(unknown).toMatchObject({ level: 'prime', locked: false });
    expect(unknown.why).toBe('現場の安全衛生管理と書類作成のため、元請として確認します。' + PENDING_NOTE);
    expect(unknown.basis).toBe('元請の安全衛生管理（労働安全衛生法第30条・元方事業者による建設現場安全管理指針（平成7年4月21日 基発第267号の2））');
    // A decided "no" carries no pending note.
    expect(describeRequiredDoc('ledger_company', LEDGER_NO)!.why.endsWith('確認します。')).toBe(true);
  });

  it('builds the roster texts from the ledger duty and the guideline', () => {
    const yes = describeRequiredDoc('worker_roster', LEDGER_YES)!;
    expect(yes.why).toBe(
      '施工体制台帳の「従事者に関する事項」として必要なため。社会保険の加入は入場時に確認します（加入が確認できない方は、原則として入場できません）。',
    );
    expect(yes.basis).toBe('建設業法施行規則第14条の2第1項第4号・国土交通省「社会保険の加入に関する下請指導ガイドライン」');
    const unknown = describeRequiredDoc('worker_roster', LEDGER_UNKNOWN)!;
    expect(unknown.why).toContain('元請として確認します。' + PENDING_NOTE + '社会保険の加入は');
    expect(unknown.basis.endsWith('基発第267号の2））・国土交通省「社会保険の加入に関する下請指導ガイドライン」')).toBe(true);
  });

  it('fits the contract texts to the ledger and to public works', () => {
    expect(describeRequiredDoc('subcontract_contract', LEDGER_YES)!.why.endsWith('（施工体制台帳を作成する工事では、その写しを台帳に添付します）。')).toBe(
      true,
    );
    expect(
      describeRequiredDoc('subcontract_contract', LEDGER_NO)!.why.endsWith(
        '工期などを書面に記載し、署名又は記名押印をして相互に交付することが決まっているため。',
      ),
    ).toBe(true);
    expect(describeRequiredDoc('subcontract_contract', LEDGER_YES)!.basis).toBe('建設業法第19条・同法施行規則第14条の2第2項第1号');
    expect(describeRequiredDoc('subcontract_contract', LEDGER_NO)!.basis).toBe('建設業法第19条');

    const pub = describeRequiredDoc('resub_contract_copy', { ...LEDGER_YES, publicWorks: true })!;
    const priv = describeRequiredDoc('resub_contract_copy', LEDGER_YES)!;
    expect(pub.what.endsWith('の写し。公共工事のため、請負代金の額も含めてください')).toBe(true);
    expect(priv.what.endsWith('の写し。請負代金の額の部分は除いてかまいません')).toBe(true);
  });

  it('adds the dedicated-engineer remark only when the engineer must be dedicated', () => {
    const remark = '。★請負金額が基準以上のため、主任技術者は原則として専任が必要です';
    expect(describeRequiredDoc('ledger_assignment', { ...LEDGER_YES, exclusiveRequired: 'yes' })!.what.endsWith('従事の有無' + remark)).toBe(true);
    for (const exclusiveRequired of ['no', 'unknown'] as const) {
      expect(describeRequiredDoc('ledger_assignment', { ...LEDGER_YES, exclusiveRequired })!.what.endsWith('従事の有無')).toBe(true);
    }
  });

  it('states the permit condition only when the company is known to hold no permit', () => {
    for (const key of ['chief_engineer_proof', 'license_copy']) {
      expect(describeRequiredDoc(key, { ...LEDGER_YES, licensed: false })!.condition).toBe('建設業の許可がある場合');
      expect(describeRequiredDoc(key, { ...LEDGER_YES, licensed: true })!.condition).toBe('');
      expect(describeRequiredDoc(key, LEDGER_YES)!.condition).toBe('');
    }
  });

  it('counts specified skilled workers in the foreign-worker condition', () => {
    for (const key of ['foreign_entry', 'foreign_entry_copies']) {
      expect(describeRequiredDoc(key, { ...LEDGER_YES, specifiedSkilledCount: 3 })!.condition).toBe('1号特定技能外国人あり（3名）');
      expect(describeRequiredDoc(key, LEDGER_YES)!.condition).toBe('1号特定技能外国人を従事させる場合');
    }
  });

  it('prefixes the health-check reason only under a ledger', () => {
    const yes = describeRequiredDoc('health_check', LEDGER_YES)!.why;
    const no = describeRequiredDoc('health_check', LEDGER_UNKNOWN)!.why;
    expect(yes).toBe('施工体制台帳の記載事項ではありませんが、' + no);
    expect(no.startsWith('現場の安全衛生管理のため、元請として確認します。')).toBe(true);
  });

  it('appends the health-insurance masking notice to both proofs that may include an insurance card', () => {
    for (const key of ['chief_engineer_proof', 'social_insurance_proof']) {
      expect(
        describeRequiredDoc(key, LEDGER_YES)!.what.endsWith(
          'の写し。健康保険の資格確認書・保険証などの写しを使う場合は、保険者番号と被保険者等記号・番号を黒く塗りつぶしてください（健康保険法第194条の2により、元請はこれらを求めることができません）。',
        ),
      ).toBe(true);
    }
  });
});

describe('levels and collection methods', () => {
  it('writes the legend from labels and descriptions', () => {
    expect(LEVEL_LEGEND).toBe(
      '区分の見方：法定＝法令に基づくもの（元請が作成する施工体制台帳の記載事項・添付書類や、契約の書面など）／該当時＝条件に当たる場合に必要なもの／元請の指定＝法令上の義務ではなく、元請が安全管理のためにお願いするもの',
    );
    expect(COLLECT_LABELS).toEqual({ sheet: '入力用シートに記入', paper: '書類・写しで提出', instruction: 'ご対応のお願い' });
  });

  it.each([
    ['legal', 'legal'],
    ['conditional', 'conditional'],
    ['mandatory', 'prime'],
    [undefined, 'prime'],
  ])('reads level %s as %s', (stored, expected) => {
    expect(readLevel(stored)).toBe(expected);
  });

  it.each([
    ['sheet', 'sheet'],
    ['instruction', 'instruction'],
    ['email', 'paper'],
    [null, 'paper'],
  ])('reads collection method %s as %s', (stored, expected) => {
    expect(readCollect(stored)).toBe(expected);
  });
});
