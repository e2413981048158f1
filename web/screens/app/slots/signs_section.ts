// Slot: the signs and inspections sections of a project.
export { SignsSection } from '../../documents/SignsSection';
