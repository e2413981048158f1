// "まとめてPDFにする": the documents tab's five documents joined into one file.
import { todayIso } from '../data/dates';
import { save } from '../host/dialog';
import { describeError } from '../core/errors';
import { runExclusive } from '../core/exclusive';
import { defaultSavePath } from '../core/file_names';
import { ui, type UiText, wording } from '../core/terminology';
import { documentTypeLabel } from '../rules/document_types';
import { batchPageCount, beginSharedBatch, dropBatchPagesFrom, endSharedBatch, finishSharedBatch, type SharedBatch } from './pdf_base';
import { isDocNotReady } from './readiness';
import { writeAndRecord, type Toast } from './save_output';

const BATCH_LABEL = 'まとめてPDFにする';
export const BATCH_BUTTON_TEXT = 'まとめてPDFにする（5書類を1つに）';

export const BATCH_DOCUMENT_TYPES = ['worker_roster', 'subcontract_notice', 'construction_ledger', 'safety_health_plan', 'new_entrant_record'] as const;

/** "対象：" and the five titles, as the documents tab shows the batch. */
export const BATCH_TARGET_TEXT = `対象：${BATCH_DOCUMENT_TYPES.map(documentTypeLabel).join('・')}`;

/** Draws one document into the batch (with its photo pages when the tab says so); a type without a generator rejects. */
export type BatchGenerator = (documentType: string, batch: SharedBatch) => Promise<Uint8Array>;

export interface BatchRequest {
  projectId: number;
  projectName: string;
  generate: BatchGenerator;
  toast: Toast;
  today?: string;
  onRecorded?: () => void;
}

export type BatchResult =
  | { kind: 'nothing' }
  | { kind: 'cancelled' }
  | { kind: 'saved'; path: string; included: string[]; recorded: boolean }
  | { kind: 'not-written'; path: string }
  | { kind: 'failed'; error: string };

interface Tally {
  included: string[];
  failed: string[];
  notReady: string[];
  reasons: string[];
}

function problemLines(t: Tally, failedWording: string): UiText {
  let out = ui``;
  if (t.failed.length > 0) out = ui`${out}\n${t.failed.join('・')}${wording(failedWording)}`;
  if (t.notReady.length > 0) out = ui`${out}\n${t.notReady.join('・')} は出せる状態でないため含めていません:\n${wording(t.reasons.join('\n'))}`;
  return out;
}

async function drawAll(batch: SharedBatch, generate: BatchGenerator): Promise<Tally> {
  const tally: Tally = { included: [], failed: [], notReady: [], reasons: [] };
  for (const type of BATCH_DOCUMENT_TYPES) {
    const before = batchPageCount(batch);
    try {
      await generate(type, batch);
      tally.included.push(type);
    } catch (e) {
      dropBatchPagesFrom(batch, before);
      const title = documentTypeLabel(type);
      if (isDocNotReady(e)) {
        tally.notReady.push(title);
        for (const line of e.message.split('\n')) {
          if (line.trim() !== '' && !tally.reasons.includes(line)) tally.reasons.push(line);
        }
      } else {
        tally.failed.push(title);
      }
    }
  }
  return tally;
}

/** Runs the batch under the exclusive lock and reports in toasts; the result says what happened. */
export async function batchDocuments(req: BatchRequest): Promise<BatchResult> {
  const today = req.today ?? todayIso();
  try {
    return await runExclusive(BATCH_LABEL, async () => {
      const batch = await beginSharedBatch();
      try {
        const tally = await drawAll(batch, req.generate);
        if (tally.included.length === 0) {
          const message = ui`まとめてPDFにする: 出力できる書類がありませんでした。${problemLines(tally, ' は作成に失敗しました。')}`;
          req.toast(message, tally.failed.length === 0 ? 'warning' : 'error');
          return { kind: 'nothing' } as const;
        }
        const bytes = await finishSharedBatch(batch);
        const path = await save({
          filters: [{ name: 'PDF', extensions: ['pdf'] }],
          defaultPath: await defaultSavePath(`${req.projectName}_一括書類_${today}.pdf`),
        });
        if (!path) return { kind: 'cancelled' } as const;
        const n = tally.included.length;
        const outcome = await writeAndRecord(req.projectId, tally.included, path, bytes);
        if (!outcome.written) {
          req.toast(ui`${BATCH_LABEL} を保存できませんでした: ${outcome.error}`, 'error');
          return { kind: 'not-written', path } as const;
        }
        if (outcome.recorded) req.onRecorded?.();
        if (!outcome.recorded) {
          req.toast(ui`まとめてPDFにする: ${String(n)}書類を結合し保存しました（${path}）が、出力履歴に記録できませんでした: ${outcome.error}`, 'warning');
        } else if (n === BATCH_DOCUMENT_TYPES.length) {
          req.toast(ui`まとめてPDFにするが完了しました（${String(n)}書類を結合・出力履歴に記録）: ${path}`, 'success');
        } else {
          req.toast(ui`まとめてPDFにする: ${n}書類を結合しました。${problemLines(tally, ' は作成に失敗し含まれていません。')}`, 'warning');
        }
        return { kind: 'saved', path, included: [...tally.included], recorded: outcome.recorded } as const;
      } finally {
        endSharedBatch(batch);
      }
    });
  } catch (e) {
    const error = describeError(e);
    req.toast(ui`まとめてPDFにできませんでした: ${error}`, 'error');
    return { kind: 'failed', error };
  }
}
