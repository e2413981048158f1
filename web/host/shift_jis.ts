// Typed client of the host's Shift_JIS encoder: the browser view decodes
// Shift_JIS but cannot encode it.
import { invoke } from './invoke';

/** The text as code page 932 bytes; refused when a character has no form unless `allowLossy` (then "?"). */
export async function encodeShiftJis(text: string, allowLossy: boolean): Promise<Uint8Array> {
  const bytes = await invoke<number[]>('encode_shift_jis', { text, allowLossy });
  return Uint8Array.from(bytes);
}

/** Per cell, every occurrence of a character without a code page 932 form, in order. */
export async function shiftJisIssues(cells: readonly string[]): Promise<string[][]> {
  return await invoke<string[][]>('shift_jis_issues', { cells });
}
