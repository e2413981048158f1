// One generator for every document type whose data and layout are built, for the batch and the documents tab.
import type { SqlHandle } from '../host/sql';
import type { ProjectRecord } from '../data/records';
import { EXCLUSIVE_LABELS } from '../core/exclusive_labels';
import { runExclusive } from '../core/exclusive';
import { getHandoffSafetyPhotos } from '../exchange/handoff_store';
import type { BatchGenerator } from './batch';
import { loadAgeReport, loadHeavyMachineryNotice, loadSiteRecordNotice } from './bring_in_forms';
import { loadLedgerCompanies } from './ledger';
import { loadNoticeCompanies } from './notice';
import { loadEntrantRecord, loadMachineryNotice, loadSafetyPlan } from './one_company_forms';
import type { NoticeChoice } from './notice';
import { loadRosterWorkers } from './roster';
import { loadSpecifiedSkilledEntry } from './specified_skilled_entry';
import { loadSubcontractorOrg } from './subcontractor_org';
import { loadSystemDiagram } from './system_diagram';
import { batchPageCount, beginSharedBatch, dropBatchPagesFrom, endSharedBatch, finishSharedBatch, type SharedBatch } from './pdf_base';
import { appendSitePhotoPages } from './site_photos';
import { loadPermitSign, loadRousaiSign, loadWorkChiefSign } from './statutory_boards';

export interface GeneratorOptions extends NoticeChoice {
  /** Append the hand-off safety photos attached to the document after it. */
  sitePhotos?: boolean;
}

/** The photo attach target whose photos follow each document type. */
export const SITE_PHOTO_DOCUMENTS: Readonly<Record<string, string>> = {
  new_entrant_record: '新規入場者教育記録',
  safety_health_plan: '安全衛生計画書',
  construction_ledger: '施工体制台帳一式',
};

function drawDocument(db: SqlHandle, project: ProjectRecord, options: NoticeChoice, type: string, batch?: SharedBatch): Promise<Uint8Array> {
  return (async () => {
    switch (type) {
      case 'worker_roster':
        return await loadRosterWorkers(db, project, options, batch);
      case 'subcontract_notice':
        return await loadNoticeCompanies(db, project, options, batch);
      case 'construction_ledger':
        return await loadLedgerCompanies(db, project, options, batch);
      case 'safety_health_plan':
        return await loadSafetyPlan(db, project, options, batch);
      case 'new_entrant_record':
        return await loadEntrantRecord(db, project, options, batch);
      case 'machinery_notice':
        return await loadMachineryNotice(db, project, options, batch);
      case 'system_diagram':
        return await loadSystemDiagram(db, project, options, batch);
      case 'subcontractor_org':
        return await loadSubcontractorOrg(db, project, options, batch);
      case 'heavy_machinery_notice':
        return await loadHeavyMachineryNotice(db, project, options, batch);
      case 'vehicle_notice':
        return await loadSiteRecordNotice(db, project, 'vehicles', options, batch);
      case 'chemical_notice':
        return await loadSiteRecordNotice(db, project, 'chemicals', options, batch);
      case 'fire_permit':
        return await loadSiteRecordNotice(db, project, 'fire_permits', options, batch);
      case 'elderly_report':
        return await loadAgeReport(db, project, 'elderly', options, batch);
      case 'minor_report':
        return await loadAgeReport(db, project, 'minor', options, batch);
      case 'foreign_worker_entry':
        return await loadSpecifiedSkilledEntry(db, project, options, batch);
      case 'permit_sign':
        return await loadPermitSign(db, project, batch);
      case 'rousai_sign':
        return await loadRousaiSign(db, project, batch);
      case 'work_chief_sign': {
        const result = await loadWorkChiefSign(db, project, options.today, batch);
        if (result.warning !== undefined) options.warn?.(result.warning);
        return result.bytes;
      }
      default:
        throw new Error(`この書類はまだ作成できません: ${type}`);
    }
  })();
}

export function documentGenerator(db: SqlHandle, project: ProjectRecord, options: GeneratorOptions = {}): BatchGenerator {
  return async (type, batch) => {
    const target = options.sitePhotos ? SITE_PHOTO_DOCUMENTS[type] : undefined;
    if (!target) return await drawDocument(db, project, options, type, batch);
    // The document and its photos stand or fall together.
    const before = batchPageCount(batch);
    try {
      const bytes = await drawDocument(db, project, options, type, batch);
      const photos = (await getHandoffSafetyPhotos(project.id)).filter((p) => p.attach_to === target);
      await appendSitePhotoPages(project.project_name, photos, batch);
      return bytes;
    } catch (e) {
      dropBatchPagesFrom(batch, before);
      throw e;
    }
  };
}

/** One document on its own, as a file of its own (no batch, no photos). */
export async function singleDocument(db: SqlHandle, project: ProjectRecord, documentType: string, options: NoticeChoice = {}): Promise<Uint8Array> {
  return await drawDocument(db, project, options, documentType);
}

/** One document followed by its attached site photos, as one file. */
export async function documentWithSitePhotos(db: SqlHandle, project: ProjectRecord, documentType: string, options: NoticeChoice = {}): Promise<Uint8Array> {
  return await runExclusive(EXCLUSIVE_LABELS.sitePhotoPdf, async () => {
    const batch = await beginSharedBatch();
    try {
      await documentGenerator(db, project, { ...options, sitePhotos: true })(documentType, batch);
      return await finishSharedBatch(batch);
    } finally {
      endSharedBatch(batch);
    }
  });
}
