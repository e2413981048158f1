// What the documents tab does with the database and files: making one
// document, saving it under the proposed name, the notice's company list, the
// data of the CCUS and statutory-entries checks, and the statutory boards it
// lends the signs tab.
import { getDb } from '../data/connection';
import { ccusRegistrationIssues, type CcusRegistrationReport } from '../data/ccus';
import { todayIso } from '../data/dates';
import type { ProjectRecord } from '../data/records';
import { SNAPSHOT_COLUMNS_SQL, snapshotColumnSql } from '../data/schema';
import { describeError } from '../core/errors';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { defaultSavePath } from '../core/file_names';
import { save } from '../host/dialog';
import { documentTypeLabel } from '../rules/document_types';
import { parentStatus, projectInfoGaps, type CompanyGapEntry, type ProjectGapResult } from '../rules/project_gaps';
import { ageReportWarning } from './age_report';
import { loadAgeReportWorkers } from './bring_in_forms';
import { SITE_PHOTO_DOCUMENTS, documentWithSitePhotos, singleDocument } from './document_generators';
import { documentFileName } from './documents_tab_model';
import type { PairCandidate } from './notice';
import type { LegalBoardKind } from './sign_catalogue';
import { DocNotReadyError, isDocNotReady, readinessCounts, requirementMessage, unmetRequirements } from './readiness';
import { saveGeneratedDocument, writeAndRecord, type SaveOutcome, type Toast } from './save_output';
import { ui, type UiText, wording } from '../core/terminology';

export interface GenerateOptions {
  /** Attach the project's site photos to the documents that take them. */
  sitePhotos?: boolean;
  notifierId?: number | null;
  resubId?: number | null;
  today?: string;
  /** Told what the clerk should know about a document that was still made. */
  warn?: (message: UiText) => void;
}

const AGE_REPORT_TYPES: ReadonlySet<string> = new Set(['elderly_report', 'minor_report']);

/** Checks readiness afresh, then draws the document as a file of its own. */
export async function generateDocument(project: ProjectRecord, type: string, options: GenerateOptions = {}): Promise<Uint8Array> {
  const db = await getDb();
  const unmet = unmetRequirements(type, await readinessCounts(db, project.id));
  if (unmet.length > 0) throw new DocNotReadyError(unmet.map(requirementMessage).join('\n'));
  const { sitePhotos, ...rest } = options;
  // Workers whose age cannot be told are left out of an age report: the clerk hears who, before it is made.
  if (AGE_REPORT_TYPES.has(type)) {
    const warning = ageReportWarning(await loadAgeReportWorkers(db, project.id), options.today ?? todayIso());
    if (warning !== null) options.warn?.(warning);
  }
  if (sitePhotos && SITE_PHOTO_DOCUMENTS[type]) return await documentWithSitePhotos(db, project, type, rest);
  return await singleDocument(db, project, type, rest);
}

/** A generation failure as the clerk reads it: a not-ready text as a warning, else the error with the action's prefix. */
export function reportFailure(toast: Toast, prefix: string, e: unknown): void {
  if (isDocNotReady(e)) toast(wording(e.message), 'warning');
  else toast(ui`${prefix}: ${describeError(e)}`, 'error');
}

/** Asks where to save under "{project}_{title}_{today}.pdf"; null when the dialog was cancelled. */
export async function askSavePath(project: ProjectRecord, type: string, today: string = todayIso()): Promise<string | null> {
  return await save({
    filters: [{ name: 'PDF', extensions: ['pdf'] }],
    defaultPath: await defaultSavePath(documentFileName(project.project_name, documentTypeLabel(type), today)),
  });
}

/** Saves bytes already made: the dialog, then writing and recording with their reports. Null when cancelled. */
export async function saveDocumentBytes(
  project: ProjectRecord,
  type: string,
  bytes: Uint8Array,
  toast: Toast,
  onRecorded?: () => void,
  today?: string,
): Promise<SaveOutcome | null> {
  const path = await askSavePath(project, type, today);
  if (!path) return null;
  return await saveGeneratedDocument({ projectId: project.id, documentType: type, title: documentTypeLabel(type), path, bytes, toast, onRecorded });
}

// --- the notice's companies ----------------------------------------------------

const NOTICE_CHOICE_SQL =
  `SELECT pc.company_id AS id, pc.parent_company_id, pc.role, ${snapshotColumnSql('company_name')} AS company_name ` +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

function idOrNull(v: unknown): number | null {
  if (v === null || v === undefined || String(v).trim() === '') return null;
  const n = Number(v);
  return Number.isFinite(n) ? n : null;
}

/** The project's companies for the notice's two choices, in assignment order. */
export async function loadNoticeChoices(projectId: number): Promise<PairCandidate[]> {
  const db = await getDb();
  const rows = await db.select<Record<string, unknown>>(NOTICE_CHOICE_SQL, [projectId]);
  return rows.map((r) => ({
    id: Number(r.id),
    parentId: idOrNull(r.parent_company_id),
    role: String(r.role ?? ''),
    name: String(r.company_name ?? ''),
  }));
}

// --- the two checks --------------------------------------------------------------

const CCUS_COMPANIES_SQL =
  `SELECT ${snapshotColumnSql('company_name')} AS company_name, ${snapshotColumnSql('ccus_jigyousha_id')} AS ccus_jigyousha_id ` +
  'FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

const CCUS_WORKERS_SQL =
  "SELECT TRIM(COALESCE(w.last_name, '') || ' ' || COALESCE(w.first_name, '')) AS name, w.ccus_id, w.ccus_level " +
  'FROM project_workers pw JOIN workers w ON w.id = pw.worker_id WHERE pw.project_id = $1 ' +
  'ORDER BY w.last_name_kana, w.first_name_kana, w.last_name, w.first_name, w.id';

const text = (v: unknown): string => (v === null || v === undefined ? '' : String(v));

export async function loadCcusReport(project: ProjectRecord): Promise<CcusRegistrationReport> {
  const db = await getDb();
  const [siteRows, companies, workers] = await Promise.all([
    db.select<{ ccus_site_id: unknown }>('SELECT ccus_site_id FROM projects WHERE id = $1', [project.id]),
    db.select<Record<string, unknown>>(CCUS_COMPANIES_SQL, [project.id]),
    db.select<Record<string, unknown>>(CCUS_WORKERS_SQL, [project.id]),
  ]);
  return ccusRegistrationIssues({
    siteId: text(siteRows[0]?.ccus_site_id ?? project.ccus_site_id),
    companies: companies.map((c) => ({ name: text(c.company_name).trim() || '（会社名なし）', ccusJigyoushaId: text(c.ccus_jigyousha_id) })),
    workers: workers.map((w) => ({ name: text(w.name).trim() || '（氏名なし）', ccusId: text(w.ccus_id) })),
  });
}

const GAP_COMPANIES_SQL =
  `SELECT pc.company_id, ${SNAPSHOT_COLUMNS_SQL}, pc.role, pc.parent_company_id, pc.manager_engineer, pc.manager_engineer_qual, ` +
  'pc.chief_engineer, pc.chief_engineer_qual, pc.engineer_exclusive, pc.assistant_engineer, pc.assistant_engineer_qual, ' +
  'pc.specialist_engineer, pc.specialist_engineer_qual, pc.specialist_work, pc.site_agent_name, pc.site_agent_authority, ' +
  'pc.supervisor_name, pc.supervisor_authority, pc.contract_date, pc.work_content, pc.work_start_date, pc.work_end_date, ' +
  'pc.specific_specialty_work FROM project_companies pc JOIN companies c ON c.id = pc.company_id WHERE pc.project_id = $1 ORDER BY pc.id';

export async function loadLegalGaps(project: ProjectRecord): Promise<ProjectGapResult> {
  const db = await getDb();
  const [projects, rows] = await Promise.all([
    db.select<Record<string, unknown>>('SELECT * FROM projects WHERE id = $1', [project.id]),
    db.select<Record<string, unknown>>(GAP_COMPANIES_SQL, [project.id]),
  ]);
  const p = projects[0] ?? (project as unknown as Record<string, unknown>);
  const ids = new Set(rows.map((r) => Number(r.company_id)));
  const companies: CompanyGapEntry[] = rows.map((r) => {
    const parent = parentStatus(r.parent_company_id, Number(r.company_id), ids);
    const isPrime = text(r.role).trim() === '元請';
    return {
      companyName: text(r.company_name),
      role: text(r.role),
      isPrime,
      hasParent: parent === 'assigned',
      parentOutside: parent === 'invalid',
      address: text(r.address),
      representative: text(r.representative),
      licenseType: text(r.license_type),
      licenseNumber: text(r.license_number),
      licenseTrades: text(r.license_trades),
      healthInsuranceStatus: text(r.health_insurance_status),
      pensionStatus: text(r.pension_status),
      empInsuranceStatus: text(r.emp_insurance_status),
      managerEngineer: text(r.manager_engineer),
      managerEngineerQual: text(r.manager_engineer_qual),
      chiefEngineer: text(r.chief_engineer),
      chiefEngineerQual: text(r.chief_engineer_qual),
      engineerExclusive: text(r.engineer_exclusive),
      assistantEngineer: text(r.assistant_engineer),
      assistantEngineerQual: text(r.assistant_engineer_qual),
      specialistEngineer: text(r.specialist_engineer),
      specialistEngineerQual: text(r.specialist_engineer_qual),
      specialistWork: text(r.specialist_work),
      siteAgentName: text(r.site_agent_name),
      siteAgentAuthority: text(r.site_agent_authority),
      supervisorName: text(r.supervisor_name),
      supervisorAuthority: text(r.supervisor_authority),
      contractDate: text(r.contract_date),
      workContent: text(r.work_content),
      workStartDate: text(r.work_start_date),
      workEndDate: text(r.work_end_date),
      specificSpecialtyWork: text(r.specific_specialty_work),
    };
  });
  return projectInfoGaps(
    {
      clientName: text(p.client_name),
      clientAddress: text(p.client_address),
      startDate: text(p.start_date),
      endDate: text(p.end_date),
      contractOfficeName: text(p.contract_office_name),
      contractOfficeAddress: text(p.contract_office_address),
      subcontractOfficeName: text(p.subcontract_office_name),
      subcontractOfficeAddress: text(p.subcontract_office_address),
    },
    companies,
  );
}

// --- the statutory boards ---------------------------------------------------------

export interface BoardOps {
  generate: (kind: LegalBoardKind) => Promise<Uint8Array>;
  save: (kind: LegalBoardKind) => Promise<void>;
}

/**
 * Generation and saving of the three boards for one project. A board without
 * a work chief still comes out (blank rows); its warning is told once per
 * set of operations, not at every redraw of the preview.
 */
export function boardOperations(project: ProjectRecord, onSaved: () => void, toast: Toast, sitePhotos = false): BoardOps {
  let warned = false;
  const warn = (message: UiText) => {
    if (warned) return;
    warned = true;
    toast(message, 'warning');
  };
  const generate = (kind: LegalBoardKind) => generateDocument(project, kind, { sitePhotos, warn });
  const saveBoard = async (kind: LegalBoardKind) => {
    await runExclusive(EXCLUSIVE_LABELS.signPdf, async () => {
      let bytes: Uint8Array;
      try {
        bytes = await generate(kind);
      } catch (e) {
        if (isDocNotReady(e)) throw e;
        throw new Error(`PDFを作成できませんでした: ${describeError(e)}`, { cause: e });
      }
      const path = await askSavePath(project, kind);
      if (!path) return;
      const title = documentTypeLabel(kind);
      const outcome = await writeAndRecord(project.id, [kind], path, bytes);
      if (!outcome.written) throw new Error(`${title} を保存できませんでした: ${outcome.error}`);
      onSaved();
      if (outcome.recorded) toast(ui`${title} を保存しました: ${path}`, 'success');
      else toast(ui`${title} は保存しました（${path}）が、出力履歴に記録できませんでした: ${outcome.error}`, 'warning');
    });
  };
  return { generate, save: saveBoard };
}
