import { describe, expect, it } from 'vitest';
import { checkTableRows, columnMap, keyText, parseBackupText, type TableInfoRow } from './restore_check';
import { RESTORE_ABORTED_TEXT } from './restore_messages';

// Column maps as "PRAGMA table_info" answers them for a few of our tables.
const pragma = (rows: [name: string, type: string, notnull: number, dflt: string | null, pk: number][]): TableInfoRow[] =>
  rows.map(([name, type, notnull, dflt_value, pk]) => ({ name, type, notnull, dflt_value, pk }));

const COMPANIES = columnMap(
  pragma([
    ['id', 'INTEGER', 0, null, 1],
    ['company_name', 'TEXT', 1, null, 0],
    ['representative', 'TEXT', 1, null, 0],
    ['is_own_company', 'INTEGER', 0, '0', 0],
  ]),
);
const WORKERS = columnMap(
  pragma([
    ['id', 'INTEGER', 0, null, 1],
    ['company_id', 'INTEGER', 1, null, 0],
    ['last_name', 'TEXT', 1, null, 0],
    ['insurance_exempt_reason', 'TEXT', 1, "''", 0],
  ]),
);
const SETTINGS = columnMap(
  pragma([
    ['key', 'TEXT', 0, null, 1],
    ['value', 'TEXT', 1, "''", 0],
  ]),
);
const HANDOFFS = columnMap(
  pragma([
    ['handoff_id', 'TEXT', 0, null, 1],
    ['format', 'TEXT', 0, null, 0],
  ]),
);
const LINKS = columnMap(
  pragma([
    ['pellumo_uuid', 'text', 0, null, 1],
    ['project_id', 'INTEGER', 1, null, 0],
  ]),
);

describe('columnMap', () => {
  it('marks only a single INTEGER primary key as the row id', () => {
    expect(COMPANIES.find((c) => c.name === 'id')?.rowidAlias).toBe(true);
    expect(SETTINGS.find((c) => c.name === 'key')?.rowidAlias).toBe(false);
    expect(LINKS[0]).toMatchObject({ type: 'TEXT', rowidAlias: false });
    const twoKeys = columnMap(
      pragma([
        ['a', 'INTEGER', 0, null, 1],
        ['b', 'INTEGER', 0, null, 2],
      ]),
    );
    expect(twoKeys.some((c) => c.rowidAlias)).toBe(false);
    expect(WORKERS.find((c) => c.name === 'insurance_exempt_reason')).toMatchObject({ notnull: true, hasDefault: true });
  });
});

describe('parseBackupText', () => {
  const unreadable = `バックアップのファイルを読めませんでした（形式が違うか、壊れています）。${RESTORE_ABORTED_TEXT}`;
  const notBackup = `このファイルには Calverond のバックアップが入っていません。${RESTORE_ABORTED_TEXT}`;
  it.each([
    ['{"data": ', unreadable],
    ['', unreadable],
    ['[]', notBackup],
    ['"text"', notBackup],
    ['null', notBackup],
    ['{"version":"1.1.0"}', notBackup],
    ['{"data":[]}', notBackup],
    ['{"data":null}', notBackup],
    ['{"data":"companies"}', notBackup],
  ])('refuses %j', (text, error) => {
    expect(parseBackupText(text)).toEqual({ ok: false, error });
  });

  it('answers the data object', () => {
    expect(parseBackupText('{"version":"9","data":{"companies":[]}}')).toEqual({ ok: true, data: { companies: [] } });
  });
});

describe('checkTableRows', () => {
  const A = RESTORE_ABORTED_TEXT;
  it.each([
    [
      'companies',
      COMPANIES,
      [{ id: 1, company_name: 'a', representative: 'b', fax_number: '03' }],
      `バックアップの「会社」に、この版に無い項目（fax_number）があります。新しい版の Calverond で作ったバックアップかもしれません。${A}`,
    ],
    [
      'companies',
      COMPANIES,
      [{ Company_Name: 'a' }],
      `バックアップの「会社」に、この版に無い項目（Company_Name）があります。新しい版の Calverond で作ったバックアップかもしれません。${A}`,
    ],
    [
      'companies',
      COMPANIES,
      [{ ['x'.repeat(45)]: 1 }],
      `バックアップの「会社」に、この版に無い項目（${'x'.repeat(40)}）があります。新しい版の Calverond で作ったバックアップかもしれません。${A}`,
    ],
    [
      'companies',
      COMPANIES,
      [{ 'id; DROP TABLE companies': 1 }],
      `バックアップの「会社」に、この版に無い項目（id; DROP TABLE companies）があります。新しい版の Calverond で作ったバックアップかもしれません。${A}`,
    ],
    [
      'companies',
      COMPANIES,
      [
        { id: 1, company_name: 'a', representative: 'b' },
        { id: '12a', company_name: 'a', representative: 'b' },
      ],
      `バックアップの「会社」の2件目の番号（id）が正しくありません。${A}`,
    ],
    ['companies', COMPANIES, [{ id: 1.5, company_name: 'a', representative: 'b' }], `バックアップの「会社」の1件目の番号（id）が正しくありません。${A}`],
    ['companies', COMPANIES, [{ id: true, company_name: 'a', representative: 'b' }], `バックアップの「会社」の1件目の番号（id）が正しくありません。${A}`],
    ['workers', WORKERS, [{}, { id: 3, company_id: 1 }], `バックアップの「作業員」の2件目に、必ず要る項目（last_name）がありません。${A}`],
    ['workers', WORKERS, [{ id: 3, company_id: 1, last_name: null }], `バックアップの「作業員」の1件目に、必ず要る項目（last_name）がありません。${A}`],
    [
      'workers',
      WORKERS,
      [{ id: 3, company_id: 1, last_name: 'x', insurance_exempt_reason: null }],
      `バックアップの「作業員」の1件目に、必ず要る項目（insurance_exempt_reason）がありません。${A}`,
    ],
    ['workers', WORKERS, [null], `バックアップの「作業員」の1件目が読めません。${A}`],
    ['workers', WORKERS, [[1, 2]], `バックアップの「作業員」の1件目が読めません。${A}`],
    ['workers', WORKERS, [{ company_id: 1, last_name: 'x' }, 'row'], `バックアップの「作業員」の2件目が読めません。${A}`],
    // Hand-edited files: a number no double holds, a text key left out, a broken character.
    [
      'companies',
      COMPANIES,
      JSON.parse('[{"company_name":"a","representative":"b","is_own_company":1e400}]'),
      `バックアップの「会社」の1件目の項目（is_own_company）の数が大きすぎて扱えません。${A}`,
    ],
    [
      'workers',
      WORKERS,
      JSON.parse('[{"company_id":1,"last_name":"x"},{"company_id":-1e400,"last_name":"y"}]'),
      `バックアップの「作業員」の2件目の項目（company_id）の数が大きすぎて扱えません。${A}`,
    ],
    ['app_settings', SETTINGS, [{ value: 'v' }], `バックアップの「設定（法令の基準額など）」の1件目に、必ず要る項目（key）がありません。${A}`],
    ['app_settings', SETTINGS, [{ key: null, value: 'v' }], `バックアップの「設定（法令の基準額など）」の1件目に、必ず要る項目（key）がありません。${A}`],
    ['pellumo_handoffs', HANDOFFS, [{ format: 'f' }], `バックアップの「Pellumoの受領記録」の1件目に、必ず要る項目（handoff_id）がありません。${A}`],
    ['pellumo_project_links', LINKS, [{ project_id: 5 }], `バックアップの「Pellumoの工事対応表」の1件目に、必ず要る項目（pellumo_uuid）がありません。${A}`],
    [
      'workers',
      WORKERS,
      JSON.parse('[{"company_id":1,"last_name":"\\ud800山田"}]'),
      `バックアップの「作業員」の1件目の項目（last_name）に、壊れた文字があります。${A}`,
    ],
    [
      'app_settings',
      SETTINGS,
      JSON.parse('[{"key":"a","value":"x\\udfff"}]'),
      `バックアップの「設定（法令の基準額など）」の1件目の項目（value）に、壊れた文字があります。${A}`,
    ],
  ])('refuses a %s row: %j', (table, columns, member, error) => {
    expect(checkTableRows(table, member, columns)).toEqual({ ok: false, error });
  });

  it("accepts rows that lean on defaults and the row id, keeping each row's own key order", () => {
    const result = checkTableRows(
      'companies',
      [
        { representative: 'r', company_name: 'c' },
        { id: '12', company_name: 'c', representative: 'r', is_own_company: null },
        { id: -4, company_name: 'c', representative: 'r' },
        {},
      ],
      COMPANIES,
    );
    expect(result).toEqual({
      ok: true,
      rows: [
        { table: 'companies', keys: ['representative', 'company_name'], values: ['r', 'c'] },
        { table: 'companies', keys: ['id', 'company_name', 'representative', 'is_own_company'], values: ['12', 'c', 'r', null] },
        { table: 'companies', keys: ['id', 'company_name', 'representative'], values: [-4, 'c', 'r'] },
      ],
    });
  });

  it('never carries the restore flag over, and counts positions over every element', () => {
    const result = checkTableRows(
      'app_settings',
      [
        { key: 'restore_in_progress', value: '2026-05-01 10:00' },
        { key: 'form.standard', value: 'mlit' },
        { key: 'x', value: null },
      ],
      SETTINGS,
    );
    expect(result).toEqual({ ok: false, error: `バックアップの「設定（法令の基準額など）」の3件目に、必ず要る項目（value）がありません。${A}` });
    const ok = checkTableRows(
      'app_settings',
      [
        { key: 'restore_in_progress', value: 'x' },
        { key: 'a', value: 'b' },
      ],
      SETTINGS,
    );
    expect(ok).toEqual({ ok: true, rows: [{ table: 'app_settings', keys: ['key', 'value'], values: ['a', 'b'] }] });
    // Whole surrogate pairs, large finite numbers and keys that look like nothing are kept.
    const kept = checkTableRows(
      'app_settings',
      [
        { key: '𠮷😀', value: '1.7976931348623157e308' },
        { key: '', value: 'b' },
      ],
      SETTINGS,
    );
    expect(kept).toMatchObject({ ok: true, rows: [{ values: ['𠮷😀', '1.7976931348623157e308'] }, { values: ['', 'b'] }] });
    expect(checkTableRows('companies', [{ company_name: 'a', representative: 'b', is_own_company: 1.7976931348623157e308 }], COMPANIES).ok).toBe(true);
  });
});

describe('keyText', () => {
  it.each([
    [7, '7'],
    ['7', '7'],
    ['007', '7'],
    ['-0', '0'],
    ['9007199254740993', '9007199254740993'],
    [2.5, '2.5'],
    ['abc', 'abc'],
    ['prime-7', 'prime-7'],
    [null, null],
  ])('%j → %j', (value, key) => {
    expect(keyText(value)).toBe(key);
  });
});
