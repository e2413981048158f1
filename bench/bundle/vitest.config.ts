// Bring-in notices, age reports, site photos and the bundle, drawn in Node with the real fonts.
// Run: npx vitest run --config bench/bundle/vitest.config.ts
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/bundle/**/*.bench.test.ts'],
    environment: 'node',
    // Each file in a process of its own with `gc` exposed, so idle memory is measured after a collection.
    pool: 'forks',
    execArgv: ['--expose-gc'],
    testTimeout: 900_000,
    hookTimeout: 900_000,
  },
});
