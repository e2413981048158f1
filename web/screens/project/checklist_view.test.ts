import { expect, test } from 'vitest';
import type { ExternalChecklistRow } from '../../exchange/external_types';
import { basisLine, companyChoiceOf, markText, SUBMISSION_OPTIONS, withCompanyChoice, withKey } from './checklist_view';

const row: ExternalChecklistRow = {
  title: '誓約書',
  key: '',
  first: true,
  all: null,
  viewpoint: '',
  note: '',
  source: '',
  companyChoices: { '7': true, '9': null },
  customId: '3',
};

test('"次数の指定に従う" removes the entry; the other choices store true, false or null', () => {
  expect(withCompanyChoice(row, 7, 'follow').companyChoices).toEqual({ '9': null });
  expect(withCompanyChoice(row, 8, 'false').companyChoices).toEqual({ '7': true, '8': false, '9': null });
  expect(withCompanyChoice(row, 7, 'null').companyChoices).toEqual({ '7': null, '9': null });
  expect([7, 8, 9].map((id) => companyChoiceOf(row, id))).toEqual(['true', 'follow', 'null']);
});

test('another submission clears the linked custom document', () => {
  const next = withKey(row, 'safety_plan');
  expect(next.key).toBe('safety_plan');
  expect('customId' in next).toBe(false);
});

test('marks, basis line and the 24 submissions', () => {
  expect([true, false, null].map(markText)).toEqual(['（必要）', '（不要）', '（未確定）']);
  expect(basisLine(row)).toBe('基準：要求側の指定 ／ 確認の観点：指定なし');
  expect(basisLine({ source: '一覧.xlsx／SHA-256:ab／表／B4', viewpoint: '有効期限' })).toBe('基準：一覧.xlsx／SHA-256:ab／表／B4 ／ 確認の観点：有効期限');
  expect(SUBMISSION_OPTIONS).toHaveLength(25);
  expect(new Set(SUBMISSION_OPTIONS.map(([, t]) => t)).size).toBe(25);
});
