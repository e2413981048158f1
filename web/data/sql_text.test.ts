import { describe, expect, it } from 'vitest';
import { joinSqlPieces, shiftParameters } from './sql_text';

describe('shiftParameters', () => {
  it.each([
    ['plain parameters', 'UPDATE t SET a = $1 WHERE id = $2', 3, 'UPDATE t SET a = $4 WHERE id = $5'],
    ['numbers of several digits', 'VALUES ($9, $10, $11)', 1, 'VALUES ($10, $11, $12)'],
    ['a text that looks like a parameter', "SELECT '$1 円', $1", 2, "SELECT '$1 円', $3"],
    ['a doubled quote inside a text', "SELECT 'it''s $1', $1", 1, "SELECT 'it''s $1', $2"],
    ['quoted and bracketed names', 'SELECT "$1", [$2], `$3`, $1', 5, 'SELECT "$1", [$2], `$3`, $6'],
    ['line and block comments', 'SELECT $1 -- $2\n, $2 /* $3 */', 1, 'SELECT $2 -- $2\n, $3 /* $3 */'],
    ['no offset', 'SELECT $1', 0, 'SELECT $1'],
  ])('%s', (_name, sql, offset, expected) => {
    expect(shiftParameters(sql, offset)).toBe(expected);
  });
});

describe('joinSqlPieces', () => {
  it('numbers each piece after the values of the pieces before it, and drops empty pieces and closing semicolons', () => {
    const joined = joinSqlPieces([
      { sql: 'BEGIN', values: [] },
      { sql: 'INSERT INTO t (a, b) VALUES ($1, $2);', values: ['x', 1] },
      { sql: '  ', values: [] },
      { sql: 'UPDATE t SET a = $2 WHERE b = $1', values: [1, 'y'] },
      { sql: 'ROLLBACK', values: [] },
    ]);
    expect(joined).toEqual({
      sql: 'BEGIN;\nINSERT INTO t (a, b) VALUES ($1, $2);\nUPDATE t SET a = $4 WHERE b = $3;\nROLLBACK',
      values: ['x', 1, 1, 'y'],
    });
  });
});
