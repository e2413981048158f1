// Slot: the documents tab of a project.
import { pendingPart } from './Pending';
import type { DocumentsTabProps } from './project_panel_types';

export const DocumentsTab = pendingPart<DocumentsTabProps>();
