import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __PRODUCT_PAGE_URL__: JSON.stringify('https://example.invalid/') },
  test: {
    env: { TZ: 'Asia/Tokyo' },
    projects: [
      {
        extends: true,
        test: {
          name: 'unit',
          // Several suites write whole-font PDFs or shell out to ImageMagick and poppler;
          // on a busy two-core runner the 5 s default fails them for no fault of theirs.
          testTimeout: 30000,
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
          globalSetup: ['tests/host/global-setup.ts'],
          setupFiles: ['tests/host/setup.ts'],
          fileParallelism: false,
          testTimeout: 60000,
          hookTimeout: 60000,
        },
      },
    ],
  },
});
