// Slot: companies page.
export { CompaniesPage } from '../../master/CompaniesPage';
