// The database module: the one place through which the interface reads and
// writes its tables. Other code imports the named functions or `dbModule`.
import { getDb, withTransaction } from './connection';
import * as companies from './db_companies';
import * as projects from './db_projects';
import * as requests from './db_requests';
import { triToDb } from './sql_values';

export { getDb, withTransaction } from './connection';
export * from './db_companies';
export * from './db_projects';
export * from './db_requests';
export { companyDeleteMessage } from './company_delete_message';
export type * from './records';

export const dbModule = {
  getDb,
  withTransaction,
  // Companies
  getCompanies: companies.getCompanies,
  createCompany: companies.createCompany,
  updateCompany: companies.updateCompany,
  getCompanyDeletionImpact: companies.getCompanyDeletionImpact,
  deleteCompany: companies.deleteCompany,
  // Workers
  getWorkers: companies.getWorkers,
  createWorker: companies.createWorker,
  updateWorker: companies.updateWorker,
  deleteWorker: companies.deleteWorker,
  getQualifications: companies.getQualifications,
  createQualification: companies.createQualification,
  updateQualification: companies.updateQualification,
  deleteQualification: companies.deleteQualification,
  getForeignWorkerInfo: companies.getForeignWorkerInfo,
  saveForeignWorkerInfo: companies.saveForeignWorkerInfo,
  // Projects
  getProjects: projects.getProjects,
  createProject: projects.createProject,
  updateProject: projects.updateProject,
  updateProjectConditions: projects.updateProjectConditions,
  updateProjectRequestSettings: projects.updateProjectRequestSettings,
  updateProjectKeeping: projects.updateProjectKeeping,
  duplicateProject: projects.duplicateProject,
  deleteProject: projects.deleteProject,
  triToDb,
  // Assignments
  getProjectCompanies: projects.getProjectCompanies,
  assignCompanyToProject: projects.assignCompanyToProject,
  updateProjectCompany: projects.updateProjectCompany,
  getCompanyRemovalImpact: projects.getCompanyRemovalImpact,
  removeCompanyFromProject: projects.removeCompanyFromProject,
  getProjectWorkers: projects.getProjectWorkers,
  assignWorkerToProject: projects.assignWorkerToProject,
  removeWorkerFromProject: projects.removeWorkerFromProject,
  updateProjectWorkerRole: projects.updateProjectWorkerRole,
  // Machines and site records
  getProjectMachines: projects.getProjectMachines,
  createMachine: projects.createMachine,
  updateMachine: projects.updateMachine,
  deleteMachine: projects.deleteMachine,
  getSiteRecords: projects.getSiteRecords,
  createSiteRecord: projects.createSiteRecord,
  updateSiteRecord: projects.updateSiteRecord,
  deleteSiteRecord: projects.deleteSiteRecord,
  // Requests, items, reminders and attachments
  primeRequestId: projects.primeRequestId,
  getProjectRequests: requests.getProjectRequests,
  getRequestByRequestId: requests.getRequestByRequestId,
  saveRequest: requests.saveRequest,
  saveRequestCheck: requests.saveRequestCheck,
  getItemStates: requests.getItemStates,
  setItemStatus: requests.setItemStatus,
  setItemExpiry: requests.setItemExpiry,
  getReminders: requests.getReminders,
  addReminder: requests.addReminder,
  getRequestAttachments: requests.getRequestAttachments,
  addRequestAttachment: requests.addRequestAttachment,
  updateAttachmentExpiry: requests.updateAttachmentExpiry,
  deleteRequestAttachment: requests.deleteRequestAttachment,
  // Prime contractor's documents, generated documents, settings and templates
  getCustomDocs: requests.getCustomDocs,
  getCustomDocTemplate: requests.getCustomDocTemplate,
  createCustomDoc: requests.createCustomDoc,
  updateCustomDoc: requests.updateCustomDoc,
  deleteCustomDoc: requests.deleteCustomDoc,
  getProjectDocuments: requests.getProjectDocuments,
  addDocumentRecord: requests.addDocumentRecord,
  updateDocumentResult: requests.updateDocumentResult,
  deleteDocument: requests.deleteDocument,
  getSetting: requests.getSetting,
  setSetting: requests.setSetting,
  deleteSetting: requests.deleteSetting,
  getExcelTemplates: requests.getExcelTemplates,
  getExcelTemplateData: requests.getExcelTemplateData,
  createExcelTemplate: requests.createExcelTemplate,
  deleteExcelTemplate: requests.deleteExcelTemplate,
} as const;
