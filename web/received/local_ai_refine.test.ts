import { describe, expect, it, vi } from 'vitest';
import { classifyReceivedFile, type CopyClassification } from './copy_kinds';
import type { LocalAiFetch } from './local_ai_client';
import {
  COPY_KIND_CHOICES,
  FIRST_PAGE_ONLY_SUFFIX,
  MESSAGE_AI_CONFIRMED,
  MESSAGE_AI_CONFLICT,
  MESSAGE_AI_ONLY,
  mergeLocalAiAnswer,
  needsLocalAi,
  refineWithLocalAi,
  sheetAiCandidate,
} from './local_ai_refine';

const byName = (name: string): CopyClassification => classifyReceivedFile(name, [], 'image', []);
const answer = (kind: string, confidence = 0.8) => ({ kind, confidence, model: 'qwen3.5:4b' });

const ocrHealthCard: CopyClassification = {
  state: 'image',
  evidence: [{ source: 'ocr', key: 'social_insurance_proof', kind: 'health_insurance_card', term: '健康保険被保険者証', basis: 'title' }],
  conflict: false,
  docKey: '',
  message: '',
};

describe('needsLocalAi', () => {
  it.each<[string, CopyClassification, boolean]>([
    ['a name alone, even with a key', byName('建設業許可証.pdf'), true],
    ['nothing at all', byName('scan001.pdf'), true],
    ['OCR evidence without a key', ocrHealthCard, true],
    ['a decided PDF title', classifyReceivedFile('scan.pdf', ['建設業許可通知書'], 'text', []), false],
    ['a decided OCR reading', { ...ocrHealthCard, docKey: 'social_insurance_proof' }, false],
    ['a conflict between name and title', classifyReceivedFile('健康保険証.pdf', ['建設業許可通知書'], 'text', []), true],
    [
      'an earlier answer of the model',
      { ...byName('scan001.pdf'), evidence: [{ source: 'vlm', key: 'license_copy', kind: 'construction_license', term: '建設業許可通知書・証明書' }] },
      false,
    ],
  ])('%s → %s', (_name, classification, expected) => {
    expect(needsLocalAi(classification)).toBe(expected);
  });
});

describe('mergeLocalAiAnswer', () => {
  it('confirms an answer that agrees with the name, without review', () => {
    const merged = mergeLocalAiAnswer(byName('建設業許可証.pdf'), answer('construction_license', 0.9));
    expect(merged).toMatchObject({ conflict: false, docKey: 'license_copy', vlm: { model: 'qwen3.5:4b', confidence: 0.9, review: false } });
    expect(merged.message).toBe(MESSAGE_AI_CONFIRMED + FIRST_PAGE_ONLY_SUFFIX);
    expect(merged.evidence.at(-1)).toEqual({
      source: 'vlm',
      key: 'license_copy',
      kind: 'construction_license',
      term: '建設業許可通知書・証明書',
      acceptedAs: 'license_copy',
      model: 'qwen3.5:4b',
      confidence: 0.9,
    });
  });

  it("files the answer under the name's requirement when that requirement takes the kind", () => {
    // A health-insurance card proves employment for a chief engineer.
    const merged = mergeLocalAiAnswer(byName('主任技術者.pdf'), answer('health_insurance_card'));
    expect(merged.docKey).toBe('chief_engineer_proof');
    expect(merged.conflict).toBe(false);
    expect(merged.vlm?.review).toBe(false);
  });

  it('turns a contradiction of the OCR title into a conflict with no key', () => {
    const merged = mergeLocalAiAnswer(ocrHealthCard, answer('construction_license'));
    expect(merged).toMatchObject({ conflict: true, docKey: '', vlm: { review: true } });
    expect(merged.message).toBe(MESSAGE_AI_CONFLICT + FIRST_PAGE_ONLY_SUFFIX);
    expect(merged.evidence.map((e) => e.source)).toEqual(['ocr', 'vlm']);
  });

  it('keeps a conflict that was there before, even when the answer agrees with one side', () => {
    const before = classifyReceivedFile('健康保険証.pdf', ['建設業許可通知書'], 'text', []);
    expect(mergeLocalAiAnswer(before, answer('construction_license'))).toMatchObject({
      conflict: true,
      docKey: '',
      message: MESSAGE_AI_CONFLICT + FIRST_PAGE_ONLY_SUFFIX,
    });
  });

  it('a name the kind does not fit is a conflict', () => {
    expect(mergeLocalAiAnswer(byName('車検証.pdf'), answer('construction_license'))).toMatchObject({ conflict: true, docKey: '' });
  });

  it('an answer alone is chosen for review with its own requirement', () => {
    const merged = mergeLocalAiAnswer(byName('scan001.pdf'), answer('retirement_mutual_aid', 0.4));
    expect(merged).toMatchObject({ conflict: false, docKey: 'custom', vlm: { confidence: 0.4, review: true } });
    expect(merged.message).toBe(MESSAGE_AI_ONLY + FIRST_PAGE_ONLY_SUFFIX);
  });

  it("follows the prime's checklist: a kind its note does not name is not accepted", () => {
    const rows = [{ key: 'optional_insurance', title: '任意保険', note: '任意労災保険証券の写し' }];
    const named = classifyReceivedFile('任意保険.pdf', [], 'image', [], rows);
    expect(mergeLocalAiAnswer(named, answer('auto_insurance_policy'), rows)).toMatchObject({ conflict: true, docKey: '' });
    expect(mergeLocalAiAnswer(named, answer('liability_insurance'), rows)).toMatchObject({ conflict: false, docKey: 'optional_insurance' });
  });

  it('changes nothing for a kind that is no copy kind, or when no help was needed', () => {
    const open = byName('scan001.pdf');
    expect(mergeLocalAiAnswer(open, answer('roster'))).toBe(open);
    const decided = classifyReceivedFile('scan.pdf', ['建設業許可通知書'], 'text', []);
    expect(mergeLocalAiAnswer(decided, answer('construction_license'))).toBe(decided);
  });
});

function serverAnswering(kind: string): LocalAiFetch {
  return (url) => {
    const path = url.replace('http://127.0.0.1:11434', '');
    const body =
      path === '/api/version'
        ? { version: '1' }
        : path === '/api/show'
          ? { capabilities: ['vision'] }
          : { response: JSON.stringify({ kind, confidence: 0.6 }) };
    return Promise.resolve(new Response(JSON.stringify(body)));
  };
}

describe('refineWithLocalAi', () => {
  const bytes = new Uint8Array([1, 2, 3]);

  it('offers the 20 copy kinds and merges the answer', async () => {
    expect(COPY_KIND_CHOICES).toHaveLength(20);
    const prepareJpeg = vi.fn(() => Promise.resolve('QUJD'));
    const refined = await refineWithLocalAi('scan001.pdf', bytes, byName('scan001.pdf'), {
      model: 'qwen3.5:4b',
      fetch: serverAnswering('contract'),
      prepareJpeg,
    });
    expect(refined.docKey).toBe('subcontract_contract');
    expect(prepareJpeg).toHaveBeenCalledWith('scan001.pdf', bytes, expect.any(AbortSignal));
  });

  it('leaves the classification as it was for an empty file, a cancelled run or a failed preparation', async () => {
    const start = byName('scan001.pdf');
    const fetch = vi.fn(serverAnswering('contract'));
    expect(await refineWithLocalAi('a.pdf', new Uint8Array(0), start, { model: 'qwen3.5:4b', fetch })).toBe(start);
    const cancelled = new AbortController();
    cancelled.abort();
    expect(await refineWithLocalAi('a.pdf', bytes, start, { model: 'qwen3.5:4b', fetch, signal: cancelled.signal })).toBe(start);
    expect(fetch).not.toHaveBeenCalled();
    const broken = () => Promise.reject(new Error('頁がありません'));
    expect(await refineWithLocalAi('a.pdf', bytes, start, { model: 'qwen3.5:4b', fetch, prepareJpeg: broken })).toBe(start);
  });

  it('asks nothing for a copy already decided by its text', async () => {
    const fetch = vi.fn(serverAnswering('contract'));
    const decided = classifyReceivedFile('scan.pdf', ['建設業許可通知書'], 'text', []);
    expect(await refineWithLocalAi('scan.pdf', bytes, decided, { model: 'qwen3.5:4b', fetch })).toBe(decided);
    expect(fetch).not.toHaveBeenCalled();
  });
});

describe('sheetAiCandidate', () => {
  it('offers known forms by headings alone and keeps the answer as a candidate', async () => {
    expect(await sheetAiCandidate(['氏名', '生年月日'], { model: 'qwen3.5:9b', fetch: serverAnswering('roster') })).toEqual({
      form: 'roster',
      model: 'qwen3.5:9b',
      confidence: 0.6,
    });
  });

  it('asks nothing without headings', async () => {
    const fetch = vi.fn(serverAnswering('roster'));
    expect(await sheetAiCandidate([], { model: 'qwen3.5:4b', fetch })).toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });
});
