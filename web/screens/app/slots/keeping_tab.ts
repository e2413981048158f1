// Slot: the keeping tab of a project.
import { pendingPart } from './Pending';
import type { ProjectPanelProps } from './project_panel_types';

export const KeepingTab = pendingPart<ProjectPanelProps>();
