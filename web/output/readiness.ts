// Whether a project is ready for a document: counts read in one statement,
// the requirements of each document type, and the sentences that tell the
// user what to register first.
import type { SqlHandle } from '../host/sql';
import { retiredSql } from '../data/retirement';
import { todayIso } from '../data/dates';
import { wording, type UiText } from '../core/terminology';

/**
 * A project lacks what a document needs; the message is one sentence per line,
 * all of it the system's own wording (`text` is it ready to be shown).
 */
export class DocNotReadyError extends Error {
  readonly text: UiText;
  constructor(message: string) {
    const text = wording(message);
    super(text);
    this.text = text;
    this.name = 'DocNotReadyError';
  }
}

export function isDocNotReady(e: unknown): e is DocNotReadyError {
  return e instanceof DocNotReadyError || (e instanceof Error && e.name === 'DocNotReadyError');
}

export interface DocumentReadiness {
  workers: number;
  companies: number;
  hasOwnCompany: boolean;
  retiredWorkers: number;
  outsideWorkers: number;
  outsideRecords: number;
}

export type RequirementKey = 'workers' | 'companies' | 'companies2' | 'own';

const REQUIREMENTS: Readonly<Record<string, readonly RequirementKey[]>> = {
  worker_roster: ['workers'],
  foreign_worker_entry: ['workers'],
  new_entrant_record: ['workers', 'own'],
  elderly_report: ['workers', 'own'],
  minor_report: ['workers', 'own'],
  subcontract_notice: ['companies2'],
  construction_ledger: ['companies'],
  subcontractor_org: ['companies'],
  system_diagram: ['companies'],
  permit_sign: ['companies'],
  rousai_sign: ['companies'],
  safety_health_plan: ['own'],
};

export const REQUIREMENT_MESSAGES: Readonly<Record<RequirementKey, string>> = {
  workers: 'この工事に作業員が登録されていません。工事の［体制］タブで、この現場に入る作業員を選んでください。',
  companies: 'この工事に会社が登録されていません。工事の［体制］タブで、元請・下請の会社と上位会社を入れてください。',
  companies2: '再下請負通知書には、通知人と再下請負人の2社が要ります。工事の［体制］タブで、この工事の会社を2社以上入れてください。',
  own: '自社が決まっていません。［会社］で自社の会社を開き「この会社を自社として設定」に印を付けてください（作成会社欄に使います）。',
};

const REQUIREMENT_LABELS: Readonly<Record<RequirementKey, string>> = {
  workers: '作業員の現場への登録',
  companies: '会社の現場への登録',
  companies2: '会社の現場への登録（2社以上）',
  own: '自社の設定',
};

export const NO_PRIME_TEXT = 'この工事に元請の会社が入っていません。工事の［体制］で、元請の会社を入れてください。';

export function requirementMessage(key: RequirementKey): string {
  return REQUIREMENT_MESSAGES[key];
}

export function requirementLabel(key: RequirementKey): string {
  return REQUIREMENT_LABELS[key];
}

export function unmetRequirements(documentType: string, readiness: DocumentReadiness): RequirementKey[] {
  const needs = REQUIREMENTS[documentType] ?? [];
  return needs.filter((key) => {
    switch (key) {
      case 'workers':
        return readiness.workers < 1;
      case 'companies':
        return readiness.companies < 1;
      case 'companies2':
        return readiness.companies < 2;
      case 'own':
        return !readiness.hasOwnCompany;
    }
  });
}

const WORKER_DOCUMENTS = new Set(['worker_roster', 'new_entrant_record', 'foreign_worker_entry', 'elderly_report', 'minor_report']);
const BRING_IN_DOCUMENTS = new Set(['machinery_notice', 'vehicle_notice', 'heavy_machinery_notice', 'chemical_notice', 'fire_permit']);

/** Warnings shown before a document is made (never blocking); only those that concern the type when one is given. */
export function readinessWarnings(readiness: DocumentReadiness, documentType?: string): string[] {
  const out: string[] = [];
  const workerDoc = documentType === undefined || WORKER_DOCUMENTS.has(documentType);
  const bringInDoc = documentType === undefined || BRING_IN_DOCUMENTS.has(documentType);
  if (workerDoc && readiness.retiredWorkers > 0) {
    out.push(
      `退職日が入った作業員 ${readiness.retiredWorkers}名が現場への登録に残っています。書類にはそのまま載ります（作業員名簿には「退」の印が付きます）。この現場に入らない人は、［体制］で外してください。`,
    );
  }
  if (workerDoc && readiness.outsideWorkers > 0) {
    out.push(
      `この工事に入っていない会社の作業員 ${readiness.outsideWorkers}名が現場への登録に残っています。作業員名簿には、その会社のページで載ります。［体制］で、その会社を工事に入れるか、作業員を外してください。`,
    );
  }
  if (bringInDoc && readiness.outsideRecords > 0) {
    out.push(
      `この工事に入っていない会社の持込機械・車両などが ${readiness.outsideRecords}件あります。届出の会社名にはその会社を使わず、自社の名前で出します。工事の［持ち込み］タブで、持ち込む会社を選び直してください。`,
    );
  }
  return out;
}

function count(value: unknown): number {
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

const OUTSIDE_RECORD_TABLES = ['project_machines', 'project_vehicles', 'project_chemicals', 'project_fire_permits'] as const;

/** The counts of a project, all in one statement. */
export async function readinessCounts(db: SqlHandle, projectId: number, today: string = todayIso()): Promise<DocumentReadiness> {
  const assignedWorkers = 'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = $1';
  const assignedCompany = (column: string) =>
    `EXISTS (SELECT 1 FROM project_companies pc2 JOIN companies c2 ON c2.id = pc2.company_id WHERE pc2.project_id = $1 AND pc2.company_id = ${column})`;
  const outside = OUTSIDE_RECORD_TABLES.map(
    (t) =>
      `(SELECT COUNT(*) FROM ${t} r WHERE r.project_id = $1 AND CAST(r.company_id AS INTEGER) > 0 AND NOT ${assignedCompany('CAST(r.company_id AS INTEGER)')})`,
  ).join(' + ');
  const sql =
    'SELECT ' +
    `(SELECT COUNT(*) ${assignedWorkers}) AS workers, ` +
    '(SELECT COUNT(*) FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1) AS companies, ' +
    '(SELECT COUNT(*) FROM companies WHERE is_own_company = 1) AS own_companies, ' +
    `(SELECT COUNT(*) ${assignedWorkers} AND ${retiredSql('w', today)}) AS retired_workers, ` +
    `(SELECT COUNT(*) ${assignedWorkers} AND NOT ${assignedCompany('w.company_id')}) AS outside_workers, ` +
    `(${outside}) AS outside_records`;
  const rows = await db.select<Record<string, unknown>>(sql, [projectId]);
  const r = rows[0] ?? {};
  return {
    workers: count(r.workers),
    companies: count(r.companies),
    hasOwnCompany: count(r.own_companies) > 0,
    retiredWorkers: count(r.retired_workers),
    outsideWorkers: count(r.outside_workers),
    outsideRecords: count(r.outside_records),
  };
}

/** Throws `DocNotReadyError` with every unmet requirement's message when the project is not ready for the type. */
export async function assertReady(db: SqlHandle, projectId: number, documentType: string): Promise<DocumentReadiness> {
  const readiness = await readinessCounts(db, projectId);
  const unmet = unmetRequirements(documentType, readiness);
  if (unmet.length > 0) throw new DocNotReadyError(unmet.map(requirementMessage).join('\n'));
  return readiness;
}
