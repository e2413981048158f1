// Slot: the workspace of one project.
import { pendingPage } from './pending';
import type { ProjectPageProps } from './types';

export const ProjectPage = pendingPage<ProjectPageProps>('工事');
