import { describe, expect, it } from 'vitest';
import { BACKUP_KIND_LABELS, BACKUP_TABLES, backupKindLabel, tableLabel } from './backup_tables';
import { ALL_TABLES } from '../schema_tables';

// The kinds the native store lists: "daily" and "before-" with each other kind argument.
const LISTED_KINDS = [
  'daily',
  ...[
    'import',
    'restore',
    'delete-worker',
    'delete-sample',
    'delete-company',
    'delete-project',
    'remove-company',
    'delete-custom-doc',
    'delete-sign-preset',
    'delete-master-record',
    'delete-project-record',
    'refresh-company-record',
  ].map((k) => `before-${k}`),
];

describe('backup tables and kinds', () => {
  it('lists every table of the schema once, parents before the tables pointing to them', () => {
    const names = BACKUP_TABLES.map((t) => t.table);
    expect([...names].sort()).toEqual(ALL_TABLES.map((t) => t.name).sort());
    for (const def of ALL_TABLES) {
      for (const constraint of def.constraints) {
        const parent = /REFERENCES (\w+)/.exec(constraint)?.[1];
        if (parent) expect(names.indexOf(parent), `${def.name} → ${parent}`).toBeLessThan(names.indexOf(def.name));
      }
    }
  });

  it('gives every listed kind a label, and falls back to the name itself', () => {
    expect(Object.keys(BACKUP_KIND_LABELS).sort()).toEqual([...LISTED_KINDS].sort());
    expect(backupKindLabel('before-import')).toBe('データを取り込む前（CSV・提出ファイル・Pellumoなど）');
    expect(backupKindLabel('before-something-new')).toBe('before-something-new');
    expect(backupKindLabel('constructor')).toBe('constructor');
    expect(tableLabel('request_items')).toBe('提出物の明細（受領の記録）');
    expect(tableLabel('sqlite_sequence')).toBe('sqlite_sequence');
  });
});
