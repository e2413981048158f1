// Slot: exchange page.
import { pendingPage } from './pending';
import type { ExchangePageProps } from './types';

export const ExchangePage = pendingPage<ExchangePageProps>('書類のやりとり');
