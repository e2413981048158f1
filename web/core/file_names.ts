// Default file names and paths offered by save dialogs.
import { documentDir, join } from '../host/path';

// Characters no name of a file we write or offer may hold, whatever else its
// use refuses: every control character (a name with a line break would give a
// path that no dialog accepts); the bidirectional controls, which can make a
// name show a false extension ("請求書\u202Efdp.exe" reads as 請求書exe.pdf); the
// line and paragraph separators; and lone surrogates, which have no UTF-8 form.
// eslint-disable-next-line no-control-regex
const UNSAFE_IN_NAMES = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u2028-\u202e\u2066-\u2069]|\p{Cs}/gu;

/** The text with every character no file name may hold replaced ("_" unless given). */
export function replaceUnsafeNameCharacters(text: string, replacement = '_'): string {
  return text.replace(UNSAFE_IN_NAMES, replacement);
}

/** Whether the text holds a character no file name may hold. */
export function hasUnsafeNameCharacter(text: string): boolean {
  UNSAFE_IN_NAMES.lastIndex = 0;
  return UNSAFE_IN_NAMES.test(text);
}

// What a save dialog's name loses besides: the characters Windows refuses, the space and the hyphen.
const REFUSED = /[\\/:*?"<>| -]/g;

/** The longest file name Linux accepts, in bytes of UTF-8. */
const MAX_FILE_NAME_BYTES = 255;

/** An extension worth keeping when a name is cut: a dot and at most 16 characters without a dot. */
const EXTENSION = /\.[^.]{1,16}$/u;

const utf8Length = (text: string): number => new TextEncoder().encode(text).length;

/** `text` cut at a character boundary to at most `bytes` bytes of UTF-8. */
function cutToBytes(text: string, bytes: number): string {
  let out = '';
  let used = 0;
  for (const ch of text) {
    const size = utf8Length(ch);
    if (used + size > bytes) break;
    out += ch;
    used += size;
  }
  return out;
}

/**
 * A name safe to offer in a save dialog or to give a placed file; "output"
 * when nothing is left. Longer names are cut to 255 bytes of UTF-8 before
 * their extension, which stays.
 */
export function sanitizeFileName(name: string): string {
  const replaced = replaceUnsafeNameCharacters(String(name)).replace(REFUSED, '_');
  const trimmed = replaced.replace(/^\.+/, '').replace(/\.+$/, '');
  if (trimmed === '') return 'output';
  if (utf8Length(trimmed) <= MAX_FILE_NAME_BYTES) return trimmed;
  const extension = EXTENSION.exec(trimmed)?.[0] ?? '';
  const stem = trimmed.slice(0, trimmed.length - extension.length);
  const cut = cutToBytes(stem, MAX_FILE_NAME_BYTES - utf8Length(extension)).replace(/\.+$/, '');
  return cut === '' ? cutToBytes(trimmed, MAX_FILE_NAME_BYTES) : cut + extension;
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
