import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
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
