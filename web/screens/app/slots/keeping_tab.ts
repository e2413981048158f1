// Slot: the keeping tab of a project.
export { ProjectKeepingTab as KeepingTab } from '../../project/ProjectKeepingTab';
