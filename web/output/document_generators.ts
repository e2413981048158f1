// One generator for every document type whose data and layout are built, for the batch and the documents tab.
import type { SqlHandle } from '../host/sql';
import type { ProjectRecord } from '../data/records';
import type { BatchGenerator } from './batch';
import { loadLedgerCompanies } from './ledger';
import { loadNoticeCompanies } from './notice';
import { loadEntrantRecord, loadMachineryNotice, loadSafetyPlan } from './one_company_forms';
import type { OutputOptions } from './roster';
import { loadRosterWorkers } from './roster';
import { loadSubcontractorOrg } from './subcontractor_org';
import { loadSystemDiagram } from './system_diagram';
import { loadPermitSign, loadRousaiSign, loadWorkChiefSign } from './statutory_boards';

export function documentGenerator(db: SqlHandle, project: ProjectRecord, options: OutputOptions = {}): BatchGenerator {
  return async (type, batch) => {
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
  };
}
