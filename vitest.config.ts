import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { defineConfig } from 'vitest/config';
import { SLOWNESS, scaled } from './tests/slowness.mjs';

// The unit tests' temporary files (theirs, LibreOffice's) go under one folder,
// removed when the run ends (tests/scratch-setup.ts), so a run leaves nothing
// behind in /tmp however its tests tidy up. It is named here and made by that
// setup, so a run that finds no test makes none. The host tests keep the
// system's folder: some build paths of an exact length from it.
process.env.CALVEROND_UNIT_TMP ??= join(tmpdir(), `calverond-unit-${process.pid}`);
const UNIT_TMP = process.env.CALVEROND_UNIT_TMP;

// No test names its own time limit: work such as whole-font PDFs, LibreOffice
// conversions and host start-ups takes as long as the machine makes it take.
// These limits only catch a hang; they are generous and scaled by the suite's
// one slowness factor (tests/slowness.mjs).
const LIMIT = scaled(300_000);

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    // Workers see the same factor as this process, for the limits they put on child processes.
    env: { TZ: 'Asia/Tokyo', CALVEROND_TEST_SLOWNESS: String(SLOWNESS) },
    testTimeout: LIMIT,
    hookTimeout: LIMIT,
    teardownTimeout: LIMIT,
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          include: ['web/**/*.test.ts', 'web/**/*.test.tsx'],
          exclude: ['web/**/*.host.test.ts', 'node_modules/**'],
          environment: 'node',
          env: { TZ: 'Asia/Tokyo', CALVEROND_TEST_SLOWNESS: String(SLOWNESS), TMPDIR: UNIT_TMP },
          globalSetup: ['tests/scratch-setup.ts'],
        },
      },
      {
        // Data-layer tests: they talk to a real calverond-testhost over HTTP.
        extends: true,
        test: {
          name: 'host',
          include: ['web/**/*.host.test.ts'],
          environment: 'node',
          globalSetup: ['tests/host/global-setup.ts'],
          setupFiles: ['tests/host/setup.ts'],
          fileParallelism: false,
        },
      },
    ],
  },
});
