// Makes the unit tests' temporary folder (named in vitest.config.ts) and
// removes it once the run has ended.
import { mkdirSync, rmSync } from 'node:fs';

export default function setup() {
  const made = process.env.CALVEROND_UNIT_TMP;
  if (made) mkdirSync(made, { recursive: true, mode: 0o700 });
  return () => {
    if (made) rmSync(made, { recursive: true, force: true });
  };
}
