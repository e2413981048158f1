// The prime's own documents attached to the construction-system ledger,
// received and tracked like the items of a request (its request id is
// "prime-{project id}"); the files go to the project folder.
import { useCallback, useEffect, useRef, useState } from 'react';
import { describeError } from '../../core/errors';
import { primeRequestId } from '../../data/db_projects';
import { pickReceivedFiles } from '../../data/project_folders';
import type { RequestProjectData } from '../../exchange/request_workflow';
import { placePrimeAttachmentFiles, primeAttachmentStates, setPrimeItemExpiry, setPrimeItemStatus } from '../../received/request_item_states';
import type { ItemWithState } from '../../rules/request_items';
import { HintText } from '../ui/HintText';
import { useToast } from '../ui/Toast';
import { RequestItemsTable } from './RequestItemsTable';
import type { ItemStatus, TableItem } from './request_items_view';
import { ui, type UiText } from '../../core/terminology';

export const PRIME_ATTACHMENTS_HEADING = '元請の添付書類（施工体制台帳に添付する、自社の書類）';
export const PRIME_ATTACHMENTS_HINT =
  '発注者との契約書の写しと、技術者の資格・雇用の証明を台帳に添付します（建設業法施行規則第14条の2第2項）。下請との下請契約書は、下の「4.」の各社の明細で受け取ります。';
export const PRIME_PICK_TITLE = '台帳に添付する書類のファイルを選んでください（PDF・写真）';

/** "{added}件を工事フォルダへ整理しました" and, when files were the same, "（同じファイル {skipped}件は飛ばしました）". */
export function placedMessage(added: number, skipped: number): UiText {
  return skipped > 0 ? ui`${added}件を工事フォルダへ整理しました（同じファイル ${skipped}件は飛ばしました）` : ui`${added}件を工事フォルダへ整理しました`;
}

export interface PrimeAttachmentsPanelProps {
  /** The request workflow data of the project. */
  reqs: RequestProjectData;
  onChanged: () => void | Promise<void>;
}

export function PrimeAttachmentsPanel({ reqs, onChanged }: PrimeAttachmentsPanelProps) {
  const { toast } = useToast();
  const [items, setItems] = useState<ItemWithState[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [reloadKey, setReloadKey] = useState(0);
  const busyRef = useRef(false);
  const seq = useRef(0);

  const load = useCallback(async () => {
    const mine = ++seq.current;
    try {
      const next = await primeAttachmentStates(reqs);
      if (mine === seq.current) setItems(next);
    } catch (e) {
      if (mine !== seq.current) return;
      console.error('元請の添付書類の読み込みに失敗:', e);
      toast(ui`元請の添付書類を読めませんでした: ${describeError(e)}`, 'error');
    }
  }, [reqs, toast]);

  useEffect(() => {
    void load();
    return () => {
      seq.current += 1;
    };
  }, [load]);

  /** One action at a time; afterwards the items are read again and the caller hears of the change. */
  const runAlone = async (work: () => Promise<void>): Promise<boolean> => {
    if (busyRef.current) return false;
    busyRef.current = true;
    setBusy(true);
    let ok = true;
    try {
      await work();
    } catch (e) {
      ok = false;
      toast(ui`記録できませんでした: ${describeError(e)}`, 'error');
    } finally {
      busyRef.current = false;
      setBusy(false);
    }
    await load();
    setReloadKey((n) => n + 1);
    await onChanged();
    return ok;
  };

  const project = reqs.project;

  const receiveFiles = (item: TableItem) =>
    runAlone(async () => {
      const paths = await pickReceivedFiles(PRIME_PICK_TITLE);
      if (paths.length === 0) return;
      const placed = await placePrimeAttachmentFiles({ project, item, paths });
      if (placed) toast(placedMessage(placed.added, placed.skipped), 'success');
    });

  const setStatus = (item: TableItem, status: ItemStatus, note: string) => runAlone(() => setPrimeItemStatus(project.id, item, status, note));
  const setExpiry = (item: TableItem, date: string) => runAlone(() => setPrimeItemExpiry(project.id, item, date));

  if (!items || items.length === 0) return null;
  return (
    <section className="space-y-3 rounded-lg border border-gray-200 bg-white p-4" aria-labelledby="prime-attachments-heading" data-prime-attachments>
      <h3 id="prime-attachments-heading" className="text-sm font-bold text-gray-900">
        {PRIME_ATTACHMENTS_HEADING}
      </h3>
      <HintText>{PRIME_ATTACHMENTS_HINT}</HintText>
      <RequestItemsTable
        items={items}
        requestId={primeRequestId(project.id)}
        project={project}
        busy={busy}
        reloadKey={reloadKey}
        onReceiveFiles={receiveFiles}
        onStatus={setStatus}
        onExpiry={setExpiry}
      />
    </section>
  );
}
