// Slot: project list.
export { ProjectsPage } from '../../master/ProjectsPage';
