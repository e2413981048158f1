// Joining SQL texts that each number their own parameters ($1, $2 …) into
// one text with one list of values, as the host binds a whole text at once.
import type { SqlInput } from '../host/sql';

export interface SqlPiece {
  sql: string;
  values: readonly SqlInput[];
}

/** Where the quoted text, bracketed name or comment starting at `i` ends (just past it); `i` when none starts there. */
function skipQuotedOrComment(sql: string, i: number): number {
  const c = sql[i];
  const close = c === "'" || c === '"' || c === '`' ? c : c === '[' ? ']' : null;
  if (close !== null) {
    let k = i + 1;
    while (k < sql.length) {
      if (sql[k] === close) {
        // A doubled quote stands for the quote itself inside the text.
        if (close !== ']' && sql[k + 1] === close) {
          k += 2;
          continue;
        }
        return k + 1;
      }
      k += 1;
    }
    return sql.length;
  }
  if (c === '-' && sql[i + 1] === '-') {
    const end = sql.indexOf('\n', i);
    return end < 0 ? sql.length : end + 1;
  }
  if (c === '/' && sql[i + 1] === '*') {
    const end = sql.indexOf('*/', i + 2);
    return end < 0 ? sql.length : end + 2;
  }
  return i;
}

/** The text with every parameter $N outside quotes and comments turned into $(N + offset). */
export function shiftParameters(sql: string, offset: number): string {
  if (offset === 0) return sql;
  let out = '';
  let i = 0;
  while (i < sql.length) {
    const skipped = skipQuotedOrComment(sql, i);
    if (skipped > i) {
      out += sql.slice(i, skipped);
      i = skipped;
      continue;
    }
    const number = sql[i] === '$' ? /^\d+/u.exec(sql.slice(i + 1)) : null;
    if (number) {
      out += `$${Number(number[0]) + offset}`;
      i += 1 + number[0].length;
      continue;
    }
    out += sql[i];
    i += 1;
  }
  return out;
}

/** The pieces as one text, separated by ";", each piece's parameters numbered after those of the pieces before it. */
export function joinSqlPieces(pieces: readonly SqlPiece[]): SqlPiece {
  const texts: string[] = [];
  const values: SqlInput[] = [];
  for (const piece of pieces) {
    const text = piece.sql.trim().replace(/;+$/u, '');
    if (text === '') continue;
    texts.push(shiftParameters(text, values.length));
    values.push(...piece.values);
  }
  return { sql: texts.join(';\n'), values };
}
