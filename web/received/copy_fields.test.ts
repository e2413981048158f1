import { describe, expect, it } from 'vitest';
import {
  copyFieldsOf,
  extractCopyFields,
  extractFromText,
  mergeCopyFields,
  readPermits,
  sanitizeCopyFields,
  setCopyField,
  singleCopyKind,
  type CopyFieldSet,
} from './copy_fields';
import type { CopyKind } from './copy_kind_tables';

const values = (set: CopyFieldSet) =>
  Object.fromEntries(
    Object.entries(set.fields)
      .filter(([, f]) => f.value !== '')
      .map(([k, f]) => [k, f.value]),
  );

describe('copyFieldsOf', () => {
  it.each([
    ['health_insurance_card', ['namePresent']],
    ['construction_license', ['licenseNumber', 'licenseAuthority', 'trades', 'startDate', 'endDate']],
    ['auto_insurance_policy', ['policyNumber', 'startDate', 'endDate', 'vehicleNumber', 'bodily', 'property']],
    ['skill_training', ['qualification', 'name', 'issuedDate', 'endDate']],
    ['contract', []],
  ] as const)('%s', (kind, fields) => expect(copyFieldsOf(kind)).toEqual(fields));
});

describe('readPermits', () => {
  it.each([
    ['国土交通大臣 許可 (特-5)第012345号', '(特-5)第012345号', '国土交通大臣'],
    ['国土交通大巨許可\n(般-O3)第 l2345 号', '(般-03)第12345号', '国土交通大臣'],
    ['東京都知亊 許可（般－4）第98765号', '(般-4)第98765号', '東京都知事'],
    // Full-width digits and dash, as typed on many permits.
    ['東京都知事 許可（般－3）第１２３号', '(般-3)第123号', '東京都知事'],
    // A bare 知事 counts only before 許可, a bracket, 般, 特 or the line's end.
    ['知事(般-5)第111号', '(般-5)第111号', '知事'],
    ['', null, null],
  ])('%s', (text, number, authority) => {
    const p = readPermits(text);
    if (number === null) expect(p).toEqual([]);
    else expect([p[0].number, p[0].authority]).toEqual([number, authority]);
  });

  it('rejects a type whose number lies past 生年月日', () => {
    expect(readPermits('(般-5) 生年月日 第123号')).toEqual([]);
  });

  it('looks for the authority only near the type', () => {
    const far = '国土交通大臣\n' + 'あ\n'.repeat(6) + '(般-5)第123号';
    expect(readPermits(far)[0].authority).toBe('');
  });
});

describe('extractCopyFields', () => {
  it('reads a construction permit', () => {
    const text = [
      '建設業許可通知書',
      '許可番号 国土交通大臣 許可(特-5)第012345号',
      '許可業種 土木エ事業',
      '許可年月日 令和5年4月1日',
      '有効期間 令和5年4月1日から令和10年3月31日まで',
    ].join('\n');
    expect(values(extractCopyFields(text, 'construction_license'))).toEqual({
      licenseNumber: '(特-5)第012345号',
      licenseAuthority: '国土交通大臣',
      trades: '土木工事業',
      startDate: '2023-04-01',
      endDate: '2028-03-31',
    });
  });

  it('reads 自 and 至 alone on their lines for permits', () => {
    const text = ['許可の有効期間', '自', '令和5年4月1日', '至', '令和10年3月31日'].join('\n');
    expect(values(extractCopyFields(text, 'construction_license'))).toMatchObject({ startDate: '2023-04-01', endDate: '2028-03-31' });
  });

  it('keeps names as written while fixing trades', () => {
    const set = extractCopyFields('技能講習修了証\n氏名 IBRAHIM OKADA\n講習名 玉掛け技能講習\n修了年月日 2024年5月10日', 'skill_training');
    expect(values(set)).toEqual({ name: 'IBRAHIM OKADA', qualification: '玉掛け技能講習', issuedDate: '2024-05-10' });
    expect(values(extractCopyFields('氏名 カトウ タロウ', 'skill_training'))).toEqual({ name: 'カトウ タロウ' });
  });

  // Name lines as the recogniser (spaced, misread digits, stray marks) and a text layer (one run) give them.
  it.each([
    ['driving_license', '運転免許証\n氏名 山田太郎 昭和60年5月3日生', '山田太郎'],
    ['driving_license', '運転免許証\n氏名山田太郎昭和60年5月3日生', '山田太郎'],
    ['driving_license', '運転免許証\n氏 名 山田 太郎 昭和6O年 5月 3日生', '山田 太郎'],
    ['driving_license', '運転免許証\n氏名 山田太郎 S60.5.3生', '山田太郎'],
    ['driving_license', '運転免許証\n氏名 山田太郎 1985年5月3日生', '山田太郎'],
    ['driving_license', '運転免許証\n氏名 山田太郎 昭和60年', '山田太郎'],
    ['skill_training', '技能講習修了証\n氏名 鈴木次郎 : 生年月日 昭和55年1月2日', '鈴木次郎'],
    ['skill_training', '技能講習修了証\n氏名：鈴木次郎：', '鈴木次郎'],
    ['skill_training', '技能講習修了証\n氏名 鈴木次郎・.', '鈴木次郎'],
    ['skill_training', '技能講習修了証\n氏名\n鈴木 次郎 平成元年4月1日生', '鈴木 次郎'],
    ['special_training', '特別教育修了証\n氏名 NGUYEN VAN AN 1990.1.2', 'NGUYEN VAN AN'],
    ['qualification_certificate', '資格証明書\n氏名 SATO ICHIRO', 'SATO ICHIRO'],
  ] as const)('reads the name of %s from %j without its birth date', (kind, text, name) => {
    expect(extractCopyFields(text, kind).fields.name?.value).toBe(name);
  });

  it.each([
    ['がら for から', '自動車保険証券\n証券番号 AB-1234\n保険期間 令和6年4月1日がら令和7年4月1日まで'],
    ['令利 for 令和', '自動車保険証券\n証券番号 AB-1234\n保険期間 令利6年4月1日から令利7年4月1日まで'],
    ['both', '自動車保険証券\n証券番号 AB-1234\n保険期間 令利6年4月1日がら令利7年4月1日まで'],
  ])('reads a car policy period despite %s', (_, text) => {
    expect(values(extractCopyFields(text, 'auto_insurance_policy'))).toMatchObject({ startDate: '2024-04-01', endDate: '2025-04-01' });
  });

  it('a name line holding only a birth date gives no name', () => {
    expect(extractCopyFields('運転免許証\n氏名 昭和60年5月3日生', 'driving_license').fields.name?.value).toBe('');
  });

  it('a second, different value marks the field ambiguous and keeps the first', () => {
    const set = extractCopyFields('講習名 玉掛け\n資格名 フォークリフト', 'skill_training');
    expect(set.fields.qualification).toMatchObject({ value: '玉掛け', ambiguous: true });
  });

  it('takes the grade of a technical exam from 級別', () => {
    const set = extractCopyFields('技術検定合格証明書\n検定種目 土木施工管理\n級別 2級', 'technical_exam_certificate');
    expect(set.fields.qualification?.value).toBe('2級土木施工管理');
  });

  it('takes the issue date beside the minister', () => {
    const set = extractCopyFields(['監理技術者資格者証', '令和6年4月1日', '国土交通大臣'].join('\n'), 'supervising_engineer_card');
    expect(set.fields.issuedDate?.value).toBe('2024-04-01');
    const birth = extractCopyFields(['生年月日', '昭和50年1月1日', '国土交通大臣'].join('\n'), 'supervising_engineer_card');
    expect(birth.fields.issuedDate?.value).toBe('');
  });

  it('uses a default era only when the page names exactly one', () => {
    expect(extractCopyFields('令和\n修了年月日 6.4.1', 'skill_training').fields.issuedDate?.value).toBe('2024-04-01');
    expect(extractCopyFields('令和 平成\n修了年月日 6.4.1', 'skill_training').fields.issuedDate?.value).toBe('');
  });

  it.each([
    ['有効期限 期限なし', '期限なし'],
    ['有効期限 2024年2月30日', ''],
    ['2027年3月31日まで有効', '2027-03-31'],
    ['有効期限 令和元年5月1日', '2019-05-01'],
    ['有効期限 R7.3.31', '2025-03-31'],
  ])('end date: %s', (text, want) => {
    expect(extractCopyFields(text, 'skill_training').fields.endDate?.value).toBe(want);
  });

  it('reads car-insurance cover', () => {
    const set = extractCopyFields('自動車保険証券\n対人 無制限\n対物 なし', 'auto_insurance_policy');
    expect(values(set)).toEqual({ bodily: 'あり', property: 'なし' });
  });

  it('reads only whether a name is present on a health card', () => {
    const set = extractCopyFields('健康保険被保険者証\n記号 1234\n番号 56\n保険者番号 01234567\n氏名 山田 太郎', 'health_insurance_card');
    expect(values(set)).toEqual({ namePresent: 'あり' });
    expect(Object.keys(set.fields)).toEqual(['namePresent']);
  });

  it('closes up spaced labels', () => {
    expect(extractCopyFields('許 可 番 号 (般-5)第123号', 'construction_license').fields.licenseNumber?.value).toBe('(般-5)第123号');
    expect(extractCopyFields('許可業種\n有 効 期 限  令和8年3月31日\n許可 業種 建築工事業', 'construction_license').fields).toMatchObject({
      endDate: { value: '2026-03-31' },
      trades: { value: '建築工事業' },
    });
  });

  it.each([
    ['a million characters', 'あ'.repeat(1_000_000)],
    ['a 50,000-character line after a label', '氏名 ' + 'い'.repeat(50_000)],
    ['control characters', '\u0000氏名\u0007\u0001'],
  ])('finishes and stays bounded on %s', (_, text) => {
    for (const kind of ['construction_license', 'skill_training', 'auto_insurance_policy'] as CopyKind[]) {
      const set = extractCopyFields(text, kind);
      for (const f of Object.values(set.fields)) expect(f.value.length).toBeLessThanOrEqual(120);
    }
  });
});

describe('extractFromText', () => {
  it('reads a name-only kind alone when the page names one', () => {
    expect(extractFromText('健康保険証\n建設業許可証\n氏名 山田').map((s) => s.kind)).toEqual(['health_insurance_card']);
    expect(extractFromText('建設業許可証\n技能講習修了証').map((s) => s.kind)).toEqual(['skill_training', 'construction_license']);
  });
});

describe('mergeCopyFields', () => {
  const set = (value: string, extra: object = {}): CopyFieldSet => ({
    kind: 'compulsory_auto_insurance',
    fields: { startDate: { value, evidence: [{ page: 1, line: 1, term: '保険期間', source: 'ocr' }], ...extra } },
  });
  it.each([
    ['higher rank wins', [set('2024-01-01', { candidateRank: 80 }), set('2024-02-01', { candidateRank: 100 })], '2024-02-01', false],
    ['lower rank ignored', [set('2024-01-01', { candidateRank: 100 }), set('2024-02-01', { candidateRank: 80 })], '2024-01-01', false],
    [
      'equal rank, other pair',
      [set('2024-01-01', { candidateRank: 100, periodPair: 'a' }), set('2024-02-01', { candidateRank: 100, periodPair: 'b' })],
      '2024-01-01',
      true,
    ],
    ['plain values differ', [set('2024-01-01'), set('2024-02-01')], '2024-01-01', true],
    ['empty takes the value', [set(''), set('2024-02-01')], '2024-02-01', false],
    ['ambiguity inherited', [set('2024-01-01', { ambiguous: true }), set('')], '2024-01-01', true],
  ] as const)('%s', (_, sets, value, ambiguous) => {
    const [merged] = mergeCopyFields(sets);
    expect([merged.fields.startDate?.value, merged.fields.startDate?.ambiguous ?? false]).toEqual([value, ambiguous]);
  });
});

describe('setCopyField and sanitizeCopyFields', () => {
  const base: CopyFieldSet = {
    kind: 'auto_insurance_policy',
    fields: { bodily: { value: '', evidence: [{ page: 1, line: 2, term: '対人', source: 'ocr' }] } },
    reviewed: true,
  };
  it.each([
    ['bodily', 'あり', 'あり'],
    ['bodily', 'たぶん', undefined], // invalid choice
    ['qualification', 'x', undefined], // another kind's field
    ['policyNumber', ' ' + 'a'.repeat(121), 'a'.repeat(120)],
  ] as const)('%s = %s', (field, value, want) => {
    const next = setCopyField(base, field, value);
    if (want === undefined) expect(next).toBe(base);
    else {
      expect(next.fields[field]).toMatchObject({ value: want, corrected: true });
      expect(next.reviewed).toBe(false);
    }
  });

  it('keeps the evidence of a corrected field', () => {
    expect(setCopyField(base, 'bodily', 'なし').fields.bodily?.evidence).toEqual(base.fields.bodily?.evidence);
  });

  it('cleans a stored set', () => {
    const stored = {
      kind: 'auto_insurance_policy',
      reviewed: true,
      fields: {
        bodily: { value: 'maybe', evidence: [{ page: 0, line: 1, term: '対人', source: 'ocr' }] },
        policyNumber: { value: 'b'.repeat(121), evidence: [{ page: 1, line: 1, term: '謎の語', source: 'ocr' }], corrected: true },
        startDate: { value: ['x'], evidence: 'not a list' },
        endDate: {
          value: '2025-01-01',
          evidence: [
            { page: 2, line: 3, term: '至', source: 'pdf' },
            { page: 1.5, line: 1, term: '至', source: 'pdf' },
          ],
        },
        qualification: { value: '他の種類', evidence: [] },
      },
    };
    const clean = sanitizeCopyFields(stored);
    expect(clean?.fields.bodily).toEqual({ value: '', evidence: [] });
    expect(clean?.fields.policyNumber).toEqual({ value: 'b'.repeat(120), evidence: [], corrected: true });
    expect(clean?.fields.startDate).toEqual({ value: '', evidence: [] });
    expect(clean?.fields.endDate?.evidence).toEqual([{ page: 2, line: 3, term: '至', source: 'pdf' }]);
    expect(clean?.fields).not.toHaveProperty('qualification');
    expect(clean?.reviewed).toBe(true);
    expect(sanitizeCopyFields({ kind: 'nonsense' })).toBeNull();
    expect(sanitizeCopyFields('text')).toBeNull();
  });
});

describe('singleCopyKind', () => {
  const cls = (evidence: object[], fields?: CopyFieldSet[]) =>
    ({ state: 'text', evidence, conflict: false, docKey: '', message: '', fields }) as Parameters<typeof singleCopyKind>[0];
  const one = extractCopyFields('', 'skill_training');
  it.each([
    ['the only set', cls([], [one]), 'skill_training'],
    [
      'the one kind named',
      cls([
        { source: 'ocr', key: 'vehicles', term: '車検証' },
        { source: 'name', key: 'x', term: '免許証' },
      ]),
      'vehicle_inspection',
    ],
    [
      'two kinds',
      cls([
        { source: 'ocr', key: 'vehicles', term: '車検証' },
        { source: 'ocr', key: 'x', term: '免許証' },
      ]),
      null,
    ],
    ['nothing', cls([]), null],
  ])('%s', (_, c, kind) => expect(singleCopyKind(c)?.kind ?? null).toBe(kind));
});
