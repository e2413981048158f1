/**
 * The page's road to the local language model: a fetch-shaped function that
 * hands each request to the host's allow-listed `ollama_request` command.
 * The page never opens a connection of its own.
 */
import { invoke } from '../host/invoke';
import { LOCAL_AI_BASE_URL, LOCAL_AI_PATHS, type LocalAiFetch } from './local_ai_client';

export const WRONG_ADDRESS_MESSAGE = '接続先が違います';

interface OllamaAnswer {
  status: number;
  body: string;
}

/** The path of an address that is the server followed by exactly one allowed path, else null. */
export function localAiPathOf(address: string): string | null {
  if (!address.startsWith(LOCAL_AI_BASE_URL)) return null;
  const path = address.slice(LOCAL_AI_BASE_URL.length);
  return (LOCAL_AI_PATHS as readonly string[]).includes(path) ? path : null;
}

function abortError(): DOMException {
  return new DOMException('The operation was aborted.', 'AbortError');
}

/** Statuses whose response may carry no body at all. */
const NULL_BODY_STATUSES = new Set([204, 205, 304]);

/**
 * Sends one request through the host under a fresh id. An abort of the
 * caller's signal rejects at once and asks the host to stop that exchange;
 * the outcome of the cancel is not awaited.
 */
export const localOllamaFetch: LocalAiFetch = async (input, init = {}) => {
  const path = localAiPathOf(String(input));
  if (path === null) throw new Error(WRONG_ADDRESS_MESSAGE);
  const body = init.body;
  if (body !== undefined && body !== null && typeof body !== 'string') throw new TypeError('テキスト以外の本文は送れません');
  const signal = init.signal ?? undefined;
  if (signal?.aborted) throw abortError();
  const id = crypto.randomUUID();
  let onAbort: (() => void) | null = null;
  const aborted = new Promise<never>((_, reject) => {
    onAbort = () => {
      void invoke('ollama_cancel', { id }).catch(() => undefined);
      reject(abortError());
    };
    signal?.addEventListener('abort', onAbort, { once: true });
  });
  try {
    const answer = await Promise.race([invoke<OllamaAnswer>('ollama_request', { id, path, body: typeof body === 'string' ? body : null }), aborted]);
    return new Response(NULL_BODY_STATUSES.has(answer.status) ? null : answer.body, { status: answer.status });
  } finally {
    if (onAbort) signal?.removeEventListener('abort', onAbort);
  }
};
