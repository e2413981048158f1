// Build step: the packages the web build actually put into the interface, with
// their licence texts, written as JSON for scripts/notices/notices.mjs.
// rollup-plugin-license names every package a bundled module comes from and
// reads its licence; a package may carry further licences for parts of it (the
// JBIG2 and OpenJPEG decoders of pdf.js, its standard fonts and character
// maps, a font package's font licence) in files named LICENSE*/NOTICE* beside
// the files taken from it: those are added for every taken file, and so are
// the files the build copies from packages without importing them (the fonts).
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, relative, sep } from 'node:path';
import license from 'rollup-plugin-license';
import type { Plugin } from 'vite';

export interface BundledPackage {
  name: string;
  version: string;
  license: string;
  /** Licence texts: the package's own first, then those of its parts, by file. */
  texts: { file: string; text: string }[];
}

const LICENCE_FILE = /^(LICEN[CS]E|NOTICE|COPYING)/i;

/** The package folder of a file inside node_modules and its name there, or null. */
function packageOf(file: string): { root: string; name: string } | null {
  const parts = file.split(sep);
  const at = parts.lastIndexOf('node_modules');
  if (at < 0 || at + 1 >= parts.length) return null;
  const nameParts = parts[at + 1].startsWith('@') ? parts.slice(at + 1, at + 3) : parts.slice(at + 1, at + 2);
  return { root: parts.slice(0, at + 1 + nameParts.length).join(sep), name: nameParts.join('/') };
}

/** Licence files in the folders from `file`'s own up to the package root. */
function licenceFilesBeside(file: string, root: string): string[] {
  const found: string[] = [];
  for (let dir = dirname(file); dir.startsWith(root); dir = dirname(dir)) {
    if (existsSync(dir)) for (const f of readdirSync(dir).sort()) if (LICENCE_FILE.test(f)) found.push(join(dir, f));
    if (dir === root) break;
  }
  return found;
}

/**
 * `out`: where the JSON goes; `copied`: files the build copies from packages without importing them.
 * `main` goes into the build's plugins, `worker` into its worker plugins: a Web Worker is bundled by a
 * build of its own, and what it takes from packages is shipped all the same.
 */
export function webNotices(out: string, copied: string[]): { main: Plugin[]; worker: () => Plugin[] } {
  const require = createRequire(import.meta.url);
  const taken = new Set<string>(copied.map((m) => require.resolve(m)));
  const collect: Plugin = {
    name: 'calverond-notices-files',
    apply: 'build',
    generateBundle(_options, bundle) {
      for (const chunk of Object.values(bundle)) {
        if (chunk.type === 'chunk') for (const id of chunk.moduleIds) taken.add(id.split('?')[0].replace(/^\0/, ''));
      }
    },
  };
  const report = license({
    thirdParty: {
      multipleVersions: true,
      output: {
        file: out,
        template(dependencies) {
          const byName = new Map<string, BundledPackage>();
          for (const d of dependencies) {
            const name = d.name ?? '';
            byName.set(name, {
              name,
              version: d.version ?? '',
              license: d.license ?? '',
              texts: [d.licenseText, d.noticeText].filter((t): t is string => !!t).map((text) => ({ file: '', text })),
            });
          }
          for (const file of [...taken].sort()) {
            const pkg = packageOf(file);
            if (!pkg) continue;
            let entry = byName.get(pkg.name);
            if (!entry) {
              // Copied, not imported: the tool never saw it.
              const meta = JSON.parse(readFileSync(join(pkg.root, 'package.json'), 'utf8')) as { version?: string; license?: string };
              entry = { name: pkg.name, version: meta.version ?? '', license: meta.license ?? '', texts: [] };
              byName.set(pkg.name, entry);
            }
            for (const licence of licenceFilesBeside(file, pkg.root)) {
              const text = readFileSync(licence, 'utf8');
              const rel = relative(pkg.root, licence).split(sep).join('/');
              if (!entry.texts.some((t) => t.text.trim() === text.trim())) entry.texts.push({ file: rel, text });
            }
          }
          return JSON.stringify(
            [...byName.values()].sort((a, b) => a.name.localeCompare(b.name)),
            null,
            1,
          );
        },
      },
    },
  }) as Plugin;
  return { main: [collect, report], worker: () => [collect] };
}
