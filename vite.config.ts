import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fontAssets } from './web/output/font_assets_plugin';
import { FONT_FILES } from './web/output/font_files';
import { webNotices } from './scripts/notices/web_notices';

// What the interface bundles, its workers included, for the third-party notices beside the executable.
const notices = webNotices(
  resolve(process.env.CALVEROND_BUILD_DIR ?? 'build', 'notices/web-packages.json'),
  Object.values(FONT_FILES).map((f) => f.module),
);

// The product page is one build setting shared with the native build.
const productPageUrl = readFileSync(new URL('./config/product_page_url.txt', import.meta.url), 'utf8').trim();

export default defineConfig({
  root: 'web',
  base: '/',
  plugins: [react(), tailwindcss(), fontAssets(), ...notices.main],
  define: {
    __PRODUCT_PAGE_URL__: JSON.stringify(productPageUrl),
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // Everything must work under the content-security policy: no inline scripts.
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 8000,
  },
  worker: { format: 'es', plugins: notices.worker },
});
