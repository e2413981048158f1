// Slot: the received-documents panel of the structure and requests tabs.
import { pendingPart } from './Pending';
import type { ReceivedDocumentsTabProps } from './project_panel_types';

export const ReceivedDocumentsTab = pendingPart<ReceivedDocumentsTabProps>();
