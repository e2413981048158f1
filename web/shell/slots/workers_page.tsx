// Slot: workers page.
import { pendingPage } from './pending';
import type { WorkersPageProps } from './types';

export const WorkersPage = pendingPage<WorkersPageProps>('作業員');
