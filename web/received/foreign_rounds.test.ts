import { describe, expect, it, test } from 'vitest';
import { importedEntriesByCompany, parseForeignRounds, ROUNDS_BROKEN, storableRounds, type ReturnRounds } from './foreign_rounds';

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

describe('storableRounds', () => {
  it('keeps a valid copy field set cleaned, drops one of no known kind, and leaves the given record alone', () => {
    const record: ReturnRounds = {
      rounds: [
        {
          number: 1,
          receivedAt: '2026-04-01T00:00:00.000Z',
          state: 'complete',
          entries: [
            {
              id: 'a',
              copyFields: {
                kind: 'construction_license',
                fields: { licenseNumber: { value: ' 第1号 ', evidence: [{ page: 0, line: 1, term: 'x', source: 'ocr' }] } },
                reviewed: true,
              },
            },
            { id: 'b', copyFields: { kind: 'passport', fields: {} } },
          ],
        },
      ],
    };
    const stored = storableRounds(record);
    const a = stored.rounds[0].entries[0].copyFields as { fields: { licenseNumber: { value: string; evidence: unknown[] } }; reviewed?: boolean };
    expect([a.fields.licenseNumber.value, a.fields.licenseNumber.evidence, a.reviewed]).toEqual(['第1号', [], true]);
    expect('copyFields' in stored.rounds[0].entries[1]).toBe(false);
    expect(record.rounds[0].entries[1].copyFields).toEqual({ kind: 'passport', fields: {} });
  });
});
