import { describe, expect, it } from 'vitest';
import {
  acceptedAsNote,
  acceptedKindsFor,
  acceptsAs,
  bodyWords,
  classifyReceivedFile,
  copyKindsInText,
  copyKindTitle,
  MESSAGE_NAME_PDF_CONFLICT,
  MESSAGE_TITLE,
  termKind,
  type CopyChecklistRow,
} from './copy_kinds';

describe('copyKindsInText', () => {
  it.each([
    ['健康保険被保険者証', ['health_insurance_card']],
    // Display titles are not terms.
    ['建設業許可通知書・証明書', ['construction_license']],
    ['資格・免許の証明書', []],
    // 免許証 lies inside 運転免許証.
    ['運転免許証', ['driving_license']],
    // The generic certificate gives way to a specific one.
    ['技能講習修了証 免許証', ['skill_training']],
    ['免許証', ['qualification_certificate']],
    ['技能講習\n修了証', ['skill_training']],
    ['監理技術者\n資格者証', ['supervising_engineer_card']],
    ['自賠責 と 任意保険', ['compulsory_auto_insurance', 'auto_insurance_policy']],
    ['自動車保険の証書', ['auto_insurance_policy']],
    ['自動車検査証記録事項', ['vehicle_inspection']],
    // Misread licence titles are still driving licences, never qualifications.
    ['迅転免許証', ['driving_license']],
    ['迎転免許证', ['driving_license']],
    ['転免許証', ['driving_license']],
    ['普通自動車 運 転 免 許 証', ['driving_license']],
    ['', []],
  ])('%s', (text, kinds) => {
    expect(copyKindsInText(text)).toEqual(kinds);
  });

  it('cuts the three-line windows at 240 characters', () => {
    expect(copyKindsInText('技能講習' + 'あ'.repeat(200) + '\n修了証')).toEqual(['skill_training']);
    expect(copyKindsInText('技能講習' + 'あ'.repeat(240) + '\n修了証')).toEqual([]);
  });

  it('termKind gives the first kind, and survives huge and control-laden text', () => {
    expect(termKind('注文請書')).toBe('contract');
    expect(termKind('\u0000\u0007')).toBeUndefined();
    expect(termKind('あ'.repeat(1_000_000) + '車検証')).toBe('vehicle_inspection');
    expect(copyKindTitle('retirement_mutual_aid')).toBe('建退共の確認書類');
  });
});

describe('accepted kinds', () => {
  const rows: CopyChecklistRow[] = [{ key: 'optional_insurance', title: '任意保険', note: '任意労災保険証券の写し' }];
  it('notes narrow the accepted kinds', () => {
    expect(acceptedKindsFor('optional_insurance', rows)).toEqual(['liability_insurance']);
    expect(acceptedKindsFor('optional_insurance')).toEqual(['liability_insurance', 'auto_insurance_policy']);
    expect(acceptsAs('optional_insurance', { source: 'pdf', key: 'vehicles', term: '自動車保険証券' }, rows)).toBe(false);
    expect(acceptsAs('optional_insurance', { source: 'pdf', key: 'vehicles', term: '自動車保険証券' })).toBe(true);
  });
  it('evidence without kind is accepted by key unless the checklist names kinds', () => {
    const e = { source: 'body' as const, key: 'optional_insurance', term: '上乗せ' };
    expect(acceptsAs('optional_insurance', e)).toBe(true);
    expect(acceptsAs('optional_insurance', e, rows)).toBe(false);
  });
  it('the note names the kind read and the item', () => {
    expect(
      acceptedAsNote([
        { source: 'pdf', key: 'worker_qual_copies', kind: 'skill_training', term: '技能講習修了証', acceptedAs: 'worker_qual_copies' },
        { source: 'pdf', key: 'worker_qual_copies', kind: 'skill_training', term: '技能講習修了証明書', acceptedAs: 'worker_qual_copies' },
      ]),
    ).toBe(' 技能講習修了証として読み取り → 作業員の資格の証明として受付。');
    expect(acceptedAsNote([{ source: 'pdf', key: 'x', kind: 'liability_insurance', term: 't', acceptedAs: 'optional_insurance' }], rows)).toBe(
      ' 労災上乗せ・賠償責任保険証券として読み取り → 任意保険として受付。',
    );
  });
});

describe('bodyWords', () => {
  it.each([
    ['実務経験を証明します', [['chief_engineer_proof', 'experience_certificate', '実務経験＋証明']]],
    ['技術検定 証明', [['chief_engineer_proof', 'technical_exam_certificate', '技術検定＋証明']]],
    ['建設業の許可を受けた', [['license_copy', 'construction_license', '建設業＋許可']]],
    ['建退共 掛金', [['custom', 'retirement_mutual_aid', '建退共＋掛金']]],
    ['特別教育\n修了証', [['worker_qual_copies', 'special_training', '特別教育修了証']]],
    ['請負 契約', [['subcontract_contract', 'contract', '請負＋契約']]],
    ['許可', []],
  ])('%s', (text, want) => {
    expect(bodyWords(text).map((e) => [e.key, e.kind, e.term])).toEqual(want);
  });
});

describe('classifyReceivedFile', () => {
  it.each([
    // name, title lines, docKey, conflict
    ['健康保険証.pdf', ['建設業許可通知書'], '', true],
    ['資格/技能講習.pdf', ['技能講習修了証'], 'worker_qual_copies', false],
    ['技術者/山田.pdf', ['健康保険被保険者証'], 'chief_engineer_proof', false],
    ['許可/山田.pdf', ['健康保険被保険者証'], '', true],
    ['scan.pdf', ['建設業許可通知書'], 'license_copy', false],
    ['scan.pdf', ['建設業許可通知書', '健康保険証'], '', true],
    ['車検証.pdf', [], 'vehicles', false],
    ['scan.pdf', ['迅転免許証'], 'vehicles', false],
    ['scan.pdf', ['迎転免許证'], 'vehicles', false],
    ['資格/鈴木.pdf', ['迎転免許证'], '', true],
    ['scan.pdf', ['これは長すぎる表題行であり四十文字を超えるため表題として扱わない建設業許可通知書の写しです'], '', false],
  ])('%s %j', (name, titles, docKey, conflict) => {
    const c = classifyReceivedFile(name, titles, 'text', []);
    expect([c.docKey, c.conflict]).toEqual([docKey, conflict]);
    if (conflict) expect(c.message).toBe(MESSAGE_NAME_PDF_CONFLICT);
  });

  it('accepts a skill certificate under the qualification item and says so', () => {
    const c = classifyReceivedFile('資格/技能講習.pdf', ['技能講習修了証'], 'text', []);
    expect(c.message).toBe(MESSAGE_TITLE + ' 技能講習修了証として読み取り → 作業員の資格の証明として受付。');
    expect(c.evidence[1]).toMatchObject({ source: 'pdf', kind: 'skill_training', acceptedAs: 'worker_qual_copies' });
  });

  it('keeps the longer title only, and replaces the generic certificate by body kinds', () => {
    expect(classifyReceivedFile('x.pdf', ['技能講習修了証明書'], 'text', []).evidence.map((e) => e.term)).toEqual(['技能講習修了証明書']);
    const c = classifyReceivedFile('x.pdf', ['資格証明書'], 'text', bodyWords('特別教育\n修了証'));
    expect(c.evidence.map((e) => e.kind)).toEqual(['special_training']);
    expect(c.docKey).toBe('worker_qual_copies');
  });

  it('uses body evidence only without titles, with the weaker message', () => {
    const c = classifyReceivedFile('x.pdf', ['ご案内'], 'text', bodyWords('建設業の許可'));
    expect([c.docKey, c.message]).toEqual(['license_copy', '本文の語から推定しました（表題より弱い根拠）。書類を確認して種類と受領する明細を選んでください。']);
  });

  it.each([
    ['unreadable', 'PDF の文字を読めません。破損・パスワードを確認し、名前の推定を確認するか、種類を選んでください。'],
    ['limited', 'PDF が解析上限を超えたため、中身の推定を確定していません。名前の推定を確認するか、種類を選んでください。'],
    ['image', ''],
  ] as const)('state %s', (state, message) => {
    const c = classifyReceivedFile('車検証.pdf', ['建設業許可通知書'], state, []);
    expect([c.docKey, c.message, c.evidence.length]).toEqual(['vehicles', message, 1]);
  });
});
