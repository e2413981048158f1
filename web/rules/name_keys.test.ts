import { describe, expect, it } from 'vitest';
import {
  QUALIFICATION_SPLIT_REVIEW_REASON,
  companyMatchKeyFn,
  companyNameKey,
  fieldLabelOf,
  mergedSpellingGroups,
  parseTier,
  rosterWorkersOfRound,
  splitCompanyCell,
  splitList,
  splitPersonName,
  splitQualificationCell,
  type RosterSource,
} from './name_keys';

describe('splitCompanyCell', () => {
  it.each([
    ['株式会社山田建設（12345678901234） TEL 03-1234-5678', '株式会社山田建設', '12345678901234'],
    ['株式会社山田建設 事業者ID:12345678901234', '株式会社山田建設', '12345678901234'],
    ['山田建設株式会社 CCUS ID 12345678901234', '山田建設株式会社', '12345678901234'],
    ['山田建設(株)　ＴＥＬ０３－１２３４－５６７８', '山田建設(株)', ''],
    ['山田建設株式会社 FAX:03-1234-5679', '山田建設株式会社', ''],
    ['有限会社川口工務店 電話:048-123-4567', '有限会社川口工務店', ''],
    ['有限会社川口工務店 住所 埼玉県川口市本町1-1', '有限会社川口工務店', ''],
    ['有限会社川口工務店 埼玉県川口市本町1-1', '有限会社川口工務店', ''],
    ['有限会社川口工務店 〒332-0012', '有限会社川口工務店', ''],
    ['有限会社川口工務店｜担当 佐藤', '有限会社川口工務店', ''],
    ['有限会社川口工務店・担当 佐藤', '有限会社川口工務店', ''],
    ['有限会社川口工務店／090-1234-5678', '有限会社川口工務店', ''],
    ['川口工務店 048-123-4567', '川口工務店', ''],
    ['川口工務店 1234567890', '川口工務店', ''],
    ['川口工務店（ ）', '川口工務店', ''],
    // A word like TEL straight after the legal form belongs to the name.
    ['株式会社 TELネット工業', '株式会社 TELネット工業', ''],
    // A katakana name keeps its long-vowel mark.
    ['株式会社ビルダー', '株式会社ビルダー', ''],
    // Middle dots inside a name are not contact separators.
    ['山田・鈴木建設', '山田・鈴木建設', ''],
    // Two different ids: none is taken.
    ['A建設 12345678901234 / 99999999999999', 'A建設', ''],
    // The same id twice is still one id; a longer number is no id.
    ['B建設（12345678901234）12345678901234', 'B建設', '12345678901234'],
    ['C建設 123456789012345', 'C建設', ''],
    // TEL, FAX and TELEPHONE are markers only as words of their own.
    ['TEL通信株式会社', 'TEL通信株式会社', ''],
    ['ＦＡＸシステム株式会社', 'FAXシステム株式会社', ''],
    ['テレフォンTELEPHONEサービス 03-1234-5678', 'テレフォンTELEPHONEサービス', ''],
    ['TEL通信株式会社 TEL:03-1234-5678', 'TEL通信株式会社', ''],
    ['山田建設(TEL)03-1234-5678', '山田建設', ''],
    ['山田建設 TELEPHONE 03-1234-5678', '山田建設', ''],
    ['TEL 03-1234-5678', '', ''],
    // 電話 ends a name only when it stands apart, or runs into a colon, digit or 〒.
    ['株式会社山田電話 03-1234-5678', '株式会社山田電話', ''],
    ['株式会社山田電話', '株式会社山田電話', ''],
    ['株式会社山田 電話 03-1234-5678', '株式会社山田', ''],
    ['株式会社山田:電話 03-1234-5678', '株式会社山田', ''],
    ['株式会社山田電話03-1234-5678', '株式会社山田', ''],
    ['電話工業株式会社', '電話工業株式会社', ''],
    ['山田所在地開発 03-1234-5678', '山田所在地開発', ''],
    // An address needs a municipality of at least one character; a cut to a bare legal form keeps the cell.
    ['株式会社 東京都市サービス', '株式会社 東京都市サービス', ''],
    ['株式会社 大阪府町おこし', '株式会社 大阪府町おこし', ''],
    ['東京都市サービス株式会社 東京都港区芝1-1', '東京都市サービス株式会社', ''],
    ['株式会社 東京都港区開発', '株式会社 東京都港区開発', ''],
    ['12-34', '', ''],
    ['山田', '', ''],
    ['', '', ''],
  ])('%s', (cell, name, id) => {
    expect(splitCompanyCell(cell)).toEqual({ company_name: name, ccus_jigyousha_id: id });
  });
});

describe('companyNameKey', () => {
  it('folds legal forms, brackets, spaces and variant characters', () => {
    expect(companyNameKey('株式会社 髙橋工業')).toBe('高橋工業');
    expect(companyNameKey('高橋工業(株)')).toBe(companyNameKey('株式会社 髙橋工業'));
    expect(companyNameKey('高橋工業（株）')).toBe('高橋工業');
    expect(companyNameKey('㈱高橋工業')).toBe('高橋工業');
    expect(companyNameKey('髙﨑邊邉濵濱澤齋齊國廣德惠龍建設 合同会社')).toBe('高崎辺辺浜浜沢斎斉国広徳恵竜建設');
    expect(companyNameKey('有限会社 高橋工業 TEL 03-1234-5678')).toBe('高橋工業');
    expect(companyNameKey('高橋工業')).not.toBe(companyNameKey('高橋建設'));
    expect(companyNameKey('')).toBe('');
    expect(companyNameKey('TEL通信株式会社')).toBe('TEL通信');
    expect(companyNameKey('株式会社 東京都市サービス')).toBe('東京都市サービス');
  });

  it('keys companies apart when the user asked, and by written name in receipt mode', () => {
    const plain = companyMatchKeyFn([{ companyName: '高橋工業' }]);
    expect(plain('株式会社 髙橋工業')).toBe('高橋工業');

    const apart = companyMatchKeyFn([{ companyName: '高橋工業(株)', separateCompany: true }]);
    expect(apart('株式会社 髙橋工業')).toBe('exact:株式会社 髙橋工業');
    expect(apart('高橋工業(株)')).toBe('exact:高橋工業(株)');
    expect(apart('山田建設')).toBe('山田建設');

    const receipt = companyMatchKeyFn([{ companyName: '高橋工業', matchedCompanyId: null }]);
    expect(receipt(' 株式会社 髙橋工業 ')).toBe('name:株式会社 髙橋工業');
    expect(receipt('山田')).toBe('');
  });

  it('reports keys gathered from several written forms', () => {
    const key = companyMatchKeyFn([]);
    expect(mergedSpellingGroups(['株式会社 髙橋工業', '高橋工業(株)', '山田建設', '株式会社 髙橋工業'], key)).toEqual([
      { key: '高橋工業', forms: ['株式会社 髙橋工業', '高橋工業(株)'] },
    ]);
  });
});

describe('people, tiers and lists', () => {
  it.each([
    ['山田 太郎', '山田', '太郎'],
    ['  山田　　太郎 ', '山田', '太郎'],
    ['Nguyen  Van   An', 'Nguyen', 'Van An'],
    ['山田太郎', '山田太郎', ''],
    ['', '', ''],
  ])('splitPersonName(%j)', (text, last, first) => {
    expect(splitPersonName(text)).toEqual({ last_name: last, first_name: first });
  });

  it.each([
    ['二次', 2],
    ['2次', 2],
    ['２次', 2],
    ['(3次)', 3],
    ['1', 1],
    ['九', 9],
    [' 一 次 ', 1],
    ['元請', -1],
    ['十次', -1],
    ['2次下請', -1],
    ['', -1],
  ])('parseTier(%j) → %s', (text, tier) => {
    expect(parseTier(text)).toBe(tier);
  });

  it.each([
    ['山田・鈴木、佐藤', ['山田', '鈴木', '佐藤']],
    ['山田 太郎  鈴木 次郎', ['山田 太郎', '鈴木 次郎']],
    ['A/B／A,,C，', ['A', 'B', 'C']],
    ['', []],
  ])('splitList(%j)', (text, parts) => {
    expect(splitList(text)).toEqual(parts);
  });
});

describe('splitQualificationCell', () => {
  it.each([
    ['玉掛け技能講習・フォークリフト運転技能講習', ['玉掛け技能講習', 'フォークリフト運転技能講習']],
    ['玉掛け技能講習\nアーク溶接特別教育、玉掛け技能講習', ['玉掛け技能講習', 'アーク溶接特別教育']],
    ['足場の組立て等作業主任者技能講習', ['足場の組立て等作業主任者技能講習']],
    // Dots inside brackets do not split.
    ['車両系建設機械（整地・運搬・積込み用及び掘削用）運転技能講習', ['車両系建設機械（整地・運搬・積込み用及び掘削用）運転技能講習']],
    // A catalogue name with a middle dot stays whole.
    ['酸素欠乏・硫化水素危険作業主任者技能講習', ['酸素欠乏・硫化水素危険作業主任者技能講習']],
    ['', []],
  ])('%j splits into %j', (cell, names) => {
    expect(splitQualificationCell(cell)).toEqual({ names });
  });

  it.each([['玉掛け・その他'], ['玉掛け（技能講習・フォークリフト'], ['玉掛け】・フォークリフト運転技能講習']])('%j stays one name to review', (cell) => {
    expect(splitQualificationCell(cell)).toEqual({ names: [cell], reviewReason: QUALIFICATION_SPLIT_REVIEW_REASON });
  });
});

describe('rosterWorkersOfRound', () => {
  const roster = (rows: Record<string, string>[], status = 'received') => ({
    form: 'roster',
    status,
    records: rows.map((values) => ({ values })),
  });
  const sources: RosterSource[] = [
    {
      companyId: 1,
      roundNumber: 1,
      sheets: [
        roster([
          { name: '山田 太郎', birth_date: '1980-01-01', qualification_name: '玉掛け技能講習' },
          { name: '山田  太郎', birth_date: '1980-01-01', qualification_name: 'フォークリフト運転技能講習' },
          { name: '鈴木 次郎', birth_date: '1985-05-05' },
        ]),
        { form: 'machine', status: 'received', records: [{ values: { name: '偽 名' } }] },
      ],
    },
    { companyId: 2, roundNumber: 1, sheets: [roster([{ name: '山田 花子', birth_date: '1990-02-02' }])] },
    { companyId: 3, roundNumber: 2, sheets: [roster([{ name: '佐藤 三郎', birth_date: '' }])] },
    { companyId: 4, roundNumber: 1, sheets: [roster([{ name: '田中 四郎' }], 'reference')] },
  ];

  it('gathers one person per company, name and birth date, with all their qualifications', () => {
    const r = rosterWorkersOfRound(sources, 1);
    expect(r.people.map((p) => [p.companyId, p.compactName, p.compactBirthDate, p.surname, p.qualifications])).toEqual([
      [1, '山田太郎', '1980-01-01', '山田', ['玉掛け技能講習', 'フォークリフト運転技能講習']],
      [1, '鈴木次郎', '1985-05-05', '鈴木', []],
      [2, '山田花子', '1990-02-02', '山田', []],
    ]);
    expect([1, 2, 3, 4].map((id) => r.hasCompany(id))).toEqual([true, true, false, false]);
    expect(rosterWorkersOfRound(sources).hasCompany(3)).toBe(true);
  });

  it('matches by full name, else by surname when only a surname is written', () => {
    const r = rosterWorkersOfRound(sources, 1);
    expect(r.match('山田太郎')).toMatchObject({ surnameOnly: false, people: [{ compactName: '山田太郎' }] });
    expect(r.match('鈴木').people.map((p) => p.compactName)).toEqual(['鈴木次郎']);
    expect(r.match('鈴木').surnameOnly).toBe(true);
    expect(r.match('山田').people).toHaveLength(2);
    // A written full name that is not on the roster does not fall back to the surname.
    expect(r.match('山田 一郎')).toEqual({ people: [], surnameOnly: false });
    expect(r.match('')).toEqual({ people: [], surnameOnly: false });
  });
});

describe('fieldLabelOf', () => {
  it.each([
    ['company_name', '会社名'],
    ['project_name', '工事名称'],
    ['license_number', '許可番号'],
    ['health_check_date', '最近の健康診断日'],
    ['vehicle_name', '車名・車種'],
    ['substance_name', '品名（商品名）'],
    ['enrolled_workers', '加入労働者数'],
    ['nothing_like_this', 'nothing_like_this'],
  ])('%s → %s', (key, label) => {
    expect(fieldLabelOf(key)).toBe(label);
  });
});
