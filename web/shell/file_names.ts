// Default file names and paths offered by save dialogs.
import { documentDir, join } from '../host/path';

// Characters that Windows refuses in file names, plus the space and the
// hyphen, and every control character (a name with a line break would give a
// path that no dialog accepts).
// eslint-disable-next-line no-control-regex
const REFUSED = /[\\/:*?"<>| \-\u0000-\u001f\u007f-\u009f]/g;

/** A name safe to offer in a save dialog; "output" when nothing is left. */
export function sanitizeFileName(name: string): string {
  const replaced = String(name).replace(REFUSED, '_');
  const trimmed = replaced.replace(/^\.+/, '').replace(/\.+$/, '');
  return trimmed === '' ? 'output' : trimmed;
}

/** The sanitised name inside the Documents folder, or the bare name when that cannot be resolved. */
export async function defaultSavePath(name: string): Promise<string> {
  const safe = sanitizeFileName(name);
  try {
    return await join(await documentDir(), safe);
  } catch {
    return safe;
  }
}
