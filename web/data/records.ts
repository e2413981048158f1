// Rows as the host answers them: objects keyed by column name, integers and
// reals as numbers, text as strings, NULL as null.

export interface CompanyRecord {
  id: number;
  company_name: string;
  representative: string;
  postal_code: string;
  address: string;
  phone: string;
  fax: string;
  license_number: string;
  license_type: string;
  license_expiry: string;
  insurance_number: string;
  social_insurance_number: string;
  retirement_fund_number: string;
  fiscal_month: string;
  license_trades: string;
  license_renewal_date: string;
  health_insurance_status: string;
  pension_status: string;
  emp_insurance_status: string;
  labor_insurance_number: string;
  office_symbol: string;
  employment_manager: string;
  is_own_company: number;
  ccus_jigyousha_id: string;
  extra_insurance_company: string;
  extra_insurance_number: string;
  extra_insurance_expiry: string;
  liability_insurance_company: string;
  liability_insurance_number: string;
  liability_insurance_expiry: string;
  created_at: string;
  updated_at: string;
}

export interface WorkerRow {
  id: number;
  company_id: number;
  last_name: string;
  first_name: string;
  last_name_kana: string;
  first_name_kana: string;
  birth_date: string;
  gender: string;
  postal_code: string;
  address: string;
  phone: string;
  blood_type: string;
  emergency_contact: string;
  emergency_phone: string;
  health_check_date: string;
  health_insurance_type: string;
  pension_type: string;
  employment_insurance: number;
  insurance_exempt_reason: string;
  occupation: string;
  ccus_id: string;
  ccus_level: string;
  ccus_expiry: string;
  experience_years: string;
  kentaikyo: number;
  chutaikyo: number;
  retired_at: string;
  created_at: string;
  updated_at: string;
}

export interface WorkerRecord extends WorkerRow {
  /** The employer's name; null when the company row is missing. */
  company_name: string | null;
}

export interface QualificationRecord {
  id: number;
  worker_id: number;
  qualification_name: string;
  qualification_type: string;
  acquired_date: string;
  expiry_date: string;
  certificate_number: string;
  created_at: string;
}

export interface ForeignWorkerInfoRecord {
  id: number;
  worker_id: number;
  nationality: string;
  residence_status: string;
  residence_period: string;
  residence_card_number: string;
  ccus_id: string;
  passport_number: string;
  remarks: string;
  work_category: string;
  residence_expiry: string;
  ccus_checked_date: string;
  plan_period: string;
  plan_manager: string;
  created_at: string;
  updated_at: string;
}

export interface ProjectRecord {
  id: number;
  project_name: string;
  foreign_checklist_json: string;
  /** Left out of list and page reads (see `projectReadColumns`); read through `loadWriteState`. */
  foreign_templates_json?: string;
  client_name: string;
  prime_contractor: string;
  site_address: string;
  start_date: string;
  end_date: string;
  contract_amount: number;
  site_agent: string;
  ccus_site_id: string;
  client_address: string;
  contract_office_name: string;
  contract_office_address: string;
  subcontract_office_name: string;
  subcontract_office_address: string;
  public_works: number | null;
  building_ichishiki: number | null;
  important_facility: number | null;
  submit_to: string;
  request_person: string;
  request_phone: string;
  request_email: string;
  doc_folder: string;
  keeping_method: string;
  handover_date: string;
  new_housing: number;
  status: string;
  created_at: string;
  updated_at: string;
}

interface ProjectCompanyRow {
  id: number;
  project_id: number;
  company_id: number;
  role: string;
  parent_company_id: number | null;
  contract_amount: number;
  manager_engineer: string;
  chief_engineer: string;
  specialist_engineer: string;
  site_agent_name: string;
  engineer_exclusive: string;
  contract_date: string;
  work_content: string;
  supervisor_name: string;
  manager_engineer_qual: string;
  chief_engineer_qual: string;
  specialist_work: string;
  foreign_worker_status: string;
  work_start_date: string;
  work_end_date: string;
  specific_specialty_work: string;
  assistant_engineer: string;
  assistant_engineer_qual: string;
  specialist_engineer_qual: string;
  supervisor_authority: string;
  site_agent_authority: string;
  company_snapshot: string | null;
}

/** The 29 company columns kept in an assignment's snapshot. */
type SnapshotCompanyFields = Pick<
  CompanyRecord,
  | 'company_name'
  | 'representative'
  | 'postal_code'
  | 'address'
  | 'phone'
  | 'fax'
  | 'license_number'
  | 'license_type'
  | 'license_expiry'
  | 'insurance_number'
  | 'social_insurance_number'
  | 'retirement_fund_number'
  | 'fiscal_month'
  | 'license_trades'
  | 'license_renewal_date'
  | 'health_insurance_status'
  | 'pension_status'
  | 'emp_insurance_status'
  | 'labor_insurance_number'
  | 'office_symbol'
  | 'employment_manager'
  | 'is_own_company'
  | 'ccus_jigyousha_id'
  | 'extra_insurance_company'
  | 'extra_insurance_number'
  | 'extra_insurance_expiry'
  | 'liability_insurance_company'
  | 'liability_insurance_number'
  | 'liability_insurance_expiry'
>;

/** An assignment with the company's data as it was when assigned (or live, without a snapshot). */
export type ProjectCompanyRecord = ProjectCompanyRow & SnapshotCompanyFields;

export interface ProjectWorkerRecord {
  id: number;
  project_id: number;
  worker_id: number;
  assigned_date: string;
  role_in_project: string;
  last_name: string;
  first_name: string;
  birth_date: string;
  health_check_date: string;
  blood_type: string;
  occupation: string;
  ccus_id: string;
  retired_at: string;
  company_name: string | null;
  company_is_own: number | null;
}

export interface MachineRecord {
  id: number;
  project_id: number;
  machine_name: string;
  specification: string;
  manufacturer: string;
  inspection_date: string;
  operator: string;
  qualification_name: string;
  use_period: string;
  company_id: number | null;
  machine_kind: string;
  self_inspection_date: string;
  certificate_expiry: string;
  insurance_company: string;
  insurance_expiry: string;
  created_at: string;
  company_name: string | null;
}

/** A row of one site-record table: the kind's fields by key, and the bringing company's name. */
export interface SiteRecord {
  id: number;
  project_id: number;
  company_id: number | null;
  created_at: string;
  company_name: string | null;
  [field: string]: string | number | null;
}

export interface SubmissionRequestRecord {
  id: number;
  request_id: string;
  record_kind: string | null;
  project_id: number;
  company_id: number;
  status: string;
  due_date: string;
  request_json: string;
  received_paper: string;
  answers_json: string;
  last_check_json: string;
  foreign_json: string;
  sent_at: string;
  received_at: string;
  updated_at: string;
  company_name: string | null;
}

export interface RequestItemRow {
  id: number;
  request_id: string;
  item_key: string;
  doc_key: string;
  label: string;
  status: string;
  note: string;
  expiry_date: string;
  received_at: string;
  updated_at: string;
  subject: string;
}

export interface RequestItemState extends RequestItemRow {
  /** Attachments stored under the same request and item key. */
  file_count: number;
}

export interface RequestAttachmentRecord {
  id: number;
  request_id: string;
  doc_key: string;
  file_name: string;
  file_path: string;
  file_size: number;
  sha256: string;
  expiry_date: string;
  added_at: string;
  item_key: string;
}

export interface RequestReminderRecord {
  id: number;
  request_id: string;
  sent_on: string;
  method: string;
  new_due_date: string;
  item_count: number;
  summary: string;
  created_at: string;
}

export interface DocumentRecord {
  id: number;
  project_id: number;
  document_type: string;
  generated_at: string;
  pdf_path: string;
  status: string;
  result_note: string;
}

export interface CustomDocSummary {
  id: number;
  title: string;
  what: string;
  target: string;
  default_on: number;
  template_name: string;
  has_template: 0 | 1;
}

export interface ExcelTemplateSummary {
  id: number;
  name: string;
  filename: string;
  created_at: string;
}

export interface CompanyDeletionImpact {
  workers: number;
  qualifications: number;
  requests: number;
  assignedProjects: number;
}

export interface CompanyRemovalImpact {
  children: string[];
  workers: number;
  records: number;
}

// Inputs. Values may come straight from forms: text where text belongs,
// flags as booleans or 0/1.

type Loose<T> = { [K in keyof T]?: T[K] | string | number | boolean | null };

export type CompanyInput = Loose<Omit<CompanyRecord, 'id' | 'labor_insurance_number' | 'created_at' | 'updated_at'>>;
export type WorkerInput = Loose<Omit<WorkerRow, 'id' | 'created_at' | 'updated_at'>>;
export type QualificationInput = Loose<Omit<QualificationRecord, 'id' | 'created_at'>>;
export type ForeignWorkerInfoInput = Loose<Omit<ForeignWorkerInfoRecord, 'id' | 'worker_id' | 'created_at' | 'updated_at'>>;
export type ProjectInput = Loose<
  Pick<
    ProjectRecord,
    | 'project_name'
    | 'client_name'
    | 'prime_contractor'
    | 'site_address'
    | 'start_date'
    | 'end_date'
    | 'contract_amount'
    | 'site_agent'
    | 'ccus_site_id'
    | 'status'
    | 'client_address'
    | 'contract_office_name'
    | 'contract_office_address'
    | 'subcontract_office_name'
    | 'subcontract_office_address'
    | 'public_works'
    | 'building_ichishiki'
    | 'important_facility'
  >
>;
export type ProjectConditionsInput = Loose<Pick<ProjectRecord, 'public_works' | 'building_ichishiki' | 'important_facility'>>;
export type ProjectRequestSettingsInput = Loose<Pick<ProjectRecord, 'submit_to' | 'request_person' | 'request_phone' | 'request_email'>>;

export interface ProjectKeepingPatch {
  doc_folder?: string | null;
  keeping_method?: string | null;
  handover_date?: string | null;
  new_housing?: number | boolean | null;
}

export interface ProjectCompanyPatch {
  role?: string;
  parentCompanyId?: number | null;
  contractAmount?: number | string | null;
  managerEngineer?: string;
  chiefEngineer?: string;
  specialistEngineer?: string;
  siteAgentName?: string;
  engineerExclusive?: string;
  contractDate?: string;
  workContent?: string;
  supervisorName?: string;
  managerEngineerQual?: string;
  chiefEngineerQual?: string;
  specialistWork?: string;
  foreignWorkerStatus?: string;
  workStartDate?: string;
  workEndDate?: string;
  specificSpecialtyWork?: string;
  assistantEngineer?: string;
  assistantEngineerQual?: string;
  specialistEngineerQual?: string;
  supervisorAuthority?: string;
  siteAgentAuthority?: string;
}

export type MachineInput = Loose<Omit<MachineRecord, 'id' | 'project_id' | 'created_at' | 'company_name'>>;
export type SiteRecordInput = Record<string, string | number | null | undefined>;

export interface RequestSaveInput {
  requestId: string;
  projectId: number;
  companyId: number;
  dueDate?: string | null;
  requestJson: string;
}

export interface RequestCheckUpdate {
  status: string;
  receivedPaperJson: string;
  answersJson: string;
  lastCheckJson: string;
  markReceived?: boolean;
}

export interface RequestItemStatusInput {
  requestId: string;
  itemKey: string;
  docKey: string;
  label: string;
  status: string;
  note?: string | null;
  expiryDate?: string | null;
  subject?: string | null;
}

export interface RequestItemExpiryInput {
  requestId: string;
  itemKey: string;
  docKey: string;
  label: string;
  expiryDate: string;
}

export interface ReminderInput {
  requestId: string;
  sentOn: string;
  method: string;
  newDueDate?: string | null;
  itemCount: number;
  summary: string;
}

export interface AttachmentInput {
  requestId: string;
  docKey: string;
  fileName: string;
  filePath: string;
  fileSize: number;
  sha256: string;
  expiryDate?: string | null;
  itemKey?: string | null;
}

export interface CustomDocInput {
  title: string;
  what: string;
  target: string;
  defaultOn: boolean;
  templateName: string;
  templateData?: string | null;
}
