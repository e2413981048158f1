import { expect, test } from 'vitest';
import { fullRequest } from '../exchange/testing/request_fixture';
import { kitFolderTooDeepMessage, planRequestKits } from './request_kits';

const request = fullRequest({ created_at: '2026-12-01' });
const stem = `提出依頼_${request.project.name}_${request.target.company_name}_2026-12-01`;

test('names already in the folder move the whole kit to the next free stem, compared ignoring case', () => {
  const existing = [`${stem}_依頼書.pdf`, `${stem}_2_Calverond用.JSON`];
  const [a, b] = planRequestKits(
    '/kits',
    [
      {
        companyId: 1,
        request,
        templates: [
          { name: 'アンケート.xlsx', data: '' },
          { name: 'アンケート.xlsx', data: '' },
        ],
      },
      { companyId: 2, request, templates: [] },
    ],
    existing,
  );
  expect(a.stem).toBe(`${stem}_3`);
  expect(a.templates.map((t) => t.path)).toEqual([`/kits/${stem}_3_様式_アンケート.xlsx`, `/kits/${stem}_3_様式_アンケート_2.xlsx`]);
  expect(b.stem).toBe(`${stem}_4`);
});

test("the first path over its limit refuses the run, with the example of the path's own platform", () => {
  const deep = 'C:\\' + 'd'.repeat(185);
  expect(() => planRequestKits(deep, [{ companyId: 1, request, templates: [] }], [])).toThrow(kitFolderTooDeepMessage(`${deep}\\${stem}_入力用シート.xlsx`));
  expect(kitFolderTooDeepMessage('C:\\a\\b.pdf')).toContain('浅い場所（例: C:\\工事書類）');
  expect(kitFolderTooDeepMessage('/a/b.pdf')).toContain('浅い場所（例: ~/工事書類）');
});
