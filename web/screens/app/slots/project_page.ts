// Slot: the workspace of one project.
export { ProjectPage } from '../../project/ProjectPage';
