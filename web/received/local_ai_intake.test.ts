// The intake run with the local model: asked only when switched on, only for
// undecided copies and unknown sheets with headings, and no more once one
// exchange ran out of time.
import { describe, expect, it, vi } from 'vitest';
import type { AnalysedSheet } from '../exchange/external_types';
import { classifyReceivedFile } from './copy_kinds';
import type { LocalAiFetch } from './local_ai_client';
import type { LocalAiSetting } from './local_ai_setting';
import { pickAndInferReceivedFiles, type ReceivedIo } from './pick_received';

function sheet(name: string, form: string, status: AnalysedSheet['status'] = 'unresolved'): AnalysedSheet {
  return {
    choiceShape: name,
    form,
    title: form === 'unknown' ? '不明な様式' : form,
    sheet: name,
    score: 0,
    records: [],
    cells: [],
    context: {},
    contextCells: [],
    warnings: [],
    status,
    readDiagnostics: {},
  };
}

interface Server {
  fetch: LocalAiFetch;
  prompts: string[];
  images: number;
  calls: number;
}

/** A server that answers an image with `kind` and headings with `sheetKind`, or never answers at all. */
function server(kind: string, options: { hang?: boolean; sheetKind?: string } = {}): Server {
  const s: Server = { prompts: [], images: 0, calls: 0, fetch: () => Promise.reject(new Error('unset')) };
  s.fetch = (url, init) => {
    s.calls += 1;
    if (options.hang) return new Promise<Response>(() => undefined);
    const path = url.replace('http://127.0.0.1:11434', '');
    if (path === '/api/version') return Promise.resolve(new Response('{"version":"1"}'));
    if (path === '/api/show') return Promise.resolve(new Response('{"capabilities":["vision"]}'));
    const body = JSON.parse(String(init?.body)) as { prompt: string; images?: string[] };
    s.prompts.push(body.prompt);
    if (body.images) s.images += 1;
    const answer = body.images ? kind : (options.sheetKind ?? kind);
    return Promise.resolve(new Response(JSON.stringify({ response: JSON.stringify({ kind: answer, confidence: 0.7 }) })));
  };
  return s;
}

function io(files: string[], setting: LocalAiSetting | null, fetch: LocalAiFetch): ReceivedIo {
  const base: ReceivedIo = {
    open: async () => files,
    stat: async () => ({ size: 10, isFile: true, isDirectory: false, isSymlink: false, mtime: null }),
    readFile: async (path) => new TextEncoder().encode(path),
    readDir: async () => [],
    join: async (p, n) => `${p}/${n}`,
    readIntakeSheet: async () => ({ ok: false, warnings: [] }),
    analyzeExternalWorkbook: async (_bytes, _name, _bases, _choices, unknownHeadings) => ({
      sheets: [sheet('名簿', 'unknown'), sheet('説明', 'unknown', 'reference'), sheet('空', 'unknown'), sheet('台帳', 'ledger', 'received')],
      ...(unknownHeadings ? { headings: { 名簿: ['氏名', '生年月日'], 空: [] } } : {}),
    }),
    splitRecordsByCompany: (s) => [s],
    inferPdfCopy: async (name) =>
      classifyReceivedFile(name, name.includes('titled') ? ['建設業許可通知書'] : [], name.includes('titled') ? 'text' : 'unreadable', []),
    createOcrClient: () => ({ page: vi.fn(), dispose: async () => {} }),
    inferOcrFile: async (name) => classifyReceivedFile(name, [], 'image', []),
    readLocalAiSetting: async () => {
      if (!setting) throw new Error('no database');
      return setting;
    },
    localAiFetch: async () => fetch,
    prepareVlmJpeg: async () => 'QUJD',
  };
  return base;
}

describe('the intake run with the local model', () => {
  it('asks nothing while the setting is off or unreadable', async () => {
    for (const setting of [{ enabled: false, model: 'qwen3.5:4b' } as const, null]) {
      const s = server('contract');
      const entries = (await pickAndInferReceivedFiles([], null, { input: 'files', io: io(['/in/scan.pdf', '/in/forms.xlsx'], setting, s.fetch) })) ?? [];
      expect(s.calls).toBe(0);
      expect(entries.find((e) => e.type === 'copy')?.copyInference?.vlm).toBeUndefined();
      expect(entries.some((e) => e.sheets[0]?.aiCandidate)).toBe(false);
    }
  });

  it('refines undecided copies with an image and offers unknown sheets with headings as candidates only', async () => {
    const s = server('contract', { sheetKind: 'roster' });
    const entries =
      (await pickAndInferReceivedFiles([], null, { input: 'files', io: io(['/in/forms.xlsx'], { enabled: true, model: 'qwen3.5:9b' }, s.fetch) })) ?? [];
    const bySheet = Object.fromEntries(entries.map((e) => [e.sheets[0]?.sheet, e]));
    expect(bySheet['名簿'].sheets[0].aiCandidate).toEqual({ form: 'roster', model: 'qwen3.5:9b', confidence: 0.7 });
    // Never applied by itself: the sheet stays unknown and off.
    expect(bySheet['名簿'].sheets[0].form).toBe('unknown');
    expect(bySheet['名簿'].enabled).toBe(false);
    expect(bySheet['説明'].sheets[0].aiCandidate).toBeUndefined();
    expect(bySheet['空'].sheets[0].aiCandidate).toBeUndefined();
    expect(bySheet['台帳'].sheets[0].aiCandidate).toBeUndefined();
    expect(s.prompts).toHaveLength(1);
    expect(s.prompts[0]).toContain('\n固定の見出し:["氏名","生年月日"]');
    expect(s.images).toBe(0);

    const run = server('contract');
    const copyEntries =
      (await pickAndInferReceivedFiles([], null, {
        input: 'files',
        io: io(['/in/scan.pdf', '/in/titled.pdf'], { enabled: true, model: 'qwen3.5:4b' }, run.fetch),
      })) ?? [];
    expect(run.images).toBe(1);
    expect(copyEntries[0].copyInference?.vlm).toEqual({ model: 'qwen3.5:4b', confidence: 0.7, review: true });
    expect(copyEntries[0].docKey).toBe('subcontract_contract');
    expect(copyEntries[1].copyInference?.vlm).toBeUndefined();
  });

  it('asks nothing more in a run once an exchange ran out of time', async () => {
    vi.useFakeTimers();
    try {
      const s = server('contract', { hang: true });
      const running = pickAndInferReceivedFiles([], null, {
        input: 'files',
        io: io(['/in/a.pdf', '/in/b.pdf', '/in/c.xlsx'], { enabled: true, model: 'qwen3.5:4b' }, s.fetch),
      });
      await vi.advanceTimersByTimeAsync(60_000);
      const entries = (await running) ?? [];
      // The first copy's two opening requests, asked together; nothing after them.
      expect(s.calls).toBe(2);
      expect(entries.map((e) => e.copyInference?.vlm ?? e.sheets[0]?.aiCandidate)).toEqual(entries.map(() => undefined));
    } finally {
      vi.useRealTimers();
    }
  });
});
