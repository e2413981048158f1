import { describe, expect, it } from 'vitest';
import type { AcceptedRow } from './restore_check';
import { buildRestoreScript, insertRowLimit } from './restore_script';

const QUAL_KEYS = ['id', 'worker_id', 'qualification_name', 'qualification_type', 'acquired_date', 'expiry_date', 'certificate_number', 'created_at'];

function rows(table: string, keys: string[], count: number, start = 1): AcceptedRow[] {
  return Array.from({ length: count }, (_, i) => ({ table, keys, values: keys.map((k) => (k === 'id' ? start + i : `${k}${i}`)) }));
}

/** The statements between BEGIN and COMMIT, split on the joint the script uses. */
function statements(sql: string): string[] {
  expect(sql.endsWith(';')).toBe(true);
  return sql.slice(0, -1).split(';\n');
}

function parameterNumbers(statement: string): number[] {
  return [...statement.matchAll(/\$(\d+)/g)].map((m) => Number(m[1]));
}

describe('insertRowLimit', () => {
  it.each([
    [1, 200],
    [4, 200],
    [5, 180],
    [8, 112],
    [37, 24],
    [900, 1],
    [1200, 1],
  ])('%i keys → %i rows per statement', (keys, limit) => {
    expect(insertRowLimit(keys)).toBe(limit);
  });
});

describe('buildRestoreScript', () => {
  it('cuts 450 rows of 8 keys into 112, 112, 112, 112 and 2, numbering parameters across the batch', () => {
    const script = buildRestoreScript(['qualifications'], rows('qualifications', QUAL_KEYS, 450), []);
    expect(script.insertSizes).toEqual([112, 112, 112, 112, 2]);
    const parts = statements(script.sql);
    expect(parts.slice(0, 3)).toEqual(['BEGIN IMMEDIATE', 'PRAGMA defer_foreign_keys = ON', 'DELETE FROM qualifications']);
    expect(parts.at(-1)).toBe('COMMIT');
    const numbers = parts.flatMap(parameterNumbers);
    expect(numbers).toEqual(Array.from({ length: 450 * 8 + 1 }, (_, i) => i + 1));
    for (const part of parts) expect(parameterNumbers(part).length).toBeLessThanOrEqual(900);
    expect(script.values).toHaveLength(450 * 8 + 1);
    expect(parts.at(-2)).toBe(`DELETE FROM app_settings WHERE key = $${450 * 8 + 1}`);
    expect(script.values.at(-1)).toBe('restore_in_progress');
    expect(parts[3]).toMatch(
      /^INSERT OR ROLLBACK INTO qualifications \(id, worker_id, qualification_name, qualification_type, acquired_date, expiry_date, certificate_number, created_at\) VALUES \(\$1, \$2, \$3, \$4, \$5, \$6, \$7, \$8\), \(\$9, /,
    );
  });

  it('starts a new statement where the table or the key list changes', () => {
    const companies: AcceptedRow[] = [
      { table: 'companies', keys: ['id', 'company_name', 'representative'], values: [1, 'a', 'r'] },
      { table: 'companies', keys: ['id', 'company_name', 'representative'], values: [2, 'b', 'r'] },
      { table: 'companies', keys: ['id', 'representative', 'company_name'], values: [3, 'r', 'c'] },
      { table: 'companies', keys: ['id', 'representative', 'company_name'], values: [4, 'r', 'd'] },
    ];
    const workers: AcceptedRow[] = [{ table: 'workers', keys: ['id', 'company_id'], values: [1, 1] }];
    const script = buildRestoreScript(['companies', 'workers'], [...companies, ...workers], ['DELETE FROM pellumo_copies WHERE 1']);
    expect(script.insertSizes).toEqual([2, 2, 1]);
    expect(statements(script.sql)).toEqual([
      'BEGIN IMMEDIATE',
      'PRAGMA defer_foreign_keys = ON',
      'DELETE FROM workers',
      'DELETE FROM companies',
      'INSERT OR ROLLBACK INTO companies (id, company_name, representative) VALUES ($1, $2, $3), ($4, $5, $6)',
      'INSERT OR ROLLBACK INTO companies (id, representative, company_name) VALUES ($7, $8, $9), ($10, $11, $12)',
      'INSERT OR ROLLBACK INTO workers (id, company_id) VALUES ($13, $14)',
      'DELETE FROM pellumo_copies WHERE 1',
      'DELETE FROM app_settings WHERE key = $15',
      'COMMIT',
    ]);
    expect(script.values).toEqual([1, 'a', 'r', 2, 'b', 'r', 3, 'r', 'c', 4, 'r', 'd', 1, 1, 'restore_in_progress']);
  });

  it('empties restored tables children first, even those without rows', () => {
    const script = buildRestoreScript(['app_settings', 'companies', 'pellumo_copies', 'projects'], [], []);
    expect(statements(script.sql).slice(2, 6)).toEqual([
      'DELETE FROM pellumo_copies',
      'DELETE FROM app_settings',
      'DELETE FROM projects',
      'DELETE FROM companies',
    ]);
    expect(script.insertSizes).toEqual([]);
  });
});
