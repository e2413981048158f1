// Slot: workers page.
export { WorkersPage } from '../../master/WorkersPage';
