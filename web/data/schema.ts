// The start-up routine: creates what is missing and adds the columns an older
// database lacks. The schema has no version number, so every step is
// idempotent and the whole routine runs at every start.
import type { SqlHandle } from '../host/sql';
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS } from './site_record_kinds';
import {
  ATTACHMENT_INDEX_AFTER,
  ATTACHMENT_ITEM_INDEX,
  HANDOFF_TABLES,
  LATER_COLUMNS,
  SCHEMA_TABLES,
  SNAPSHOT_COMPANY_COLUMNS,
  UNIQUE_INDEXES,
  columnDeclaration,
  createIndexSql,
  createTableSql,
} from './schema_tables';

const IDENTIFIER = /^[A-Za-z_][A-Za-z0-9_]*$/;

function identifier(name: string): string {
  // Table, column and alias names are written into the SQL text; only plain identifiers pass.
  if (!IDENTIFIER.test(name)) throw new Error(`名前の形が不正です: ${name}`);
  return name;
}

/** The SQL expression building the snapshot object from a `companies` row under the alias `c`. */
export const SNAPSHOT_JSON_SQL =
  'json_object(' + SNAPSHOT_COMPANY_COLUMNS.map((c) => `'${c}', c.${c}`).join(', ') + ", '_recorded_at', date('now','localtime'))";

/** True in SQL when the assignment's snapshot is a JSON object; the inner CASE keeps `json_type` away from malformed text, which it would reject. */
export function snapshotIsObjectSql(rowAlias = 'pc'): string {
  const r = identifier(rowAlias);
  return `(CASE WHEN json_valid(${r}.company_snapshot) THEN json_type(${r}.company_snapshot) END) = 'object'`;
}

/**
 * The column's value from the assignment's snapshot when that is a JSON
 * object, else from the live company: damaged or imported text in the
 * snapshot must neither fail the read nor print blanks.
 */
export function snapshotColumnSql(column: string, rowAlias = 'pc', companyAlias = 'c'): string {
  const col = identifier(column);
  const c = identifier(companyAlias);
  return `CASE WHEN ${snapshotIsObjectSql(rowAlias)} THEN json_extract(${identifier(rowAlias)}.company_snapshot, '$.${col}') ELSE ${c}.${col} END`;
}

/** The 29 snapshot columns as a select list, each resolved through the snapshot. */
export const SNAPSHOT_COLUMNS_SQL = SNAPSHOT_COMPANY_COLUMNS.map((c) => `${snapshotColumnSql(c)} AS ${c}`).join(', ');

async function addColumnIfMissing(db: SqlHandle, table: string, column: string, declaration: string): Promise<boolean> {
  const info = await db.select<{ name: string }>(`PRAGMA table_info(${identifier(table)})`);
  if (info.some((row) => row.name === column)) return false;
  await db.execute(`ALTER TABLE ${identifier(table)} ADD COLUMN ${identifier(column)} ${declaration}`);
  return true;
}

async function createHandoffTables(db: SqlHandle): Promise<void> {
  for (const table of HANDOFF_TABLES) await db.execute(createTableSql(table));
}

/**
 * Moves an earlier labour insurance number into the current column when that
 * is empty, and clears the earlier one where both now agree. A differing
 * earlier number stays.
 */
async function mergeLaborInsuranceNumbers(db: SqlHandle): Promise<void> {
  await db.execute(
    'UPDATE companies SET insurance_number = TRIM(labor_insurance_number) ' +
      "WHERE TRIM(COALESCE(insurance_number, '')) = '' AND TRIM(COALESCE(labor_insurance_number, '')) != ''",
  );
  await db.execute(
    "UPDATE companies SET labor_insurance_number = '' " +
      "WHERE TRIM(COALESCE(labor_insurance_number, '')) != '' " +
      "AND TRIM(COALESCE(labor_insurance_number, '')) = TRIM(COALESCE(insurance_number, ''))",
  );
}

const SNAPSHOT_TRIGGER = 'snapshot_company_on_assignment';

/**
 * Fills the snapshots that assignments made before snapshots existed lack,
 * then replaces the trigger, so an earlier definition never survives.
 */
async function installSnapshotTrigger(db: SqlHandle): Promise<void> {
  await db.execute(
    `UPDATE project_companies SET company_snapshot = (SELECT ${SNAPSHOT_JSON_SQL} FROM companies c WHERE c.id = project_companies.company_id) ` +
      "WHERE company_snapshot IS NULL OR company_snapshot = ''",
  );
  await db.execute(`DROP TRIGGER IF EXISTS ${SNAPSHOT_TRIGGER}`);
  await db.execute(
    `CREATE TRIGGER IF NOT EXISTS ${SNAPSHOT_TRIGGER} AFTER INSERT ON project_companies\n` +
      "WHEN NEW.company_snapshot IS NULL OR NEW.company_snapshot = ''\n" +
      'BEGIN\n' +
      `  UPDATE project_companies SET company_snapshot = (SELECT ${SNAPSHOT_JSON_SQL} FROM companies c WHERE c.id = NEW.company_id) WHERE id = NEW.id;\n` +
      'END',
  );
}

export async function migrateSchema(db: SqlHandle): Promise<void> {
  for (let i = 0; i < LATER_COLUMNS.length; i++) {
    if (i === ATTACHMENT_INDEX_AFTER) await db.execute(createIndexSql(ATTACHMENT_ITEM_INDEX));
    const [table, column] = LATER_COLUMNS[i];
    await addColumnIfMissing(db, table, column, columnDeclaration(table, column));
  }
  await createHandoffTables(db);
  await mergeLaborInsuranceNumbers(db);
  await installSnapshotTrigger(db);
  // A field added to a kind becomes a column at the next start.
  for (const kind of SITE_RECORD_KIND_KEYS) {
    const def = SITE_RECORD_KINDS[kind];
    await addColumnIfMissing(db, def.table, 'company_id', 'INTEGER');
    for (const field of def.fields) await addColumnIfMissing(db, def.table, field.key, "TEXT DEFAULT ''");
  }
}

export async function createSchema(db: SqlHandle): Promise<void> {
  try {
    await db.execute('PRAGMA journal_mode = WAL');
    await db.execute('PRAGMA busy_timeout = 5000');
  } catch {
    // The host already opens the pool in write-ahead-log mode with the same timeout.
  }
  for (const table of SCHEMA_TABLES) await db.execute(createTableSql(table));
  for (const index of UNIQUE_INDEXES) await db.execute(createIndexSql(index));
  await migrateSchema(db);
}
