// Slot: home dashboard.
export { Dashboard } from '../../home/Dashboard';
