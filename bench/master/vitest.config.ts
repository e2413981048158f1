// The workers page and the structure tab in Chromium against a real test host.
// Run: bash bench/master/run.sh
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/master/**/*.bench.test.ts'],
    environment: 'node',
    // One page bench at a time: two Chromiums side by side would time each other.
    fileParallelism: false,
    testTimeout: 900_000,
    hookTimeout: 900_000,
  },
});
