// Slot: settings-and-data page.
export { DataToolsPage } from '../../data_tools/DataToolsPage';
