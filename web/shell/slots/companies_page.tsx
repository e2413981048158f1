// Slot: companies page.
import { pendingPage } from './pending';

export const CompaniesPage = pendingPage<object>('会社');
