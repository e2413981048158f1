// Slot: the received-documents panel of the structure and requests tabs.
export { ReceivedDocumentsTab } from '../../received/ReceivedDocumentsTab';
