// Slot: deadline calendar page.
import { pendingPage } from './Pending';

export const DeadlineCalendarPage = pendingPage<object>('期限カレンダー');
