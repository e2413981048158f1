// The panels the requests tab holds that are built beside it, gathered in one
// place so the tab and its card import them by one name each.
export { RequestItemsTable } from './RequestItemsTable';
export { ReminderDialog } from './ReminderDialog';
export { CustomDocsEditor } from './CustomDocsEditor';
export { PrimeAttachmentsPanel } from './PrimeAttachmentsPanel';
export { ExternalChecklistPanel } from './ExternalChecklistPanel';
export { FormBasisPanel } from './FormBasisPanel';
export { PrimeFormPreparation } from './PrimeFormPreparation';
export { ExternalReviewPanel } from './ExternalReviewPanel';
export { ReceivedDocumentsWizard } from '../received/ReceivedDocumentsWizard';
