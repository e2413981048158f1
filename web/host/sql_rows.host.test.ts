// The rows of a select travel as one JSON text written as SQLite steps. The
// text of a 10,000-row answer is pinned by its hash: the interface and the
// backups read these bytes, so a faster writer must not change one of them.
import { createHash } from 'node:crypto';
import { expect, inject, it } from 'vitest';
import { DATABASE_URL } from './sql';
import { invoke } from './invoke';

// Thirty columns of every kind SQLite answers: whole numbers at the edges,
// reals, Japanese text, texts with quotes, back slashes and control
// characters, bytes that are not UTF-8, blobs, nulls, and a name twice.
const ROWS_SQL = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
SELECT i AS id, i * 7919 % 10007 AS a, -i AS b, i * 1.5 AS r1, i / 3.0 AS r2, 1.0 / i AS r3,
  CASE WHEN i % 97 = 0 THEN 9223372036854775807 WHEN i % 89 = 0 THEN -9223372036854775808 ELSE i END AS edge,
  '作業員' || i AS name, 'サギョウイン' AS kana, printf('%05d', i) AS code,
  'say "hi" \\ back' AS quoted, char(9, 10, 13, 1, 31, 127) || i AS controls,
  CASE WHEN i % 5 = 0 THEN NULL ELSE 'x' END AS maybe, '𠮷野家 😀' AS wide,
  CASE WHEN i % 11 = 0 THEN CAST(x'ff41' AS TEXT) ELSE 'ok' END AS bad_utf8,
  CASE WHEN i % 13 = 0 THEN x'00ff10' ELSE NULL END AS bytes,
  date('2020-01-01', '+' || i || ' days') AS day, i % 2 = 0 AS flag, '' AS empty,
  '東京都千代田区' || i || '-1' AS address, i * 1e300 AS huge, -0.0 AS negzero,
  0.1 + 0.2 AS sum, 'col' AS c24, 'col' AS c25, 'col' AS c26, 'col' AS c27, 'col' AS c28,
  'first' AS twice, 'second' AS twice
FROM n`;

it('a 10,000-row answer keeps its bytes', async () => {
  await invoke('plugin:sql|load', { db: DATABASE_URL });
  const host = inject('host');
  const res = await fetch(`${host.base}/${encodeURIComponent('plugin:sql|select')}`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Calverond-Token': host.token },
    body: JSON.stringify({ db: DATABASE_URL, query: ROWS_SQL, values: [] }),
  });
  expect(res.status).toBe(200);
  const body = Buffer.from(await res.arrayBuffer());
  const rows = JSON.parse(body.toString('utf8')) as Record<string, unknown>[];
  expect(rows).toHaveLength(10_000);
  expect(Object.keys(rows[0])).toHaveLength(29); // thirty columns, one name twice
  expect(rows[12]).toMatchObject({ bytes: [0, 255, 16], twice: 'second' });
  expect(createHash('sha256').update(body).digest('hex')).toBe('ecfab4d468dde54ed7d1ed1e917d5e4b8cd48abd2a78cb7405807df4261d62af');
});
