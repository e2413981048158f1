import { describe, expect, it } from 'vitest';
import { NO_VALID_NAME, SEVERAL_REGISTERED, UNSUPPORTED_ENABLED, validateImportTargets, type ImportTargetEntry, type RegisteredPlace } from './import_targets';

function e(companyName: string, tier = '', parentName = '', extra: Partial<ImportTargetEntry> = {}): ImportTargetEntry {
  return { companyName, tier, parentName, type: 'excel', enabled: true, ...extra };
}

const PRIME = '大手建設株式会社';
const registered: RegisteredPlace[] = [
  { name: PRIME, tier: '0', parentName: '' },
  { name: '一次工業株式会社', tier: '1次', parentName: PRIME },
];

describe('validateImportTargets', () => {
  it('groups spellings of one company and sorts the groups by tier', () => {
    const groups = validateImportTargets(
      [e('山田建設', '2次', '一次工業株式会社'), e('一次工業', '1次', PRIME), e('山田建設株式会社', '', '')],
      PRIME,
      registered,
    );
    expect(groups.map((g) => [g.name, g.tier, g.parentName, g.entries.length])).toEqual([
      ['一次工業', '1次', PRIME, 1],
      ['山田建設', '2次', '一次工業株式会社', 2],
    ]);
  });

  it('keeps spellings apart when the user separates them', () => {
    const groups = validateImportTargets(
      [e('山田建設', '1次', PRIME, { separateCompany: true }), e('山田建設株式会社', '1次', PRIME, { separateCompany: true })],
      PRIME,
      registered,
    );
    expect(groups).toHaveLength(2);
  });

  it('takes tier and parent from the registered structure', () => {
    const [group] = validateImportTargets([e('一次工業')], PRIME, registered);
    expect([group.tier, group.parentName]).toEqual(['1次', PRIME]);
  });

  it('ignores disabled entries', () => {
    expect(validateImportTargets([e('12', '', '', { enabled: false })], PRIME, registered)).toEqual([]);
  });

  it.each([
    ['a digits-only name', [e('1234', '1次', PRIME)], registered, NO_VALID_NAME],
    ['a two-character name', [e('山田', '1次', PRIME)], registered, NO_VALID_NAME],
    ['an enabled unsupported file', [e('山田建設', '1次', PRIME, { type: 'unsupported' })], registered, UNSUPPORTED_ENABLED],
    [
      'two tiers for one company',
      [e('山田建設', '1次', PRIME), e('山田建設株式会社', '2次', '一次工業')],
      registered,
      `山田建設：同じ会社の次数・親会社が一致していません（1次・親：${PRIME} ／ 2次・親：一次工業）`,
    ],
    [
      'two parents, one without tier',
      [e('山田建設', '', '一次工業'), e('山田建設', '', '別会社工業')],
      registered,
      '山田建設：同じ会社の次数・親会社が一致していません（次数未設定・親：一次工業 ／ 次数未設定・親：別会社工業）',
    ],
    [
      'two registered companies under one key',
      [e('山田建設', '1次', PRIME)],
      [...registered, { name: '一次工業', tier: '1次', parentName: PRIME }],
      SEVERAL_REGISTERED,
    ],
    [
      'a tier against the registered one',
      [e('一次工業', '2次', '')],
      registered,
      `一次工業：登録済みの施工体制と次数・親会社が異なります。確認画面は2次・親：未設定、登録済みは1次・親：${PRIME}です。次数と直上の親会社を合わせてください`,
    ],
    ['no tier at all', [e('山田建設', '', PRIME)], registered, '山田建設：会社の次数を指定してください（現在：未設定）'],
    ['tier zero', [e('山田建設', '0次', PRIME)], registered, '山田建設：会社の次数を指定してください（現在：0次）'],
    [
      'a parent outside the project and the entries',
      [e('山田建設', '2次', '知らない工業')],
      registered,
      '山田建設：一次会社までつながる親会社を指定してください（親：知らない工業。親会社が未設定、またはこの工事と取込対象にありません）',
    ],
    [
      'no parent',
      [e('山田建設', '2次', '')],
      registered,
      '山田建設：一次会社までつながる親会社を指定してください（親：未設定。親会社が未設定、またはこの工事と取込対象にありません）',
    ],
    [
      'parents in a loop',
      [e('山田建設', '2次', '鈴木工業'), e('鈴木工業', '3次', '山田建設')],
      registered,
      '山田建設：一次会社までつながる親会社を指定してください（親：鈴木工業。親子関係が循環しています）',
    ],
    [
      'a third tier directly under a first tier',
      [e('山田建設', '3次', '一次工業')],
      registered,
      '山田建設（3次）：次数と親会社の次数が連続していません。親：一次工業株式会社（1次）の直下になる次数を指定してください',
    ],
  ])('refuses %s', (_case, entries, structure, text) => {
    expect(() => validateImportTargets(entries, PRIME, structure)).toThrow(new Error(text));
  });

  it('accepts a chain through a company that is only in the entries', () => {
    const groups = validateImportTargets([e('三次設備', '3次', '山田建設'), e('山田建設', '2次', '一次工業')], PRIME, registered);
    expect(groups.map((g) => g.name)).toEqual(['山田建設', '三次設備']);
  });

  it('does not ask the top company for a parent', () => {
    const groups = validateImportTargets([e('一次工業', '1次', '')], '一次工業株式会社', [{ name: '一次工業株式会社', tier: '1次', parentName: '' }]);
    expect(groups).toHaveLength(1);
  });
});
