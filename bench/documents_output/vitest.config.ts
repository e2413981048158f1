// Boards, sheets, postings and the spreadsheet merge timed in Node with the real fonts.
// Run: npx vitest run --config bench/documents_output/vitest.config.ts
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/documents_output/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 600_000,
  },
});
