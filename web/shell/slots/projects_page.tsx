// Slot: project list.
import { pendingPage } from './pending';
import type { ProjectsPageProps } from './types';

export const ProjectsPage = pendingPage<ProjectsPageProps>('工事');
