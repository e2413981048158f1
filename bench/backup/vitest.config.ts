// Whole-process figures of the full backup and the full restore through a real test host.
// Run: bash bench/backup/run.sh (or CALVEROND_TESTHOST=… npx vitest run --config bench/backup/vitest.config.ts)
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/backup/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 900_000,
  },
});
