// Slot: home dashboard.
import { pendingPage } from './pending';
import type { DashboardProps } from './types';

export const Dashboard = pendingPage<DashboardProps>('ホーム');
