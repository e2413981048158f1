// Slot: the signs and inspections sections of a project.
import { pendingPart } from './Pending';
import type { SignsSectionProps } from './project_panel_types';

export const SignsSection = pendingPart<SignsSectionProps>();
