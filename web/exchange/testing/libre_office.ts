// LibreOffice as an independent reader of the files we write: one headless
// conversion with its own profile folder (two conversions sharing a profile
// wait on each other's lock). A conversion takes as long as the machine makes
// it take; the limit only catches a hang.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { scaled } from '../../../tests/slowness.mjs';

/** Converts `input` with `--convert-to filter` into `outdir`; `profile` is a folder LibreOffice may keep its profile in. */
export function convertWithLibreOffice(input: string, filter: string, outdir: string, profile: string = join(outdir, 'lo-profile')): void {
  execFileSync('soffice', [`-env:UserInstallation=file://${profile}`, '--headless', '--convert-to', filter, '--outdir', outdir, input], {
    stdio: 'pipe',
    timeout: scaled(240_000),
  });
}
