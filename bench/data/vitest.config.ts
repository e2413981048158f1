// Whole-process figures of the data layer's list queries through a real test host.
// Run: CALVEROND_TESTHOST=build/calverond-testhost npx vitest run --config bench/data/vitest.config.ts
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/data/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 600_000,
  },
});
