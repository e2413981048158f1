// The project read behind the palette's project choice. Typing, closing or
// another choice overtakes a read that is still running; its answer is then
// dropped, so a late list never replaces what the user moved on to.
import type { ProjectRecord } from '../../data/records';

export type ProjectReadOutcome = { kind: 'list'; projects: ProjectRecord[] } | { kind: 'empty' } | { kind: 'failed'; error: unknown };

export interface ProjectReader {
  start: (onDone: (outcome: ProjectReadOutcome) => void) => void;
  cancel: () => void;
}

export function createProjectReader(read: () => Promise<ProjectRecord[]>): ProjectReader {
  let serial = 0;
  return {
    start(onDone) {
      const mine = ++serial;
      read().then(
        (projects) => {
          if (mine === serial) onDone(projects.length === 0 ? { kind: 'empty' } : { kind: 'list', projects });
        },
        (error: unknown) => {
          if (mine === serial) onDone({ kind: 'failed', error });
        },
      );
    },
    cancel() {
      serial += 1;
    },
  };
}
