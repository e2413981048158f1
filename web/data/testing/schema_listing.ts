// A readable listing of a database's schema, built from sqlite_master and the
// pragmas, for comparing a database with the golden listing.
import type { SqlHandle } from '../../host/sql';

interface MasterRow {
  type: string;
  name: string;
  tbl_name: string;
}

interface ColumnRow {
  name: string;
  type: string;
  notnull: number;
  dflt_value: string | null;
  pk: number;
}

export interface ListingOptions {
  /** Sort each table's columns by name: an upgraded database appends added columns at the end. */
  sortColumns?: boolean;
}

export async function schemaListing(db: SqlHandle, options: ListingOptions = {}): Promise<string> {
  const master = await db.select<MasterRow>("SELECT type, name, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  const lines: string[] = [];
  for (const entry of master) {
    if (entry.type === 'table') {
      lines.push(`table ${entry.name}`);
      const columns = (await db.select<ColumnRow>(`PRAGMA table_info(${entry.name})`)).map(
        (c) =>
          `  column ${c.name} ${c.type}${c.notnull ? ' NOT NULL' : ''}${c.dflt_value !== null ? ` DEFAULT ${c.dflt_value}` : ''}${c.pk ? ' PRIMARY KEY' : ''}`,
      );
      if (options.sortColumns) columns.sort();
      lines.push(...columns);
      const keys = await db.select<{ table: string; from: string; to: string }>(`PRAGMA foreign_key_list(${entry.name})`);
      lines.push(...keys.map((k) => `  foreign key ${k.from} -> ${k.table}(${k.to})`).sort());
      const indexes = await db.select<{ name: string; unique: number; origin: string }>(`PRAGMA index_list(${entry.name})`);
      for (const index of [...indexes].sort((a, b) => (a.name < b.name ? -1 : 1))) {
        const cols = await db.select<{ name: string }>(`PRAGMA index_info(${index.name})`);
        const label = index.origin === 'c' ? `index ${index.name}` : `${index.origin === 'pk' ? 'primary key' : 'unique'} constraint`;
        lines.push(`  ${label} (${cols.map((c) => c.name).join(', ')})${index.unique ? ' unique' : ''}`);
      }
    } else if (entry.type === 'trigger') {
      lines.push(`trigger ${entry.name} on ${entry.tbl_name}`);
    }
  }
  return `${lines.join('\n')}\n`;
}

export interface SchemaCounts {
  tables: number;
  indexes: number;
  triggers: number;
}

/** Tables, named indexes and triggers, leaving out SQLite's own entries. */
export async function schemaCounts(db: SqlHandle): Promise<SchemaCounts> {
  const rows = await db.select<{ type: string; n: number }>("SELECT type, COUNT(*) AS n FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' GROUP BY type");
  const count = (type: string) => Number(rows.find((r) => r.type === type)?.n ?? 0);
  return { tables: count('table'), indexes: count('index'), triggers: count('trigger') };
}
