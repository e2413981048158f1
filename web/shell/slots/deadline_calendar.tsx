// Slot: deadline calendar page.
import { pendingPage } from './pending';

export const DeadlineCalendarPage = pendingPage<object>('期限カレンダー');
