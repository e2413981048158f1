// The host's consent commands and quitting the application.
import { invoke } from '../../host/invoke';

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
