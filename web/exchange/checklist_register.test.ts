import { expect, test } from 'vitest';
import { hasUndecidedTitle, linkCustomDocs } from './checklist_register';
import type { ExternalChecklistRow } from './external_types';

function row(title: string, key = ''): ExternalChecklistRow {
  return { title, key, first: true, all: false, viewpoint: '署名', note: '', source: '', companyChoices: {} };
}

test('rows without key that differ only in spaces or letter width share one custom document; existing ones are reused', async () => {
  const created: string[] = [];
  const linked = await linkCustomDocs(
    [row('安全衛生 誓約書'), row('安全衛生誓約書'), row('ＫＹ活動表'), row('KY 活動表'), row('作業員名簿', 'worker_roster'), row('持込機械届')],
    [{ id: 12, title: '持込 機械届' }],
    async (r) => {
      created.push(r.title);
      return 100 + created.length;
    },
  );
  expect(created).toEqual(['安全衛生 誓約書', 'ＫＹ活動表']);
  expect(linked.map((r) => r.customId)).toEqual(['101', '101', '102', '102', undefined, '12']);
});

test.each([
  [[row('誓約書')], false],
  [[row('誓約書'), row('  ')], true],
  [[row('書類名未確定（B7）')], true],
  [[row(' 書類名未確定（位置不明）')], true],
])('an undecided title stops the whole list (%#)', (rows, undecided) => {
  expect(hasUndecidedTitle(rows)).toBe(undecided);
});
