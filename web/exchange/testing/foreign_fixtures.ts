import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

let folder: string | null = null;

/** Bytes of a fixture workbook written by Debian's python3 with openpyxl (once per test file). */
export function foreignFixture(name: string): Uint8Array {
  if (folder === null) {
    folder = mkdtempSync(join(tmpdir(), 'calverond-forms-'));
    execFileSync('/usr/bin/python3', [join(process.cwd(), 'scripts/fixtures/foreign_forms.py'), folder]);
  }
  return new Uint8Array(readFileSync(join(folder, name)));
}

/** Runs a script with Debian's python3 (openpyxl, hashlib) and answers its output. */
export function python(script: string, ...args: string[]): string {
  return execFileSync('/usr/bin/python3', ['-c', script, ...args], { encoding: 'utf8', maxBuffer: 64 * 1024 * 1024 });
}

/** Writes the bytes into a fresh temporary folder under the name and answers the path. */
export function writeTemp(bytes: Uint8Array, name = 'out.xlsx'): string {
  const path = join(mkdtempSync(join(tmpdir(), 'calverond-xlsx-')), name);
  writeFileSync(path, bytes);
  return path;
}
