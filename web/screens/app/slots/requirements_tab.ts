// Slot: the requests tab of a project.
import { pendingPart } from './Pending';
import type { ProjectPanelProps } from './project_panel_types';

export const RequirementsTab = pendingPart<ProjectPanelProps>();
