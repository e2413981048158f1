// Slot: the requests tab of a project.
export { RequirementsTab } from '../../project/RequirementsTab';
