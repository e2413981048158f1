import { expect, test } from 'vitest';
import { importedEntriesByCompany, parseForeignRounds, ROUNDS_BROKEN } from './foreign_rounds';

test.each([['{'], ['[]'], ['{"rounds":{}}'], ['null']])('parseForeignRounds refuses %s', (text) => {
  expect(() => parseForeignRounds(text)).toThrow(ROUNDS_BROKEN);
});

test('parseForeignRounds: empty text is no rounds', () => {
  expect(parseForeignRounds('  ')).toEqual({ rounds: [] });
});

test('a later round replaces the earlier entries of the same company and form only; failed entries do not count', () => {
  const sheet = (form: string) => ({ form }) as never;
  const record = parseForeignRounds(
    JSON.stringify({
      rounds: [
        {
          number: 2,
          entries: [
            { id: 'x', companyId: 1, sheets: [sheet('roster')], outcome: 'imported' },
            { id: 'y', companyId: 1, sheets: [sheet('machine')], outcome: 'failed' },
          ],
        },
        {
          number: 1,
          entries: [
            { id: 'a', companyId: 1, sheets: [sheet('roster')], outcome: 'imported' },
            { id: 'b', companyId: 1, sheets: [sheet('machine')], outcome: 'imported' },
            { id: 'c', companyId: 2, sheets: [sheet('roster')], outcome: 'imported' },
            { id: 'd', companyId: 1, docKey: 'license_copy', type: 'copy', outcome: 'imported' },
          ],
        },
      ],
    }),
  );
  const got = importedEntriesByCompany(record).map((e) => [e.id, e.roundNumber]);
  expect(got.sort()).toEqual(
    [
      ['2:x', 2],
      ['1:b', 1],
      ['1:c', 1],
      ['1:d', 1],
    ].sort(),
  );
});
