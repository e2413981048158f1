// The host's consent commands and quitting the application.
import { invoke } from '../../../host/invoke';

export interface EulaStatus {
  needed: boolean;
  reason: 'ok' | 'no_record' | 'terms_changed';
  terms_text: string;
  terms_sha256: string;
  agreed_at: string | null;
}

export function fetchEulaStatus(): Promise<EulaStatus> {
  return invoke<EulaStatus>('get_eula_status');
}

let asked: Promise<EulaStatus> | null = null;

/** Tells the window tests and the start-up benchmark how the first call to
 * the host went: '1' once it answered, 'error' when it could not be reached. */
export function markIpcReady(ok: boolean): void {
  document.documentElement.dataset.ipcReady = ok ? '1' : 'error';
}

/**
 * Asks the host as soon as the entry script runs, so the answer travels while
 * React renders and the window paints its first frame instead of after them.
 */
export function askEulaStatusEarly(): void {
  if (asked) return;
  asked = fetchEulaStatus();
  // Marked when the answer arrives, whether or not the gate has mounted yet.
  // The failure itself is handled by whoever takes the answer; this handler
  // also keeps it from being reported as unhandled before the gate mounts.
  asked.then(
    () => markIpcReady(true),
    () => markIpcReady(false),
  );
}

/** The answer asked for at start, taken once; every later call asks the host again. */
export function takeEulaStatus(): Promise<EulaStatus> {
  const early = asked;
  asked = null;
  return early ?? fetchEulaStatus();
}

/** Records consent to the terms with this digest; answers the stored stamp. */
export function recordEulaConsent(termsSha256: string): Promise<string> {
  return invoke<string>('record_eula_consent', { termsSha256 });
}

/** Asks the application to end; any answer is ignored. */
export async function quitApp(): Promise<void> {
  try {
    await invoke('quit_app');
  } catch (e) {
    console.warn('[quit_app]', e);
  }
}

/** A failure as plain text: the host's message as it came, an error's message. */
export function failureText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message || e.name;
  return String(e);
}
