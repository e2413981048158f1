// Typed client of the host's file-system plugin. Every path is checked by the
// host against the allowed scopes; a refusal arrives as the host's text.
import { invoke, type HostEndpoint, type InvokeArgs, type InvokeOptions } from './invoke';
import { checkedPath } from './path_check';

export { BROKEN_PATH_TEXT, pathTooLongText } from './path_check';

/**
 * Base folder for a relative path. "Data" is the roaming application-data
 * base folder (the shared folder's default lives below it as "Obrivan/Shared").
 */
export type BaseDirectory = 'Data' | 'AppData' | 'Document' | 'Desktop' | 'Download' | 'Resource';

interface FsOptions {
  baseDir?: BaseDirectory;
}

interface MkdirOptions extends FsOptions {
  recursive?: boolean;
}

interface WriteTextOptions extends FsOptions {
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
  return options ? { path: checkedPath(path), options } : { path: checkedPath(path) };
}

/** The file-system operations of one host. */
export interface FsClient {
  readFile: (path: string, options?: FsOptions) => Promise<Uint8Array>;
  readTextFile: (path: string, options?: FsOptions) => Promise<string>;
  writeFile: (path: string, data: Uint8Array, options?: WriteTextOptions) => Promise<void>;
  writeTextFile: (path: string, data: string, options?: WriteTextOptions) => Promise<void>;
  mkdir: (path: string, options?: MkdirOptions) => Promise<void>;
  exists: (path: string, options?: FsOptions) => Promise<boolean>;
  readDir: (path: string, options?: FsOptions) => Promise<DirEntry[]>;
  stat: (path: string, options?: FsOptions) => Promise<FileInfo>;
  rename: (oldPath: string, newPath: string, options?: FsOptions) => Promise<void>;
  remove: (path: string, options?: FsOptions & { recursive?: boolean }) => Promise<void>;
}

/**
 * A client bound to one host: the page's own when `endpoint` is omitted (it is
 * then looked up at each call), else the given one, so that a test can drive
 * two installations side by side.
 */
export function fsClientFor(endpoint?: HostEndpoint): FsClient {
  const call = <T>(cmd: string, a: InvokeArgs, options: InvokeOptions = {}) => invoke<T>(cmd, a, endpoint ? { ...options, endpoint } : options);
  return {
    async readFile(path, options) {
      const answer = await call<ArrayBuffer | number[]>('plugin:fs|read_file', args(path, options));
      // The host answers raw bytes; a plain list of byte numbers is accepted as well.
      return answer instanceof ArrayBuffer ? new Uint8Array(answer) : Uint8Array.from(answer ?? []);
    },
    async readTextFile(path, options) {
      return await call<string>('plugin:fs|read_text_file', args(path, options));
    },
    // The bytes travel as the body, so the path and the options go URL-encoded in request headers.
    async writeFile(path, data, options) {
      const headers: Record<string, string> = { path: encodeURIComponent(checkedPath(path)) };
      if (options) headers.options = encodeURIComponent(JSON.stringify(options));
      await call('plugin:fs|write_file', data, { headers });
    },
    async writeTextFile(path, data, options) {
      await call('plugin:fs|write_text_file', options ? { path: checkedPath(path), data, options } : { path: checkedPath(path), data });
    },
    async mkdir(path, options) {
      await call('plugin:fs|mkdir', args(path, options));
    },
    async exists(path, options) {
      return (await call<boolean>('plugin:fs|exists', args(path, options))) === true;
    },
    async readDir(path, options) {
      return (await call<DirEntry[] | null>('plugin:fs|read_dir', args(path, options))) ?? [];
    },
    async stat(path, options) {
      return await call<FileInfo>('plugin:fs|stat', args(path, options));
    },
    async rename(oldPath, newPath, options) {
      const paths = { oldPath: checkedPath(oldPath), newPath: checkedPath(newPath) };
      await call('plugin:fs|rename', options ? { ...paths, options } : paths);
    },
    async remove(path, options) {
      await call('plugin:fs|remove', args(path, options));
    },
  };
}

const pageFs = fsClientFor();

export const readFile = pageFs.readFile;
export const readTextFile = pageFs.readTextFile;
/** Writes (creates or replaces) a whole file. */
export const writeFile = pageFs.writeFile;
export const writeTextFile = pageFs.writeTextFile;
export const mkdir = pageFs.mkdir;
export const exists = pageFs.exists;
export const readDir = pageFs.readDir;
export const stat = pageFs.stat;
export const remove = pageFs.remove;
