// Build step: the whole font files join the built assets under fixed names
// (none of them is kept in git; they come from the npm font packages).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Plugin } from 'vite';
import { FONT_FILES } from './font_files';

export function fontAssets(): Plugin {
  const require = createRequire(import.meta.url);
  return {
    name: 'calverond-font-assets',
    apply: 'build',
    generateBundle() {
      for (const file of Object.values(FONT_FILES)) {
        this.emitFile({ type: 'asset', fileName: file.asset, source: readFileSync(require.resolve(file.module)) });
      }
    },
  };
}
