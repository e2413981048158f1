// Figures of the home page's data, the calendar's grouping and the feature search.
// Run: bash bench/home/run.sh
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/home/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 900_000,
  },
});
