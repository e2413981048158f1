// Slot: the documents tab of a project.
export { DocumentsTab } from '../../documents/DocumentsTab';
