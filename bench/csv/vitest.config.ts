// Whole-process figures of the list export, the CSV import and the sample data through a real test host.
// Run: bash bench/csv/run.sh (or CALVEROND_TESTHOST=… npx vitest run --config bench/csv/vitest.config.ts)
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/csv/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 900_000,
  },
});
