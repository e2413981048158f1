// A small database with a row in every table and the awkward values a backup
// must carry unchanged: NULLs, reals with all their digits, long text outside
// the basic plane, Base64 payloads, and texts that look like numbers.
import type { SqlHandle } from '../../../host/sql';
import { BACKUP_TABLE_NAMES } from '../backup_tables';

export const LONG_TEXT = '現場𠮷野家😀テスト、改行\n引用"符\'と\\記号'.repeat(400);

/** Deterministic pseudo-random bytes as Base64 (a spreadsheet template stands for itself). */
function base64Payload(size: number): string {
  const bytes = new Uint8Array(size);
  let x = 12345;
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = x >>> 24;
  }
  return Buffer.from(bytes).toString('base64');
}

export async function seedVariedRows(db: SqlHandle): Promise<void> {
  const statements: [string, (string | number | null)[]][] = [
    [
      "INSERT INTO companies (id, company_name, representative, fax, is_own_company, address) VALUES (1, '株式会社見本建設', '見本 太郎', NULL, 1, $1)",
      [LONG_TEXT],
    ],
    ["INSERT INTO companies (id, company_name, representative, postal_code) VALUES (2, '有限会社サンプル', '試験 花子', '007')", []],
    [
      "INSERT INTO workers (id, company_id, last_name, first_name, birth_date, ccus_id, employment_insurance) VALUES (10, 1, '山田', '太郎', '1980-04-01', '12345678901234', NULL)",
      [],
    ],
    ["INSERT INTO workers (id, company_id, last_name, first_name, birth_date, retired_at) VALUES (11, 2, 'Nguyễn', 'Văn An', '1999-12-31', '2026-03-31')", []],
    ["INSERT INTO qualifications (worker_id, qualification_name, expiry_date) VALUES (10, '玉掛け', NULL)", []],
    ['INSERT INTO projects (id, project_name, contract_amount, public_works) VALUES (5, $1, $2, NULL)', ['見本ビル新築工事', 0.1 + 0.2]],
    ["INSERT INTO projects (id, project_name, contract_amount, building_ichishiki) VALUES (6, '別の工事', -123456789.125, 1)", []],
    ["INSERT INTO project_companies (project_id, company_id, role, parent_company_id, contract_amount) VALUES (5, 1, 'prime', NULL, 1e15)", []],
    [
      'INSERT INTO project_companies (project_id, company_id, role, parent_company_id, company_snapshot) VALUES (5, 2, \'sub\', 1, \'{"company_name":"旧名"}\')',
      [],
    ],
    ["INSERT INTO project_workers (project_id, worker_id, role_in_project) VALUES (5, 10, '職長')", []],
    ["INSERT INTO project_machines (project_id, machine_name, company_id) VALUES (5, 'バックホウ 0.45m³', 2)", []],
    ["INSERT INTO project_vehicles (project_id, company_id, vehicle_name) VALUES (5, 1, 'ライトバン')", []],
    ["INSERT INTO project_chemicals (project_id, substance_name) VALUES (6, 'ウレタン塗料')", []],
    ["INSERT INTO project_fire_permits (project_id, work_content) VALUES (5, '溶接')", []],
    ["INSERT INTO foreign_worker_info (worker_id, nationality) VALUES (11, 'ベトナム')", []],
    ["INSERT INTO documents (project_id, document_type, pdf_path) VALUES (5, 'worker_roster', '/tmp/作業員名簿.pdf')", []],
    ["INSERT INTO excel_templates (name, filename, data) VALUES ('様式', 'form.xlsx', $1)", [base64Payload(48 * 1024)]],
    ["INSERT INTO submission_requests (request_id, project_id, company_id, request_json) VALUES ('req-5-2', 5, 2, '{\"items\":[]}')", []],
    ["INSERT INTO request_attachments (request_id, doc_key, file_name, file_size) VALUES ('prime-5', 'roster', '名簿.pdf', 1024)", []],
    ["INSERT INTO request_items (request_id, item_key, status, subject) VALUES ('req-5-2', 'roster', 'received', '名簿')", []],
    ["INSERT INTO request_reminders (request_id, sent_on, item_count) VALUES ('req-5-2', '2026-05-01', 3)", []],
    ["INSERT INTO custom_docs (title, default_on) VALUES ('安全誓約書', 0)", []],
    ["INSERT INTO app_settings (key, value) VALUES ('form.standard', 'mlit'), ('law.max_serial', '12'), ('restore_in_progress', '2026-05-01 09:00')", []],
    ["INSERT INTO pellumo_handoffs (handoff_id, format, imported_at, item_count) VALUES ('h-1', 'pellumo-safety-bundle-1', '2026-05-01T00:00:00Z', 2)", []],
    ["INSERT INTO pellumo_project_links (pellumo_uuid, project_id, linked_at) VALUES ('u-5', 5, NULL)", []],
    [
      "INSERT INTO pellumo_copies (handoff_id, item_id, worker_id, company_id, doc_type, taken_at, file_name, file_path, sha256, file_size) VALUES ('h-1', 'i-1', NULL, 1, 'license', '2026-04-01', 'a.jpg', '/x/a.jpg', 'ab', 10)",
      [],
    ],
    [
      "INSERT INTO pellumo_safety_photos (handoff_id, item_id, project_id, scene, taken_at, attach_to, file_name, file_path, sha256, file_size) VALUES ('h-1', 'i-2', 5, 'KY', '2026-04-02', 'plan', 'b.jpg', '/x/b.jpg', 'cd', 20)",
      [],
    ],
  ];
  for (const [sql, values] of statements) await db.execute(sql, values);
}

/** Every table's rows in row-id order, for comparing two databases. */
export async function tableContents(db: SqlHandle, tables: readonly string[] = BACKUP_TABLE_NAMES): Promise<Record<string, unknown[]>> {
  const out: Record<string, unknown[]> = {};
  for (const table of tables) out[table] = await db.select(`SELECT * FROM ${table} ORDER BY rowid`);
  return out;
}
