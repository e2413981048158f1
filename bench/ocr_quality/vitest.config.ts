// Reading quality of received papers, ours against Tesseract, through a real test host.
// Run: bash bench/ocr_quality/run.sh
import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/ocr_quality/**/*.bench.test.ts'],
    environment: 'node',
    globalSetup: ['tests/host/global-setup.ts'],
    setupFiles: ['tests/host/setup.ts'],
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
  },
});
