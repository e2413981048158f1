// The stored format: every table with its columns as the create statement
// declares them, the indexes, and the columns that later versions added.
// A column added to an existing database gets exactly the declaration here.
import { SITE_RECORD_KIND_KEYS, SITE_RECORD_KINDS } from './site_record_kinds';

type ColumnDef = readonly [name: string, declaration: string];

export interface TableDef {
  name: string;
  columns: readonly ColumnDef[];
  /** Table constraints after the columns (foreign keys, multi-column UNIQUE). */
  constraints: readonly string[];
}

const ID: ColumnDef = ['id', 'INTEGER PRIMARY KEY AUTOINCREMENT'];
const TEXT = "TEXT DEFAULT ''";
const NOW = "TEXT DEFAULT (datetime('now','localtime'))";
const CREATED_AT: ColumnDef = ['created_at', NOW];
const UPDATED_AT: ColumnDef = ['updated_at', NOW];

function text(...names: string[]): ColumnDef[] {
  return names.map((n) => [n, TEXT] as const);
}

const fk = (column: string, target: string) => `FOREIGN KEY (${column}) REFERENCES ${target}`;

const COMPANIES: TableDef = {
  name: 'companies',
  columns: [
    ID,
    ['company_name', 'TEXT NOT NULL'],
    ['representative', 'TEXT NOT NULL'],
    ...text(
      'postal_code',
      'address',
      'phone',
      'fax',
      'license_number',
      'license_type',
      'license_expiry',
      'insurance_number',
      'social_insurance_number',
      'retirement_fund_number',
      'fiscal_month',
      'license_trades',
      'license_renewal_date',
      'health_insurance_status',
      'pension_status',
      'emp_insurance_status',
      'labor_insurance_number',
      'office_symbol',
      'employment_manager',
    ),
    ['is_own_company', 'INTEGER DEFAULT 0'],
    ...text(
      'ccus_jigyousha_id',
      'extra_insurance_company',
      'extra_insurance_number',
      'extra_insurance_expiry',
      'liability_insurance_company',
      'liability_insurance_number',
      'liability_insurance_expiry',
    ),
    CREATED_AT,
    UPDATED_AT,
  ],
  constraints: [],
};

const WORKERS: TableDef = {
  name: 'workers',
  columns: [
    ID,
    ['company_id', 'INTEGER NOT NULL'],
    ['last_name', 'TEXT NOT NULL'],
    ['first_name', 'TEXT NOT NULL'],
    ...text('last_name_kana', 'first_name_kana'),
    ['birth_date', 'TEXT NOT NULL'],
    ...text(
      'gender',
      'postal_code',
      'address',
      'phone',
      'blood_type',
      'emergency_contact',
      'emergency_phone',
      'health_check_date',
      'health_insurance_type',
      'pension_type',
    ),
    ['employment_insurance', 'INTEGER DEFAULT 1'],
    ['insurance_exempt_reason', "TEXT NOT NULL DEFAULT ''"],
    ...text('occupation', 'ccus_id', 'ccus_level', 'ccus_expiry', 'experience_years'),
    ['kentaikyo', 'INTEGER DEFAULT 0'],
    ['chutaikyo', 'INTEGER DEFAULT 0'],
    ...text('retired_at'),
    CREATED_AT,
    UPDATED_AT,
  ],
  constraints: [fk('company_id', 'companies(id)')],
};

const QUALIFICATIONS: TableDef = {
  name: 'qualifications',
  columns: [
    ID,
    ['worker_id', 'INTEGER NOT NULL'],
    ['qualification_name', 'TEXT NOT NULL'],
    ...text('qualification_type', 'acquired_date', 'expiry_date', 'certificate_number'),
    CREATED_AT,
  ],
  constraints: [fk('worker_id', 'workers(id)')],
};

const PROJECTS: TableDef = {
  name: 'projects',
  columns: [
    ID,
    ['project_name', 'TEXT NOT NULL'],
    ['foreign_checklist_json', "TEXT DEFAULT '[]'"],
    ['foreign_templates_json', `TEXT DEFAULT '{"templates":[],"completed":[]}'`],
    ...text('client_name', 'prime_contractor', 'site_address', 'start_date', 'end_date'),
    ['contract_amount', 'REAL DEFAULT 0'],
    ...text(
      'site_agent',
      'ccus_site_id',
      'client_address',
      'contract_office_name',
      'contract_office_address',
      'subcontract_office_name',
      'subcontract_office_address',
    ),
    ['public_works', 'INTEGER DEFAULT NULL'],
    ['building_ichishiki', 'INTEGER DEFAULT NULL'],
    ['important_facility', 'INTEGER DEFAULT NULL'],
    ...text('submit_to', 'request_person', 'request_phone', 'request_email', 'doc_folder', 'keeping_method', 'handover_date'),
    ['new_housing', 'INTEGER DEFAULT 0'],
    ['status', "TEXT DEFAULT 'active'"],
    CREATED_AT,
    UPDATED_AT,
  ],
  constraints: [],
};

const PROJECT_COMPANIES: TableDef = {
  name: 'project_companies',
  columns: [
    ID,
    ['project_id', 'INTEGER NOT NULL'],
    ['company_id', 'INTEGER NOT NULL'],
    ['role', 'TEXT NOT NULL'],
    ['parent_company_id', 'INTEGER'],
    ['contract_amount', 'REAL DEFAULT 0'],
    ...text(
      'manager_engineer',
      'chief_engineer',
      'specialist_engineer',
      'site_agent_name',
      'engineer_exclusive',
      'contract_date',
      'work_content',
      'supervisor_name',
      'manager_engineer_qual',
      'chief_engineer_qual',
      'specialist_work',
      'foreign_worker_status',
      'work_start_date',
      'work_end_date',
    ),
    ['specific_specialty_work', "TEXT DEFAULT '非該当'"],
    ...text('assistant_engineer', 'assistant_engineer_qual', 'specialist_engineer_qual', 'supervisor_authority', 'site_agent_authority'),
    ['company_snapshot', 'TEXT DEFAULT NULL'],
  ],
  constraints: [fk('project_id', 'projects(id)'), fk('company_id', 'companies(id)')],
};

const PROJECT_WORKERS: TableDef = {
  name: 'project_workers',
  columns: [ID, ['project_id', 'INTEGER NOT NULL'], ['worker_id', 'INTEGER NOT NULL'], ...text('assigned_date', 'role_in_project')],
  constraints: [fk('project_id', 'projects(id)'), fk('worker_id', 'workers(id)')],
};

const PROJECT_MACHINES: TableDef = {
  name: 'project_machines',
  columns: [
    ID,
    ['project_id', 'INTEGER NOT NULL'],
    ['machine_name', 'TEXT NOT NULL'],
    ...text('specification', 'manufacturer', 'inspection_date', 'operator', 'qualification_name', 'use_period'),
    ['company_id', 'INTEGER'],
    ...text('machine_kind', 'self_inspection_date', 'certificate_expiry', 'insurance_company', 'insurance_expiry'),
    CREATED_AT,
  ],
  constraints: [fk('project_id', 'projects(id)')],
};

/** A site-record table: ids, then one text column per field of the kind, then the creation time. */
const SITE_RECORD_TABLE_DEFS: readonly TableDef[] = SITE_RECORD_KIND_KEYS.map((kind) => ({
  name: SITE_RECORD_KINDS[kind].table,
  columns: [
    ID,
    ['project_id', 'INTEGER NOT NULL'] as const,
    ['company_id', 'INTEGER'] as const,
    ...SITE_RECORD_KINDS[kind].fields.map((f) => [f.key, TEXT] as const),
    CREATED_AT,
  ],
  constraints: [fk('project_id', 'projects(id)')],
}));

const REQUEST_ATTACHMENTS: TableDef = {
  name: 'request_attachments',
  columns: [
    ID,
    ['request_id', 'TEXT NOT NULL'],
    ['doc_key', 'TEXT NOT NULL'],
    ['file_name', "TEXT NOT NULL DEFAULT ''"],
    ['file_path', "TEXT NOT NULL DEFAULT ''"],
    ['file_size', 'INTEGER DEFAULT 0'],
    ...text('sha256', 'expiry_date'),
    ['added_at', NOW],
    ...text('item_key'),
  ],
  constraints: [],
};

/** `subject` is not in the create statement: every database gains it through the migration. */
const REQUEST_ITEMS: TableDef = {
  name: 'request_items',
  columns: [
    ID,
    ['request_id', 'TEXT NOT NULL'],
    ['item_key', 'TEXT NOT NULL'],
    ...text('doc_key', 'label'),
    ['status', "TEXT DEFAULT 'pending'"],
    ...text('note', 'expiry_date', 'received_at'),
    UPDATED_AT,
  ],
  constraints: [],
};

const REQUEST_ITEMS_SUBJECT: ColumnDef = ['subject', TEXT];

const REQUEST_REMINDERS: TableDef = {
  name: 'request_reminders',
  columns: [
    ID,
    ['request_id', 'TEXT NOT NULL'],
    ['sent_on', 'TEXT NOT NULL'],
    ...text('method', 'new_due_date'),
    ['item_count', 'INTEGER DEFAULT 0'],
    ...text('summary'),
    CREATED_AT,
  ],
  constraints: [],
};

const CUSTOM_DOCS: TableDef = {
  name: 'custom_docs',
  columns: [
    ID,
    ['title', 'TEXT NOT NULL'],
    ...text('what'),
    ['target', "TEXT DEFAULT 'company'"],
    ['default_on', 'INTEGER DEFAULT 1'],
    ...text('template_name', 'template_data'),
    CREATED_AT,
    UPDATED_AT,
  ],
  constraints: [],
};

const APP_SETTINGS: TableDef = {
  name: 'app_settings',
  columns: [['key', 'TEXT PRIMARY KEY'], ['value', "TEXT NOT NULL DEFAULT ''"], UPDATED_AT],
  constraints: [],
};

const EXCEL_TEMPLATES: TableDef = {
  name: 'excel_templates',
  columns: [ID, ['name', 'TEXT NOT NULL'], ...text('filename'), ['data', 'TEXT NOT NULL'], CREATED_AT],
  constraints: [],
};

const FOREIGN_WORKER_INFO: TableDef = {
  name: 'foreign_worker_info',
  columns: [
    ID,
    ['worker_id', 'INTEGER NOT NULL UNIQUE'],
    ...text(
      'nationality',
      'residence_status',
      'residence_period',
      'residence_card_number',
      'ccus_id',
      'passport_number',
      'remarks',
      'work_category',
      'residence_expiry',
      'ccus_checked_date',
      'plan_period',
      'plan_manager',
    ),
    CREATED_AT,
    UPDATED_AT,
  ],
  constraints: [fk('worker_id', 'workers(id)')],
};

const DOCUMENTS: TableDef = {
  name: 'documents',
  columns: [
    ID,
    ['project_id', 'INTEGER NOT NULL'],
    ['document_type', 'TEXT NOT NULL'],
    ['generated_at', NOW],
    ...text('pdf_path'),
    ['status', "TEXT DEFAULT 'draft'"],
    ...text('result_note'),
  ],
  constraints: [fk('project_id', 'projects(id)')],
};

const SUBMISSION_REQUESTS: TableDef = {
  name: 'submission_requests',
  columns: [
    ID,
    ['request_id', 'TEXT NOT NULL UNIQUE'],
    ['record_kind', "TEXT NOT NULL DEFAULT 'request'"],
    ['project_id', 'INTEGER NOT NULL'],
    ['company_id', 'INTEGER NOT NULL'],
    ['status', "TEXT DEFAULT 'sent'"],
    ...text('due_date'),
    ['request_json', 'TEXT NOT NULL'],
    ['received_paper', "TEXT DEFAULT '[]'"],
    ['answers_json', "TEXT DEFAULT '{}'"],
    ...text('last_check_json'),
    ['foreign_json', `TEXT DEFAULT '{"rounds":[]}'`],
    ['sent_at', NOW],
    ...text('received_at'),
    UPDATED_AT,
  ],
  constraints: [fk('project_id', 'projects(id)'), fk('company_id', 'companies(id)')],
};

/** The tables of the schema routine, in creation order. */
export const SCHEMA_TABLES: readonly TableDef[] = [
  COMPANIES,
  WORKERS,
  QUALIFICATIONS,
  PROJECTS,
  PROJECT_COMPANIES,
  PROJECT_WORKERS,
  PROJECT_MACHINES,
  ...SITE_RECORD_TABLE_DEFS,
  REQUEST_ATTACHMENTS,
  REQUEST_ITEMS,
  REQUEST_REMINDERS,
  CUSTOM_DOCS,
  APP_SETTINGS,
  EXCEL_TEMPLATES,
  FOREIGN_WORKER_INFO,
  DOCUMENTS,
  SUBMISSION_REQUESTS,
];

// The hand-off tables of the sibling product's import.

const PELLUMO_HANDOFFS: TableDef = {
  name: 'pellumo_handoffs',
  columns: [
    ['handoff_id', 'TEXT PRIMARY KEY'],
    ['format', 'TEXT NOT NULL'],
    ['imported_at', 'TEXT NOT NULL'],
    ['item_count', 'INTEGER NOT NULL'],
  ],
  constraints: [],
};

const PELLUMO_PROJECT_LINKS: TableDef = {
  name: 'pellumo_project_links',
  columns: [
    ['pellumo_uuid', 'TEXT PRIMARY KEY'],
    ['project_id', 'INTEGER NOT NULL'],
    ['linked_at', 'TEXT'],
  ],
  constraints: [fk('project_id', 'projects(id)')],
};

const PELLUMO_COPIES: TableDef = {
  name: 'pellumo_copies',
  columns: [
    ID,
    ['handoff_id', 'TEXT NOT NULL'],
    ['item_id', 'TEXT NOT NULL'],
    ['worker_id', 'INTEGER'],
    ['company_id', 'INTEGER NOT NULL'],
    ['doc_type', 'TEXT NOT NULL'],
    ['taken_at', 'TEXT NOT NULL'],
    ...text('expiry_date', 'note'),
    ['file_name', 'TEXT NOT NULL'],
    ['file_path', 'TEXT NOT NULL'],
    ['sha256', 'TEXT NOT NULL'],
    ['file_size', 'INTEGER NOT NULL'],
  ],
  constraints: [
    'UNIQUE(handoff_id, item_id, file_name)',
    fk('handoff_id', 'pellumo_handoffs(handoff_id)'),
    fk('worker_id', 'workers(id)'),
    fk('company_id', 'companies(id)'),
  ],
};

const PELLUMO_SAFETY_PHOTOS: TableDef = {
  name: 'pellumo_safety_photos',
  columns: [
    ID,
    ['handoff_id', 'TEXT NOT NULL'],
    ['item_id', 'TEXT NOT NULL'],
    ['project_id', 'INTEGER NOT NULL'],
    ['scene', 'TEXT NOT NULL'],
    ...text('title'),
    ['taken_at', 'TEXT NOT NULL'],
    ...text('doc_hint'),
    ['attach_to', 'TEXT NOT NULL'],
    ['file_name', 'TEXT NOT NULL'],
    ['file_path', 'TEXT NOT NULL'],
    ['sha256', 'TEXT NOT NULL'],
    ['file_size', 'INTEGER NOT NULL'],
  ],
  constraints: ['UNIQUE(handoff_id, item_id)', fk('handoff_id', 'pellumo_handoffs(handoff_id)'), fk('project_id', 'projects(id)')],
};

export const HANDOFF_TABLES: readonly TableDef[] = [PELLUMO_HANDOFFS, PELLUMO_PROJECT_LINKS, PELLUMO_COPIES, PELLUMO_SAFETY_PHOTOS];

/** All 23 tables. */
export const ALL_TABLES: readonly TableDef[] = [...SCHEMA_TABLES, ...HANDOFF_TABLES];

export interface IndexDef {
  name: string;
  table: string;
  columns: readonly string[];
  unique: boolean;
}

export const UNIQUE_INDEXES: readonly IndexDef[] = [
  { name: 'idx_project_companies_unique', table: 'project_companies', columns: ['project_id', 'company_id'], unique: true },
  { name: 'idx_project_workers_unique', table: 'project_workers', columns: ['project_id', 'worker_id'], unique: true },
  { name: 'idx_submission_requests_unique', table: 'submission_requests', columns: ['project_id', 'company_id'], unique: true },
  { name: 'idx_request_items_unique', table: 'request_items', columns: ['request_id', 'item_key'], unique: true },
];

export const ATTACHMENT_ITEM_INDEX: IndexDef = {
  name: 'idx_request_attachments_item',
  table: 'request_attachments',
  columns: ['request_id', 'item_key'],
  unique: false,
};

/** The columns that later versions added, in the order the start-up routine looks for them. */
export const LATER_COLUMNS: readonly (readonly [table: string, column: string])[] = [
  // 1–10
  ['submission_requests', 'record_kind'],
  ['projects', 'foreign_checklist_json'],
  ['projects', 'foreign_templates_json'],
  ['submission_requests', 'foreign_json'],
  ['companies', 'fiscal_month'],
  ['projects', 'site_agent'],
  ['workers', 'occupation'],
  ['workers', 'ccus_id'],
  ['workers', 'kentaikyo'],
  ['workers', 'chutaikyo'],
  // 11–18
  ['companies', 'license_trades'],
  ['companies', 'license_renewal_date'],
  ['companies', 'health_insurance_status'],
  ['companies', 'pension_status'],
  ['companies', 'emp_insurance_status'],
  ['companies', 'labor_insurance_number'],
  ['companies', 'office_symbol'],
  ['companies', 'employment_manager'],
  // 19–31
  ['project_companies', 'company_snapshot'],
  ['project_companies', 'manager_engineer'],
  ['project_companies', 'chief_engineer'],
  ['project_companies', 'specialist_engineer'],
  ['project_companies', 'site_agent_name'],
  ['project_companies', 'engineer_exclusive'],
  ['project_companies', 'contract_date'],
  ['project_companies', 'work_content'],
  ['project_companies', 'supervisor_name'],
  ['project_companies', 'manager_engineer_qual'],
  ['project_companies', 'chief_engineer_qual'],
  ['project_companies', 'specialist_work'],
  ['project_companies', 'foreign_worker_status'],
  // 32–40
  ['companies', 'is_own_company'],
  ['documents', 'result_note'],
  ['companies', 'ccus_jigyousha_id'],
  ['projects', 'ccus_site_id'],
  ['workers', 'ccus_level'],
  ['workers', 'ccus_expiry'],
  ['workers', 'experience_years'],
  ['workers', 'retired_at'],
  ['workers', 'insurance_exempt_reason'],
  // 41–45
  ['projects', 'client_address'],
  ['projects', 'contract_office_name'],
  ['projects', 'contract_office_address'],
  ['projects', 'subcontract_office_name'],
  ['projects', 'subcontract_office_address'],
  // 46–53
  ['project_companies', 'work_start_date'],
  ['project_companies', 'work_end_date'],
  ['project_companies', 'specific_specialty_work'],
  ['project_companies', 'assistant_engineer'],
  ['project_companies', 'assistant_engineer_qual'],
  ['project_companies', 'specialist_engineer_qual'],
  ['project_companies', 'supervisor_authority'],
  ['project_companies', 'site_agent_authority'],
  // 54–60
  ['projects', 'public_works'],
  ['projects', 'building_ichishiki'],
  ['projects', 'important_facility'],
  ['projects', 'submit_to'],
  ['projects', 'request_person'],
  ['projects', 'request_phone'],
  ['projects', 'request_email'],
  // 61–71
  ['project_machines', 'company_id'],
  ['foreign_worker_info', 'work_category'],
  ['foreign_worker_info', 'residence_expiry'],
  ['foreign_worker_info', 'ccus_checked_date'],
  ['foreign_worker_info', 'plan_period'],
  ['foreign_worker_info', 'plan_manager'],
  ['project_machines', 'machine_kind'],
  ['project_machines', 'self_inspection_date'],
  ['project_machines', 'certificate_expiry'],
  ['project_machines', 'insurance_company'],
  ['project_machines', 'insurance_expiry'],
  // 72–77
  ['companies', 'extra_insurance_company'],
  ['companies', 'extra_insurance_number'],
  ['companies', 'extra_insurance_expiry'],
  ['companies', 'liability_insurance_company'],
  ['companies', 'liability_insurance_number'],
  ['companies', 'liability_insurance_expiry'],
  // 78–83
  ['request_attachments', 'item_key'],
  ['request_items', 'subject'],
  ['projects', 'doc_folder'],
  ['projects', 'keeping_method'],
  ['projects', 'handover_date'],
  ['projects', 'new_housing'],
];

/** The attachment index is created after this many later columns. */
export const ATTACHMENT_INDEX_AFTER = 78;

/** The declaration of a column as its table gives it. */
export function columnDeclaration(table: string, column: string): string {
  if (table === REQUEST_ITEMS.name && column === REQUEST_ITEMS_SUBJECT[0]) return REQUEST_ITEMS_SUBJECT[1];
  const def = ALL_TABLES.find((t) => t.name === table);
  const col = def?.columns.find((c) => c[0] === column);
  if (!col) throw new Error(`列の定義がありません: ${table}.${column}`);
  return col[1];
}

/** The create statement of a table (CREATE TABLE IF NOT EXISTS). */
export function createTableSql(def: TableDef): string {
  const parts = [...def.columns.map(([n, d]) => `${n} ${d}`), ...def.constraints];
  return `CREATE TABLE IF NOT EXISTS ${def.name} (\n  ${parts.join(',\n  ')}\n)`;
}

export function createIndexSql(index: IndexDef): string {
  return `CREATE ${index.unique ? 'UNIQUE ' : ''}INDEX IF NOT EXISTS ${index.name} ON ${index.table}(${index.columns.join(', ')})`;
}

/** The company columns a project assignment keeps as its snapshot, in snapshot order. */
export const SNAPSHOT_COMPANY_COLUMNS: readonly string[] = [
  'company_name',
  'representative',
  'postal_code',
  'address',
  'phone',
  'fax',
  'license_number',
  'license_type',
  'license_expiry',
  'insurance_number',
  'social_insurance_number',
  'retirement_fund_number',
  'fiscal_month',
  'license_trades',
  'license_renewal_date',
  'health_insurance_status',
  'pension_status',
  'emp_insurance_status',
  'labor_insurance_number',
  'office_symbol',
  'employment_manager',
  'is_own_company',
  'ccus_jigyousha_id',
  'extra_insurance_company',
  'extra_insurance_number',
  'extra_insurance_expiry',
  'liability_insurance_company',
  'liability_insurance_number',
  'liability_insurance_expiry',
];
