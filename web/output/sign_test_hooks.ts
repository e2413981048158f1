// Test host only: lets benchmarks draw signs in the real page (fonts from the
// page's assets) and the floor they are compared with: an empty page with the
// same two faces embedded and saved.
import { describeError } from '../core/errors';
import { createSignDocument } from './pdf_base';
import { renderSignPdf } from './sign_renderer';
import { newSignDraft, type SignPaper, type SignOrientation } from './sign_templates';

interface SignRun {
  ok: boolean;
  pages: number;
  bytes: number;
  error?: string;
}

export interface SignTestHooks {
  /** A new draft of the template drawn for a sample project. */
  makeSign(templateId: string): Promise<SignRun>;
  /** An empty page of the paper with both faces embedded, saved. */
  makeSignFloor(paper: SignPaper, orientation: SignOrientation): Promise<SignRun>;
}

const PROJECT = {
  project_name: '駅前ビル新築工事',
  site_address: '東京都中央区1-1',
  start_date: '2026-04-01',
  end_date: '2027-03-31',
  client_name: '駅前開発株式会社',
  prime_contractor: '元請建設株式会社',
  site_agent: '現場 一郎',
};

async function run(make: () => Promise<Uint8Array>): Promise<SignRun> {
  try {
    const bytes = await make();
    return { ok: true, pages: 1, bytes: bytes.byteLength };
  } catch (e) {
    return { ok: false, pages: 0, bytes: 0, error: describeError(e) };
  }
}

export function installSignTestHooks(target: object): void {
  const hooks = target as SignTestHooks;
  hooks.makeSign = (templateId) =>
    run(() => renderSignPdf(newSignDraft(templateId), PROJECT, { company_name: '元請建設株式会社', address: '千代田区2-2', phone: '03-1111-2222' }));
  hooks.makeSignFloor = (paper, orientation) =>
    run(async () => {
      const { doc, font, bold } = await createSignDocument();
      const size: [number, number] = paper === 'A3' ? [841.89, 1190.55] : [595.28, 841.89];
      doc.addPage(orientation === 'portrait' ? size : [size[1], size[0]]);
      // Both faces are in the file as in a sign, whether drawn with or not.
      void font;
      void bold;
      return await doc.save();
    });
}
