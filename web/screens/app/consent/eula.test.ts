import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { EulaStatus } from './eula';

const calls: unknown[][] = [];
let answer: () => Promise<unknown> = async () => null;
vi.mock('../../../host/invoke', () => ({
  invoke: (...args: unknown[]) => {
    calls.push(args);
    return answer();
  },
}));

const STATUS: EulaStatus = { needed: false, reason: 'ok', terms_text: '規約', terms_sha256: 'ab', agreed_at: '2026-12-01 09:00:00' };

// The module keeps the start-up answer, so every case starts from a fresh copy.
async function freshEula() {
  vi.resetModules();
  return await import('./eula');
}

describe('the consent status asked at start', () => {
  let dataset: Record<string, string>;
  beforeEach(() => {
    calls.length = 0;
    dataset = {};
    vi.stubGlobal('document', { documentElement: { dataset } });
  });

  it('asks once, marks the answer on arrival, hands it over once and asks the host again afterwards', async () => {
    const eula = await freshEula();
    answer = async () => STATUS;
    eula.askEulaStatusEarly();
    eula.askEulaStatusEarly();
    expect(calls).toEqual([['get_eula_status']]);
    await vi.waitFor(() => expect(dataset.ipcReady).toBe('1'));

    expect(await eula.takeEulaStatus()).toEqual(STATUS);
    expect(calls).toHaveLength(1);
    answer = async () => ({ ...STATUS, needed: true });
    expect((await eula.takeEulaStatus()).needed).toBe(true);
    expect(calls).toHaveLength(2);
  });

  it('a host that cannot be reached is marked at once and its text reaches the gate, never as an unhandled rejection', async () => {
    const eula = await freshEula();
    answer = async () => {
      throw 'アプリ本体と通信できません（refused）';
    };
    eula.askEulaStatusEarly();
    await vi.waitFor(() => expect(dataset.ipcReady).toBe('error'));
    // The gate takes the failure only later, after the page has rendered.
    await new Promise((resolve) => setTimeout(resolve, 20));
    await expect(eula.takeEulaStatus()).rejects.toBe('アプリ本体と通信できません（refused）');
  });

  it('without the early ask, the gate asks the host itself', async () => {
    const eula = await freshEula();
    answer = async () => STATUS;
    expect(await eula.takeEulaStatus()).toEqual(STATUS);
    expect(calls).toEqual([['get_eula_status']]);
  });
});
