// Test-only: lets a journey run the local-model steps inside the page, where
// canvases and the PDF reader exist. Installed only on pages served by the
// test host; the code itself loads on the first call.
import type { GrayImage } from './gray_image';

export interface LocalAiRefineResult {
  docKey: string;
  conflict: boolean;
  message: string;
  vlm: { model: string; confidence: number; review: boolean } | null;
  pagesRendered: number[];
}

export interface LocalAiIntakeEntry {
  name: string;
  type: string;
  vlm: { model: string; confidence: number; review: boolean } | null;
  candidates: ({ form: string; model: string; confidence: number } | null)[];
  forms: string[];
}

declare global {
  interface Window {
    __calverondLocalAiTest?: {
      /** The picked file refined through the host as the intake would (its name alone known). */
      refinePicked(model: string): Promise<LocalAiRefineResult>;
      /** The size of the JPEG sent for a grey page of this size, as the browser decodes it. */
      jpegSize(width: number, height: number): Promise<{ width: number; height: number; chars: number }>;
      /** An intake run over picked files with the stored setting. */
      pickReceived(): Promise<LocalAiIntakeEntry[]>;
      /** Holds the exclusive lock under a label until `releaseLock`. */
      holdLock(label: string): Promise<void>;
      releaseLock(): void;
      /** Times of `rounds` refinements of the picked file and of rendering its first page alone (the floor), in ms. */
      timeRefine(model: string, rounds: number): Promise<{ refine: number[]; floor: number[]; docKey: string }>;
      /** Times of `rounds` reads of the stored setting, what an intake run pays when the local model is off, in ms. */
      timeSettingRead(rounds: number): Promise<number[]>;
      /** A seeded project with a request whose returned form (the file at `storedPath`) and copy are stored. */
      seedExternalReview(storedPath: string, today: string): Promise<{ projectId: number; requestId: string }>;
    };
  }
}

async function refinePicked(model: string): Promise<LocalAiRefineResult> {
  const [{ open }, { readFile }, { classifyReceivedFile }, { refineWithLocalAi }, { firstPageImage, grayJpeg }, { localOllamaFetch }] = await Promise.all([
    import('../host/dialog'),
    import('../host/fs'),
    import('./copy_kinds'),
    import('./local_ai_refine'),
    import('./local_ai_images'),
    import('./local_ai_transport'),
  ]);
  const picked = await open({ multiple: false });
  if (typeof picked !== 'string') throw new Error('no file picked');
  const name = picked.slice(picked.lastIndexOf('/') + 1);
  const bytes = await readFile(picked);
  const pagesRendered: number[] = [];
  const refined = await refineWithLocalAi(name, bytes, classifyReceivedFile(name, [], 'unreadable', []), {
    model,
    fetch: localOllamaFetch,
    prepareJpeg: async (fileName, data, signal) => grayJpeg(await firstPageImage(fileName, data, signal, (page) => pagesRendered.push(page))),
  });
  return { docKey: refined.docKey, conflict: refined.conflict, message: refined.message, vlm: refined.vlm ?? null, pagesRendered };
}

async function timeRefine(model: string, rounds: number): Promise<{ refine: number[]; floor: number[]; docKey: string }> {
  const [{ open }, { readFile }, { classifyReceivedFile }, { refineWithLocalAi }, { rasterizePdfPages }, { localOllamaFetch }] = await Promise.all([
    import('../host/dialog'),
    import('../host/fs'),
    import('./copy_kinds'),
    import('./local_ai_refine'),
    import('./rasterize'),
    import('./local_ai_transport'),
  ]);
  const picked = await open({ multiple: false });
  if (typeof picked !== 'string') throw new Error('no file picked');
  const name = picked.slice(picked.lastIndexOf('/') + 1);
  const bytes = await readFile(picked);
  const refine: number[] = [];
  const floor: number[] = [];
  let docKey = '';
  for (let i = 0; i < rounds; i += 1) {
    let t = performance.now();
    await rasterizePdfPages(bytes, (page) => page.image.width, { maxPages: 1 });
    floor.push(performance.now() - t);
    t = performance.now();
    const refined = await refineWithLocalAi(name, bytes, classifyReceivedFile(name, [], 'unreadable', []), { model, fetch: localOllamaFetch });
    refine.push(performance.now() - t);
    docKey = refined.docKey;
  }
  return { refine, floor, docKey };
}

async function timeSettingRead(rounds: number): Promise<number[]> {
  const { readLocalAiSetting } = await import('./local_ai_setting');
  const out: number[] = [];
  for (let i = 0; i < rounds; i += 1) {
    const t = performance.now();
    await readLocalAiSetting();
    out.push(performance.now() - t);
  }
  return out;
}

async function jpegSize(width: number, height: number): Promise<{ width: number; height: number; chars: number }> {
  const { grayJpeg } = await import('./local_ai_images');
  const pixels = new Uint8Array(width * height);
  for (let i = 0; i < pixels.length; i += 1) pixels[i] = (i * 7) % 256;
  const image: GrayImage = { width, height, pixels };
  const base64 = grayJpeg(image);
  const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/jpeg' }));
  const size = { width: bitmap.width, height: bitmap.height, chars: base64.length };
  bitmap.close();
  return size;
}

async function pickReceived(): Promise<LocalAiIntakeEntry[]> {
  const { pickAndInferReceivedFiles } = await import('./pick_received');
  const entries = (await pickAndInferReceivedFiles(null, null, { input: 'files' })) ?? [];
  return entries.map((e) => ({
    name: e.filename,
    type: e.type,
    vlm: e.copyInference?.vlm ?? null,
    candidates: e.sheets.map((s) => s.aiCandidate ?? null),
    forms: e.sheets.map((s) => s.form),
  }));
}

let release: (() => void) | null = null;

async function holdLock(label: string): Promise<void> {
  const { runExclusive } = await import('../core/exclusive');
  let started: () => void = () => undefined;
  const running = new Promise<void>((resolve) => {
    started = resolve;
  });
  void runExclusive(label, () => {
    started();
    return new Promise<void>((resolve) => {
      release = resolve;
    });
  });
  await running;
}

export function installLocalAiTestHooks(): void {
  window.__calverondLocalAiTest = {
    refinePicked,
    timeRefine,
    timeSettingRead,
    jpegSize,
    pickReceived,
    holdLock,
    seedExternalReview: async (storedPath, today) => (await import('./testing/external_review_seed')).seedExternalReview(storedPath, today),
    releaseLock: () => {
      release?.();
      release = null;
    },
  };
}
