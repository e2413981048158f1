// Typed client of the host's file-system plugin. Every path is checked by the
// host against the allowed scopes; a refusal arrives as the host's text.
import { invoke } from './invoke';

/**
 * Base folder for a relative path. "Data" is the roaming application-data
 * base folder (the shared folder's default lives below it as "Obrivan/Shared").
 */
export type BaseDirectory = 'Data' | 'AppData' | 'Document' | 'Desktop' | 'Download' | 'Resource';

export interface FsOptions {
  baseDir?: BaseDirectory;
}

export interface MkdirOptions extends FsOptions {
  recursive?: boolean;
}

export interface WriteTextOptions extends FsOptions {
  /** Add to the end of an existing file instead of replacing it. */
  append?: boolean;
  /** Create the file when missing (the default). */
  create?: boolean;
}

export interface DirEntry {
  name: string;
  isDirectory: boolean;
  isFile: boolean;
  isSymlink: boolean;
}

export interface FileInfo {
  size: number;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  /** Last modification in milliseconds since the epoch, or null when the host cannot tell. */
  mtime: number | null;
}

function args(path: string, options?: FsOptions): Record<string, unknown> {
  return options ? { path, options } : { path };
}

export async function readFile(path: string, options?: FsOptions): Promise<Uint8Array> {
  const answer = await invoke<ArrayBuffer | number[]>('plugin:fs|read_file', args(path, options));
  // The host answers raw bytes; a plain list of byte numbers is accepted as well.
  return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer ?? []);
}

export async function readTextFile(path: string, options?: FsOptions): Promise<string> {
  return await invoke<string>('plugin:fs|read_text_file', args(path, options));
}

/**
 * Writes (creates or replaces) a whole file. The bytes travel as the body, so
 * the path and the options go URL-encoded in request headers.
 */
export async function writeFile(path: string, data: Uint8Array, options?: WriteTextOptions): Promise<void> {
  const headers: Record<string, string> = { path: encodeURIComponent(path) };
  if (options) headers.options = encodeURIComponent(JSON.stringify(options));
  await invoke('plugin:fs|write_file', data, { headers });
}

export async function writeTextFile(path: string, data: string, options?: WriteTextOptions): Promise<void> {
  await invoke('plugin:fs|write_text_file', options ? { path, data, options } : { path, data });
}

export async function mkdir(path: string, options?: MkdirOptions): Promise<void> {
  await invoke('plugin:fs|mkdir', args(path, options));
}

export async function exists(path: string, options?: FsOptions): Promise<boolean> {
  return (await invoke<boolean>('plugin:fs|exists', args(path, options))) === true;
}

export async function readDir(path: string, options?: FsOptions): Promise<DirEntry[]> {
  return (await invoke<DirEntry[] | null>('plugin:fs|read_dir', args(path, options))) ?? [];
}

export async function stat(path: string, options?: FsOptions): Promise<FileInfo> {
  return await invoke<FileInfo>('plugin:fs|stat', args(path, options));
}

export async function rename(oldPath: string, newPath: string, options?: FsOptions): Promise<void> {
  await invoke('plugin:fs|rename', options ? { oldPath, newPath, options } : { oldPath, newPath });
}

export async function remove(path: string, options?: FsOptions & { recursive?: boolean }): Promise<void> {
  await invoke('plugin:fs|remove', args(path, options));
}
