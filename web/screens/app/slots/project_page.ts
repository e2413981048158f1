// Slot: the workspace of one project.
import { pendingPage } from './Pending';
import type { ProjectPageProps } from './types';

export const ProjectPage = pendingPage<ProjectPageProps>('工事');
