// The submission request as it travels between a prime contractor and a
// subcontractor (a JSON file, and the `request_json` column of stored requests).
import type { RequiredDocRecord, TriState } from '../rules/required_docs';

export const SUBMISSION_REQUEST_KIND = 'Calverond-SubmissionRequest';
export const SUBMISSION_REQUEST_VERSION = '1.0.0';

interface RequestProject {
  name: string;
  client_name: string;
  site_address: string;
  start_date: string;
  end_date: string;
  public_works: boolean | null;
  building_ichishiki: boolean | null;
}

interface RequestPrime {
  company_name: string;
  license_number: string;
}

interface RequestRequester {
  company_name: string;
  person: string;
  phone: string;
  email: string;
  submit_to: string;
}

interface RequestTarget {
  company_name: string;
  /** A tier word such as "1次". */
  role: string;
  parent_company_name: string;
  /** 0 when not set. */
  contract_amount: number;
  contract_date: string;
  work_content: string;
  work_start_date: string;
  work_end_date: string;
}

interface RequestLedger {
  status: TriState;
  reason: string;
}

/** One document of the request: the determination's record; `key` may be any text in files from elsewhere. */
export type RequestDoc = Omit<RequiredDocRecord, 'key'> & { key: string };

interface RequestElectronicConsent {
  obtained: boolean;
  date: string;
}

interface RequestCustomDoc {
  id: string | number;
  title: string;
  what: string;
  target: 'company' | 'worker';
  template_name: string;
  [member: string]: unknown;
}

export interface SubmissionRequest {
  kind: typeof SUBMISSION_REQUEST_KIND;
  version: string;
  request_id: string;
  /** The issue date "YYYY-MM-DD". */
  created_at: string;
  due_date: string;
  project: RequestProject;
  prime: RequestPrime;
  requester: RequestRequester;
  target: RequestTarget;
  ledger: RequestLedger;
  exclusive_required: TriState;
  docs: RequestDoc[];
  electronic_consent: RequestElectronicConsent;
  note: string;
  custom_docs?: RequestCustomDoc[];
  /** Rows of the project's external checklist, when it has one. */
  foreign_checklist?: Record<string, unknown>[];
  /** Field bases of the project's stored prime forms; always written, possibly empty. */
  foreign_bases: Record<string, unknown>[];
}
