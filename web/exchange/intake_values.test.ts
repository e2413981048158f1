import { describe, expect, it } from 'vitest';
import {
  DateReader,
  FOREIGN_WORKER_STATUS_PATTERNS,
  HEALTH_INSURANCE_TYPE_PATTERNS,
  INSURANCE_STATUS_PATTERNS,
  LICENSE_TYPE_PATTERNS,
  matchPattern,
  readBloodType,
  readFlag,
  readGender,
  readResidenceStatus,
  readWorkMark,
  reducePlannedAnswer,
  SPECIFIC_SPECIALTY_PATTERNS,
} from './intake_values';

describe('pattern lists', () => {
  it.each([
    [LICENSE_TYPE_PATTERNS, '特定建設業', '特定'],
    [LICENSE_TYPE_PATTERNS, '般', '一般'],
    [LICENSE_TYPE_PATTERNS, 'なし', 'なし'],
    // 適用除外 contains 除外 and 加入 is inside 未加入: list order decides.
    [INSURANCE_STATUS_PATTERNS, '適用除外', '適用除外'],
    [INSURANCE_STATUS_PATTERNS, '未加入', '未加入'],
    [INSURANCE_STATUS_PATTERNS, '加入済み', '加入'],
    [INSURANCE_STATUS_PATTERNS, '〇', '加入'],
    [INSURANCE_STATUS_PATTERNS, '  ', ''],
    [SPECIFIC_SPECIALTY_PATTERNS, '非該当', '非該当'],
    [SPECIFIC_SPECIALTY_PATTERNS, '該当する', '該当'],
    [FOREIGN_WORKER_STATUS_PATTERNS, 'いない', '無'],
    [FOREIGN_WORKER_STATUS_PATTERNS, 'いる', '有'],
    [HEALTH_INSURANCE_TYPE_PATTERNS, '全国建設工事業国民健康保険組合', '建設国保'],
    [HEALTH_INSURANCE_TYPE_PATTERNS, '国保', '国民健康保険'],
  ] as const)('%#: %s', (list, text, expected) => {
    expect(matchPattern(text, list)).toBe(expected);
  });
});

describe('single-value readers', () => {
  it.each([
    [readGender, 'F', '女'],
    [readGender, '男性', '男'],
    [readGender, 'male', 'male'],
    [readBloodType, 'ＡＢ型', 'AB'],
    [readBloodType, 'o', 'O'],
    [readBloodType, '不明', '不明'],
    [readResidenceStatus, '1号特定技能', '特定技能1号'],
    [readResidenceStatus, '特定技能二号', '特定技能2号'],
    [readResidenceStatus, '技能実習2号', '技能実習2号'],
  ] as const)('%#: %s', (fn, text, expected) => {
    expect(fn(text)).toBe(expected);
  });
});

describe('readFlag', () => {
  it.each([
    ['', 1, 1, false],
    ['未加入', 1, 0, false],
    ['加入なし', 1, 0, false],
    ['ＹＥＳ', 0, 1, false],
    ['加入済み', 0, 1, false],
    ['たぶん', 1, 1, true],
    ['たぶん', 0, 0, true],
  ] as const)('%s (default %d) → %d', (text, fallback, value, unreadable) => {
    const r = readFlag(text, fallback);
    expect([r.value, r.unreadable]).toEqual([value, unreadable]);
  });
});

describe('readWorkMark', () => {
  it.each([
    ['○', 'yes'],
    ['✔', 'yes'],
    ['Ｙ', 'yes'],
    ['×', 'no'],
    ['ー', 'no'],
    ['?', 'unreadable'],
    [' ', 'blank'],
  ])('%s → %s', (mark, expected) => {
    expect(readWorkMark(mark)).toBe(expected);
  });
});

describe('reducePlannedAnswer', () => {
  it.each([
    ['有無', 'なし'],
    ['予定しない', 'なし'],
    ['使わない', 'なし'],
    ['NO', 'なし'],
    ['あり（2台）', 'あり'],
    ['Yes', 'あり'],
    ['未定', '未定'],
    ['', ''],
    [null, ''],
  ])('%s → %s', (text, expected) => {
    expect(reducePlannedAnswer(text)).toBe(expected);
  });
});

describe('DateReader', () => {
  it.each([
    [new Date(Date.UTC(1980, 4, 15)), '1980-05-15'],
    [29221, '1980-01-01'],
    [61, '1900-03-01'],
    ['S55.5.15', '1980-05-15'],
    ['令和8年4月1日', '2026-04-01'],
    [{ formula: 'DATE(2026,4,1)', result: new Date(Date.UTC(2026, 3, 1)) }, '2026-04-01'],
    [null, ''],
  ])('%s → %s', (value, expected) => {
    const reader = new DateReader();
    expect(reader.read(value, '作業員 3行目「生年月日」')).toBe(expected);
    expect(reader.warnings).toEqual([]);
  });

  it.each([[60], [80_000], [-5], ['そのうち']])('warns and blanks %s', (value) => {
    const reader = new DateReader();
    expect(reader.read(value, '作業員 3行目「生年月日」')).toBe('');
    expect(reader.warnings).toEqual([`作業員 3行目「生年月日」「${value}」を日付として読めないため空欄にしました`]);
  });
});
