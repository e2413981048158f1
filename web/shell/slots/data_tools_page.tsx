// Slot: settings-and-data page.
import { pendingPage } from './pending';
import type { DataToolsPageProps } from './types';

export const DataToolsPage = pendingPage<DataToolsPageProps>('設定とデータ');
