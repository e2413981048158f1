// The text the prime sends back after checking a company's return: thanks
// when everything is there, else what is missing grouped by document, the
// papers still to come, the points to look into, and where to send them.
import { findingKindLabel, type FindingKind } from './findings';
import { groupItemsByDoc, itemLabel, openItems, type ItemWithState } from './request_items';
import { HEALTH_INSURANCE_MASK_NOTICE } from './required_docs';

interface MessageRequest {
  request_id?: unknown;
  due_date?: unknown;
  project?: { name?: unknown } | null;
  target?: { company_name?: unknown } | null;
  requester?: { company_name?: unknown; person?: unknown; phone?: unknown; email?: unknown; submit_to?: unknown } | null;
}

interface MessageIssue {
  docTitle?: unknown;
  target?: unknown;
  item?: unknown;
  kind?: FindingKind | null;
  evidence?: unknown;
}

interface MessagePending {
  title?: unknown;
  condition?: unknown;
  itemKey?: unknown;
}

export interface MessageCheck {
  complete?: boolean;
  issues?: readonly MessageIssue[] | null;
  notices?: readonly unknown[] | null;
  paperPending?: readonly MessagePending[] | null;
  items?: readonly ItemWithState[] | null;
  /** Names of the files sent back with the notice (the marked intake sheet). */
  returnFiles?: readonly unknown[] | null;
}

const MASKED_PROOFS = new Set(['chief_engineer_proof', 'social_insurance_proof']);

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string' || typeof value === 'boolean') return String(value);
  return '';
}

function trimmed(value: unknown): string {
  return text(value).trim();
}

function list<T>(value: readonly T[] | null | undefined): readonly T[] {
  return Array.isArray(value) ? (value as readonly T[]) : [];
}

function joinNonEmpty(parts: readonly unknown[], separator: string): string {
  return parts
    .map(trimmed)
    .filter((p) => p !== '')
    .join(separator);
}

/** The open items when they are exactly the pending papers, one for one; else null. */
function pendingItems(check: MessageCheck, pending: readonly MessagePending[]): ItemWithState[] | null {
  const open = openItems(list(check.items).filter((i) => i && typeof i === 'object'));
  if (open.length === 0 || open.length !== pending.length) return null;
  const keys = new Set(pending.map((p) => text(p.itemKey)));
  if (keys.size !== pending.length) return null;
  return open.every((i) => keys.has(i.key)) ? open : null;
}

/** The notice text, lines joined by a line feed. */
export function returnResultMessage(request: MessageRequest, check: MessageCheck): string {
  const requester = request?.requester ?? {};
  const targetName = trimmed(request?.target?.company_name);
  const projectName = trimmed(request?.project?.name);
  const person = joinNonEmpty([requester.company_name, requester.person], ' ');
  const contact = joinNonEmpty([requester.phone, requester.email], '　');
  const notices = list(check?.notices)
    .map(trimmed)
    .filter((n) => n !== '');
  const lines: string[] = [`${targetName} 御中`, ''];

  const noticeBlock = () => {
    if (notices.length === 0) return;
    lines.push('■ ご確認ください');
    for (const n of notices) lines.push(`　・${n}`);
    lines.push('');
  };
  const signature = () => {
    if (person !== '') lines.push(`担当：${person}${contact !== '' ? `（${contact}）` : ''}`);
    lines.push(`（依頼番号 ${trimmed(request?.request_id)}）`);
  };

  if (check?.complete === true) {
    lines.push(`工事「${projectName}」の安全書類を確認しました。依頼した内容はすべてそろっています。`, 'ご提出ありがとうございました。', '');
    noticeBlock();
    signature();
    return lines.join('\n');
  }

  lines.push(
    `工事「${projectName}」の安全書類を確認しました。次の未提出・未入力・確認事項があります。`,
    '未入力は追記し、要確認・要照合は根拠資料と見比べてください。要是正は示された根拠を確認のうえ修正してください。',
    '',
  );
  const files = list(check?.returnFiles)
    .map(trimmed)
    .filter((f) => f !== '');
  if (files.length > 0) {
    lines.push('黄色のセルを記入して返送してください。橙色のセルは書類どうしの食い違いをご確認ください。');
    for (const f of files) lines.push(`添付：${f}`);
    lines.push('');
  }

  const groups = new Map<string, MessageIssue[]>();
  for (const issue of list(check?.issues)) {
    if (!issue || typeof issue !== 'object') continue;
    const title = trimmed(issue.docTitle);
    const group = groups.get(title) ?? [];
    group.push(issue);
    groups.set(title, group);
  }
  for (const [title, issues] of groups) {
    lines.push(`■ ${title}`);
    for (const issue of issues) {
      const kind = issue.kind ? `${findingKindLabel(issue.kind)}／` : '';
      const evidence = trimmed(issue.evidence);
      lines.push(`　・${trimmed(issue.target)}：${kind}${trimmed(issue.item)}${evidence !== '' ? `（根拠：${evidence}）` : ''}`);
    }
    lines.push('');
  }

  const pending = list(check?.paperPending).filter((p) => p && typeof p === 'object');
  if (pending.length > 0) {
    lines.push(`■ 書類・写しでご提出いただくもの（${pending.length}件）`);
    const items = pendingItems(check, pending);
    if (items) {
      for (const group of groupItemsByDoc(items)) {
        lines.push(`［${group.docTitle}］`);
        for (const item of group.items) lines.push(`　・${itemLabel(item)}`);
      }
      if (items.some((i) => MASKED_PROOFS.has(i.docKey))) lines.push(`※${HEALTH_INSURANCE_MASK_NOTICE}`);
    } else {
      for (const p of pending) {
        const condition = trimmed(p.condition);
        lines.push(`　・${trimmed(p.title)}${condition !== '' ? `（${condition}）` : ''}`);
      }
    }
    lines.push('');
  }

  noticeBlock();
  const due = trimmed(request?.due_date);
  if (due !== '') lines.push(`提出期限：${due}`);
  lines.push(`提出先：${trimmed(requester.submit_to) || trimmed(requester.company_name)}`);
  signature();
  return lines.join('\n');
}
