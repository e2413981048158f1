// Where generators read files from disk (site photos, received copies): the
// host's file system, or another reader a Node test points them at.
import { readFile, stat } from '../host/fs';

export interface OutputFileSource {
  readFile: (path: string) => Promise<Uint8Array>;
  /** Size in bytes; rejects when the file is gone. */
  size: (path: string) => Promise<number>;
}

const hostSource: OutputFileSource = {
  readFile: (path) => readFile(path),
  size: async (path) => (await stat(path)).size,
};

let source: OutputFileSource = hostSource;

export function setOutputFileSource(next: OutputFileSource | null): void {
  source = next ?? hostSource;
}

export function outputFiles(): OutputFileSource {
  return source;
}
