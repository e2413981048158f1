// Makes the run's temporary folder (named in vitest.config.ts) and removes it once every
// project that uses it has ended: the projects of one run share it.
import { mkdirSync, rmSync } from 'node:fs';

const users = globalThis as { calverondScratchUsers?: number };

export default function setup() {
  const made = process.env.CALVEROND_TEST_SCRATCH;
  if (made) mkdirSync(made, { recursive: true, mode: 0o700 });
  users.calverondScratchUsers = (users.calverondScratchUsers ?? 0) + 1;
  return () => {
    users.calverondScratchUsers = (users.calverondScratchUsers ?? 1) - 1;
    const scratch = process.env.CALVEROND_TEST_SCRATCH;
    if (users.calverondScratchUsers === 0 && scratch) rmSync(scratch, { recursive: true, force: true });
  };
}
