import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { defineConfig } from 'vitest/config';
import { SLOWNESS, scaled } from './tests/slowness.mjs';

// Every temporary file of a run (the tests', the test hosts', LibreOffice's)
// goes under one folder, removed when the run ends (tests/scratch-setup.ts),
// so a run leaves nothing behind in /tmp however its tests tidy up.
// It is named here and made by that setup, so a run that finds no test makes none.
process.env.CALVEROND_TEST_SCRATCH ??= join(tmpdir(), `calverond-test-run-${process.pid}`);
const SCRATCH = process.env.CALVEROND_TEST_SCRATCH;
process.env.TMPDIR = SCRATCH;

// No test names its own time limit: work such as whole-font PDFs, LibreOffice
// conversions and host start-ups takes as long as the machine makes it take.
// These limits only catch a hang; they are generous and scaled by the suite's
// one slowness factor (tests/slowness.mjs).
const LIMIT = scaled(300_000);

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    // Workers see the same factor as this process, for the limits they put on child processes.
    env: { TZ: 'Asia/Tokyo', CALVEROND_TEST_SLOWNESS: String(SLOWNESS), TMPDIR: SCRATCH },
    globalSetup: ['tests/scratch-setup.ts'],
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
        },
      },
      {
        // Data-layer tests: they talk to a real calverond-testhost over HTTP.
        extends: true,
        test: {
          name: 'host',
          include: ['web/**/*.host.test.ts'],
          environment: 'node',
          globalSetup: ['tests/scratch-setup.ts', 'tests/host/global-setup.ts'],
          setupFiles: ['tests/host/setup.ts'],
          fileParallelism: false,
        },
      },
    ],
  },
});
