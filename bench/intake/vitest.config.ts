// Figures of reading a recognised page of a received copy.
// Run: bash bench/intake/run.sh
import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    env: { TZ: 'Asia/Tokyo' },
    include: ['bench/intake/**/*.bench.test.ts'],
    environment: 'node',
    testTimeout: 300_000,
  },
});
