// The local model through the real host: the stored setting, and the
// transport from the page through `ollama_request` to a stand-in server on a
// port of its own (the host's test build is pointed at it).
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { startTestHost, type TestHost } from '../../tests/host/testhost';
import { startOllamaFake, type OllamaFake } from '../../tests/ollama_fake/fake.mjs';
import { scaled } from '../../tests/slowness.mjs';
import { useHost } from '../data/testing/hosts';
import { getSetting, setSetting } from '../data/db_requests';
import { invoke } from '../host/invoke';
import { classifyWithLocalAi } from './local_ai_client';
import { COPY_KIND_CHOICES } from './local_ai_refine';
import { readLocalAiSetting, writeLocalAiSetting, LOCAL_AI_SETTING_KEY, type LocalAiSetting } from './local_ai_setting';
import { localOllamaFetch, WRONG_ADDRESS_MESSAGE } from './local_ai_transport';

let fake: OllamaFake;
let host: TestHost;

beforeAll(async () => {
  fake = await startOllamaFake();
  host = await startTestHost({ args: fake.hostArgs });
  useHost(host);
});

afterAll(async () => {
  await host?.stop();
  await fake?.stop();
});

afterEach(async () => {
  vi.restoreAllMocks();
  await fake.reset();
});

function storedInDatabase(): string {
  return execFileSync('sqlite3', [join(host.appData, 'calverond.db'), `SELECT value FROM app_settings WHERE key = '${LOCAL_AI_SETTING_KEY}'`], {
    encoding: 'utf8',
  }).trim();
}

describe('the local-AI setting', () => {
  it.each<[string, string | null, LocalAiSetting]>([
    ['nothing stored', null, { enabled: false, model: 'qwen3.5:4b' }],
    ['on with the larger model', '{"enabled":true,"model":"qwen3.5:9b"}', { enabled: true, model: 'qwen3.5:9b' }],
    ['"true" as text', '{"enabled":"true","model":"qwen3.5:9b"}', { enabled: false, model: 'qwen3.5:9b' }],
    ['1 for true and a model in other letters', '{"enabled":1,"model":"qwen3.5:9B"}', { enabled: false, model: 'qwen3.5:4b' }],
    ['an unknown model', '{"enabled":true,"model":"llava"}', { enabled: true, model: 'qwen3.5:4b' }],
    ['text that is not JSON', '{enabled: true}', { enabled: false, model: 'qwen3.5:4b' }],
    ['a list', '[true,"qwen3.5:9b"]', { enabled: false, model: 'qwen3.5:4b' }],
    ['null', 'null', { enabled: false, model: 'qwen3.5:4b' }],
  ])('reads %s', async (_name, stored, expected) => {
    if (stored === null) {
      const { getDb } = await import('../data/connection');
      await (await getDb()).execute('DELETE FROM app_settings WHERE key = $1', [LOCAL_AI_SETTING_KEY]);
    } else await setSetting(LOCAL_AI_SETTING_KEY, stored);
    expect(await readLocalAiSetting()).toEqual(expected);
  });

  it('stores exactly {enabled, model}, and refuses another model without writing', async () => {
    await writeLocalAiSetting({ enabled: true, model: 'qwen3.5:9b', extra: 'x' } as LocalAiSetting);
    expect(storedInDatabase()).toBe('{"enabled":true,"model":"qwen3.5:9b"}');
    await expect(writeLocalAiSetting({ enabled: false, model: 'llava:13b' as LocalAiSetting['model'] })).rejects.toThrow('モデルを確認してください');
    expect(await getSetting(LOCAL_AI_SETTING_KEY)).toBe('{"enabled":true,"model":"qwen3.5:9b"}');
  });
});

describe('localOllamaFetch', () => {
  it.each([
    'http://127.0.0.1:11434/api/tags',
    'http://localhost:11434/api/version',
    'http://127.0.0.1:11434/api/version?x=1',
    'http://127.0.0.1:11434/api/generate/',
    'http://127.0.0.1:114340/api/version',
    'http://127.0.0.1:11434//api/version',
    'http://127.0.0.1:11434',
    'https://127.0.0.1:11434/api/version',
  ])('refuses %s before anything is sent', async (address) => {
    await expect(localOllamaFetch(address, { method: 'GET' })).rejects.toThrow(WRONG_ADDRESS_MESSAGE);
    expect(await fake.log()).toEqual([]);
  });

  it('sends a GET without body and a POST with its text, and answers status and body', async () => {
    const version = await localOllamaFetch('http://127.0.0.1:11434/api/version', { method: 'GET' });
    expect(version.status).toBe(200);
    expect(await version.json()).toEqual({ version: '0.12.0' });
    const shown = await localOllamaFetch('http://127.0.0.1:11434/api/show', { method: 'POST', body: '{"model":"qwen3.5:4b"}' });
    expect(await shown.json()).toEqual({ capabilities: ['completion', 'vision'] });
    expect(await fake.log()).toEqual([
      { method: 'GET', path: '/api/version', body: null },
      { method: 'POST', path: '/api/show', body: { model: 'qwen3.5:4b' } },
    ]);
  });

  it('carries a whole classification to the server and back', async () => {
    await fake.script({ '/api/generate': [{ body: { response: '{"kind":"vehicle_inspection","confidence":0.66}' } }] });
    const answer = await classifyWithLocalAi(COPY_KIND_CHOICES, { jpeg: 'QUJD' }, { model: 'qwen3.5:4b', fetch: localOllamaFetch });
    expect(answer).toEqual({ kind: 'vehicle_inspection', confidence: 0.66, model: 'qwen3.5:4b' });
    const log = await fake.log();
    // The version and the model are asked together, so either may reach the server first.
    expect(
      log
        .map((r) => r.path)
        .slice(0, 2)
        .sort(),
    ).toEqual(['/api/show', '/api/version']);
    expect(log[2].path).toBe('/api/generate');
    expect(log[2].body).toMatchObject({ model: 'qwen3.5:4b', stream: false, format: 'json', think: false, images: ['QUJD'] });
  });

  it.each<[string, Parameters<OllamaFake['script']>[0]]>([
    ['a redirect', { '/api/version': [{ redirect: 'http://127.0.0.1:9/api/version' }] }],
    ['a server error', { '/api/generate': [{ status: 500, body: { error: 'model crashed' } }] }],
    ['an HTML page', { '/api/version': [{ body: '<html>Ollama is running</html>', content_type: 'text/html' }] }],
    ['a missing model', { '/api/show': [{ status: 404, body: { error: 'model not found' } }] }],
    ['an answer over 1,000,000 characters', { '/api/generate': [{ body: { response: 'x'.repeat(1_000_001) } }] }],
  ])('gives no answer for %s', async (_name, steps) => {
    await fake.script(steps);
    expect(await classifyWithLocalAi(COPY_KIND_CHOICES, { jpeg: 'QUJD' }, { model: 'qwen3.5:4b', fetch: localOllamaFetch })).toBeNull();
  });

  it('a chunked answer is read whole', async () => {
    await fake.script({ '/api/generate': [{ chunked: true, body: { response: '{"kind":"contract","confidence":0.5}' } }] });
    expect(await classifyWithLocalAi(COPY_KIND_CHOICES, { jpeg: 'QUJD' }, { model: 'qwen3.5:4b', fetch: localOllamaFetch })).toMatchObject({
      kind: 'contract',
    });
  });

  it('an abort rejects at once and the cancel reaches the host, which lets the exchange go', async () => {
    await fake.script({ '/api/generate': [{ hang: true }] });
    vi.spyOn(crypto, 'randomUUID').mockReturnValue('0000aaaa-0000-4000-8000-000000000001');
    const controller = new AbortController();
    const running = localOllamaFetch('http://127.0.0.1:11434/api/generate', {
      method: 'POST',
      body: JSON.stringify({ model: 'qwen3.5:4b', stream: false, format: 'json', options: { temperature: 0 } }),
      signal: controller.signal,
    });
    await vi.waitFor(async () => expect((await fake.log()).length).toBe(1));
    controller.abort();
    await expect(running).rejects.toMatchObject({ name: 'AbortError' });
    // While the exchange runs its id is taken; once cancelled the id is free again.
    await vi.waitFor(
      async () => {
        await expect(invoke('ollama_request', { id: '0000aaaa-0000-4000-8000-000000000001', path: '/api/version', body: null })).resolves.toMatchObject({
          status: 200,
        });
      },
      { timeout: scaled(30_000), interval: 100 },
    );
  });

  it('a silent server ends the exchange at its time limit', async () => {
    await fake.script({ '/api/version': [{ hang: true }] });
    const onTimeout = vi.fn();
    expect(
      await classifyWithLocalAi(COPY_KIND_CHOICES, { jpeg: 'QUJD' }, { model: 'qwen3.5:4b', fetch: localOllamaFetch, timeoutMs: 800, onTimeout }),
    ).toBeNull();
    expect(onTimeout).toHaveBeenCalledTimes(1);
  });
});
