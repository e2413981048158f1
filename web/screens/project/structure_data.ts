// The six lists the structure and bring-ins tabs show, read together.
import { getCompanies, getWorkers } from '../../data/db_companies';
import { getProjectCompanies, getProjectMachines, getProjectWorkers, getSiteRecords } from '../../data/db_projects';
import type { CompanyRecord, MachineRecord, ProjectCompanyRecord, ProjectWorkerRecord, SiteRecord, WorkerRecord } from '../../data/records';
import type { SiteRecordLists } from '../../data/site_records';

export interface InnerFocus {
  tab: 'workers' | 'companies';
  serial: number;
}

export interface StructureData {
  projectWorkers: ProjectWorkerRecord[];
  projectCompanies: ProjectCompanyRecord[];
  workers: WorkerRecord[];
  companies: CompanyRecord[];
  machines: MachineRecord[];
  siteRecords: SiteRecordLists<SiteRecord>;
}

export async function readStructure(projectId: number): Promise<StructureData> {
  const [projectWorkers, projectCompanies, workers, companies, machines, vehicles, chemicals, firePermits] = await Promise.all([
    getProjectWorkers(projectId),
    getProjectCompanies(projectId),
    getWorkers(),
    getCompanies(),
    getProjectMachines(projectId),
    getSiteRecords('vehicles', projectId),
    getSiteRecords('chemicals', projectId),
    getSiteRecords('fire_permits', projectId),
  ]);
  return { projectWorkers, projectCompanies, workers, companies, machines, siteRecords: { vehicles, chemicals, fire_permits: firePermits } };
}
