// Slot: deadline calendar page.
export { DeadlineCalendarPage } from '../../home/DeadlineCalendar';
