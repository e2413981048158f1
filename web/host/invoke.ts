// The interface's only road to the native host. Every command is a POST of
// a JSON object (or raw bytes) to <base>/<command>; the host answers 200 with
// JSON or raw bytes, or 400 with the error as a JSON string. A rejection is
// always the host's text as a plain string, never an Error object.
import { jsonStringFromBytes } from './json_bytes';

export interface HostEndpoint {
  /** e.g. "ipc://localhost" in the window, "http://127.0.0.1:PORT/ipc" in the test host. */
  base: string;
  /** Test host only: sent as X-Calverond-Token (the browser page uses the cookie). */
  token?: string;
}

let configured: HostEndpoint | null = null;

/** Points invoke at a host explicitly (Node tests); the page never needs this. */
export function configureHost(endpoint: HostEndpoint | null): void {
  configured = endpoint;
}

/** The endpoint follows from the page's own origin. */
function hostEndpoint(): HostEndpoint {
  if (configured) return configured;
  const loc = globalThis.location;
  if (!loc) throw new Error('IPC の接続先が分かりません');
  if (loc.protocol === 'app:') return { base: 'ipc://localhost' };
  return { base: `${loc.origin}/ipc` };
}

export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Extra request headers (the file-system write path travels in one). */
  headers?: Record<string, string>;
  /** Another host than the page's own (tests that drive two installations). */
  endpoint?: HostEndpoint;
  /**
   * A JSON object already written as UTF-8 bytes, sent as the body in place of
   * `args`: a page image's pixels become tens of megabytes of JSON, which is
   * cheaper to write straight into bytes than through a string.
   */
  preparedBody?: Uint8Array;
  /**
   * Answer a JSON answer as its UTF-8 bytes, unparsed: for an answer that is
   * passed on (a backup's rows) rather than read.
   */
  answerBytes?: boolean;
}

const decoder = new TextDecoder();

/**
 * A JSON answer's value. An answer that is one string (a backup file's text)
 * is unescaped in its bytes, which saves decoding megabytes into a string
 * only for JSON.parse to copy them again.
 */
export function parseJsonAnswer(bytes: Uint8Array): unknown {
  if (bytes.length === 0) return null;
  const text = bytes[0] === 0x22 ? jsonStringFromBytes(bytes) : null;
  return text ?? JSON.parse(decoder.decode(bytes));
}

/**
 * A byte body as fetch should get it. Chromium keeps a typed-array request
 * body in memory long after the request (a page image is megabytes) and gives
 * a Blob's back. The window's engine cannot hand a Blob to the host at all:
 * its guard would read it back into bytes, a copy for nothing, so there the
 * bytes go as they are.
 */
function bytesBody(bytes: Uint8Array | ArrayBuffer): BodyInit {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (globalThis.location?.protocol === 'app:') return view.slice();
  return new Blob([view as Uint8Array<ArrayBuffer>]);
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}, options: InvokeOptions = {}): Promise<T> {
  const { base, token } = options.endpoint ?? hostEndpoint();
  const headers: Record<string, string> = { ...options.headers };
  let body: BodyInit;
  if (options.preparedBody) {
    headers['Content-Type'] = 'application/json';
    body = bytesBody(options.preparedBody);
  } else if (args instanceof Uint8Array || args instanceof ArrayBuffer) {
    headers['Content-Type'] = 'application/octet-stream';
    body = bytesBody(args);
  } else {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(args);
  }
  if (token) headers['X-Calverond-Token'] = token;

  let res: Response;
  try {
    res = await fetch(`${base}/${encodeURIComponent(cmd)}`, { method: 'POST', headers, body });
  } catch (e) {
    throw `アプリ本体と通信できません（${e instanceof Error ? e.message : String(e)}）`;
  }
  const contentType = res.headers.get('Content-Type') ?? '';
  if (res.ok) {
    if (contentType.startsWith('application/octet-stream')) return (await res.arrayBuffer()) as T;
    const bytes = new Uint8Array(await res.arrayBuffer());
    return (options.answerBytes ? bytes : parseJsonAnswer(bytes)) as T;
  }
  const text = await res.text();
  let error: unknown = text;
  try {
    error = JSON.parse(text);
  } catch {
    // A refusal from below the command layer (403 and the like) arrives as plain text.
  }
  throw typeof error === 'string' ? error : JSON.stringify(error);
}
