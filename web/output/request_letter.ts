// The request letter a prime sends with a submission request, and the
// checklist that travels with it (or, as a reminder, lists what is missing).
import type { SubmissionRequest } from '../exchange/request_types';
import { groupItemsByDoc } from '../rules/request_items';
import { COLLECT_LABELS, HEALTH_INSURANCE_MASK_NOTICE, LEVEL_LABELS, LEVEL_LEGEND, LEVELS, readCollect, readLevel } from '../rules/required_docs';
import type { TableColumn } from './draw';
import { grey } from './draw';
import { DUE_RED, Flow } from './flow_layout';
import { loadPdfBase } from './pdf_base';

export const REQUEST_LETTER_TITLE = '安全書類の提出依頼書';
export const CHECKLIST_TITLE = '提出書類チェックリスト';
export const REMINDER_TITLE = '不足書類の再提出のお願い';

export const REQUEST_DOC_COLUMNS: readonly TableColumn[] = [
  { label: '区分', width: 40 },
  { label: '書類（条件）', width: 112 },
  { label: '記入・用意するもの', width: 185 },
  { label: '提出方法', width: 56 },
  { label: '理由・根拠', width: 122 },
];

export const CHECKLIST_COLUMNS: readonly TableColumn[] = [
  { label: '済', width: 22 },
  { label: '書類の種類', width: 118 },
  { label: '誰の・どれの', width: 105 },
  { label: 'ご提出いただくもの', width: 180 },
  { label: '備考', width: 90 },
];

const MASKED_PROOFS = new Set(['chief_engineer_proof', 'social_insurance_proof']);

type Row = Record<string, unknown>;

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string') return value;
  return '';
}

const trimmed = (value: unknown) => text(value).trim();
const dash = (value: unknown) => trimmed(value) || '—';

function row(value: unknown): Row {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Row) : {};
}

function rows(value: unknown): Row[] {
  return Array.isArray(value) ? (value as unknown[]).map(row) : [];
}

function period(start: unknown, end: unknown): string {
  if (trimmed(start) === '' && trimmed(end) === '') return '—';
  return `${dash(start)} 〜 ${dash(end)}`;
}

function requesterLines(request: Row): string[] {
  const r = row(request.requester);
  const person = trimmed(r.person);
  return [trimmed(r.company_name), person !== '' ? `担当 ${person}` : '', [trimmed(r.phone), trimmed(r.email)].filter((p) => p !== '').join('　')].filter(
    (l) => l !== '',
  );
}

function submitPlace(request: Row): string {
  const r = row(request.requester);
  return trimmed(r.submit_to) || trimmed(r.company_name);
}

/** The request letter: project, the ledger notice or why there is none, the documents asked for, and how to send them. */
export async function renderRequestLetterPdf(request: SubmissionRequest): Promise<Uint8Array> {
  const req = row(request);
  const project = row(req.project);
  const prime = row(req.prime);
  const target = row(req.target);
  const ledger = row(req.ledger);
  const consent = row(req.electronic_consent);
  const base = await loadPdfBase();
  const flow = new Flow(base, REQUEST_LETTER_TITLE);

  flow.topRight(`依頼日 ${trimmed(req.created_at)}`, trimmed(req.request_id));
  flow.centred(REQUEST_LETTER_TITLE, 16, true);
  flow.down(16);
  if (text(ledger.status) === 'yes') {
    flow.down(4);
    flow.centred('（施工体制台帳作成建設工事の通知を兼ねる）', 9);
    flow.down(9);
  }
  flow.down(10);
  flow.addressee({ company: trimmed(target.company_name), requester: requesterLines(req) });
  flow.paragraph('下記工事の安全書類の作成にあたり、次のとおり書類のご提出をお願いします。提出期限までに、提出先へお送りください。');

  flow.section('1. 工事の概要');
  flow.labelValue('工事名', dash(project.name));
  flow.labelValue('発注者', dash(project.client_name));
  flow.labelValue('工事場所', dash(project.site_address));
  flow.labelValue('工期', period(project.start_date, project.end_date));
  flow.labelValue(
    '貴社の請負',
    `${dash(target.work_content)}（工期 ${period(target.work_start_date, target.work_end_date)}／契約日 ${dash(target.contract_date)}）`,
  );
  flow.labelValue('注文者', dash(target.parent_company_name));

  const place = submitPlace(req);
  if (text(ledger.status) === 'yes') {
    flow.section('2. 施工体制台帳作成建設工事の通知（建設業法施行規則 第14条の3）');
    const p = { size: 9, indent: 4 };
    const license = trimmed(prime.license_number);
    flow.paragraph('(1) この工事は、施工体制台帳を作成する工事です。', p);
    flow.paragraph(`　　作成建設業者の商号: ${trimmed(prime.company_name)}${license !== '' ? `（${license}）` : ''}`, p);
    flow.paragraph(
      '(2) 貴社がこの工事の一部をさらに他の建設業を営む者に請け負わせた（再下請をした）ときは、遅滞なく、再下請負通知書を提出してください（建設業法 第24条の8第2項）。',
      p,
    );
    flow.paragraph(`　　再下請負通知書の提出場所: ${place}`, p);
    flow.paragraph('(3) 再下請先へも、(1)(2)の内容を書面で通知してください（同法施行規則 第14条の4第2項）。', p);
    const consentDate = trimmed(consent.date);
    flow.paragraph(
      consent.obtained === true
        ? `※ この通知を電子メール等で受け取ることについて、貴社の承諾をいただいています${consentDate !== '' ? `（${consentDate}）` : ''}。`
        : '※ この通知は書面でお渡しします（電子メール等で送る場合は、事前に貴社の承諾をいただきます）。',
      { size: 8, indent: 4, color: grey(0.4) },
    );
  } else {
    flow.section('2. 施工体制台帳について');
    flow.paragraph(trimmed(ledger.reason) || '施工体制台帳が必要かは、元請で確認中です。');
    if (text(ledger.status) === 'no') flow.paragraph('以下は、元請の安全管理のためにお願いするものです。');
  }

  flow.section('3. ご提出いただくもの');
  flow.paragraph(`提出期限: ${dash(req.due_date)}　提出先: ${place}`, { size: 9.5, color: DUE_RED });
  flow.paragraph(LEVEL_LEGEND, { size: 8, color: grey(0.4) });
  flow.down(2);
  const docs = rows(req.docs).filter((d) => d.requested === true);
  const ordered = LEVELS.flatMap((level) => docs.filter((d) => readLevel(d.level) === level));
  const customs = rows(req.custom_docs);
  const tableRows: string[][] = ordered.map((d) => {
    const condition = trimmed(d.condition);
    const copies = trimmed(d.copies);
    return [
      LEVEL_LABELS[readLevel(d.level)],
      `${trimmed(d.title)}${readLevel(d.level) === 'conditional' && condition !== '' ? `\n【条件】${condition}` : ''}`,
      `${trimmed(d.what)}${copies !== '' ? `\n【写しも提出】${copies}` : ''}`,
      COLLECT_LABELS[readCollect(d.collect)],
      `${trimmed(d.why)}\n（根拠）${trimmed(d.basis)}`,
    ];
  });
  for (const c of customs) {
    const what = trimmed(c.what);
    const template = trimmed(c.template_name);
    const parts = [what, template !== '' ? `【様式を同封】${template}` : ''].filter((p) => p !== '');
    tableRows.push([
      LEVEL_LABELS.prime,
      `${trimmed(c.title)}${text(c.target) === 'worker' ? '\n【条件】作業員ごと' : ''}`,
      parts.length > 0 ? parts.join('\n') : '元請の様式によるもの',
      COLLECT_LABELS.paper,
      '元請の安全管理のため（元請の指定）',
    ]);
  }
  flow.table(REQUEST_DOC_COLUMNS, tableRows, { maxLines: 40 });

  flow.down(6);
  flow.section('4. 提出のしかた・ご注意');
  const note = { size: 8.5, indent: 4 };
  flow.paragraph(
    '・「入力用シートに記入」の書類は、あわせてお送りする入力用シート（Excel）に記入して返送してください。Calverond をお使いの場合は、提出依頼ファイル（.json）を読み込んで提出ファイルを作成し、返送できます。',
    note,
  );
  flow.paragraph(
    '・「書類・写しで提出」の書類は、同封の「提出書類チェックリスト」に一覧があります。そろえたものに印を付け、チェックリストと一緒に提出先へお送りください（PDF・スマートフォンの写真でも結構です）。',
    note,
  );
  flow.paragraph(
    '・内容に変更があったとき（作業員の追加、再下請先の変更など）は、変更後の内容で再度ご提出ください（再下請負通知書は変更の年月日を付けて出し直してください）。',
    note,
  );
  flow.paragraph('・作業員名簿など個人情報を含む書類は、ご本人の了解を得たうえで、提出先以外へは送らないでください。', note);
  if (docs.some((d) => MASKED_PROOFS.has(text(d.key)))) flow.paragraph(`・${HEALTH_INSURANCE_MASK_NOTICE}`, note);
  if (customs.some((c) => trimmed(c.template_name) !== '')) flow.paragraph('・「様式を同封」とある書類は、同封の様式に記入してご提出ください。', note);
  const memo = trimmed(req.note);
  if (memo !== '') flow.paragraph(`・連絡事項: ${memo}`, note);

  flow.finish();
  return await base.doc.save();
}

export interface ChecklistItem {
  docKey?: string;
  docTitle: string;
  target: string;
  title: string;
  status?: string;
  note?: string;
  expiryDate?: string;
  detail?: string;
}

export interface ChecklistIssue {
  docTitle: string;
  target: string;
  item: string;
}

export interface ChecklistInput {
  request: SubmissionRequest;
  mode: 'request' | 'reminder';
  items: readonly ChecklistItem[];
  /** Titles of the documents written in the intake sheet. */
  sheetDocs?: readonly string[];
  issues?: readonly ChecklistIssue[];
  reminderNo?: number;
  newDueDate?: string;
  issuedOn?: string;
}

function remarks(item: Row): string {
  const parts: string[] = [];
  if (text(item.status) === 'rejected') parts.push(`不備：${trimmed(item.note) || '内容をご確認ください'}`);
  const expiry = trimmed(item.expiryDate);
  if (expiry !== '') parts.push(`期限 ${expiry}`);
  const detail = trimmed(item.detail);
  if (detail !== '') parts.push(detail);
  return parts.join('\n');
}

/** The checklist of papers to send (request mode) or of what is still missing (reminder mode). */
export async function renderRequestChecklistPdf(input: ChecklistInput): Promise<Uint8Array> {
  const given = row(input);
  const req = row(given.request);
  const reminder = given.mode === 'reminder';
  const title = reminder ? REMINDER_TITLE : CHECKLIST_TITLE;
  const base = await loadPdfBase();
  const flow = new Flow(base, title, 30);

  flow.topRight(reminder ? `発行日 ${trimmed(given.issuedOn) || trimmed(req.created_at)}` : `依頼日 ${trimmed(req.created_at)}`, trimmed(req.request_id));
  flow.centred(title, 16, true);
  flow.down(16);
  const reminderNo = Number(given.reminderNo);
  const subtitle = reminder ? (Number.isFinite(reminderNo) && reminderNo > 1 ? `（${Math.floor(reminderNo)}回目のご連絡）` : '') : '（送付状を兼ねる）';
  if (subtitle !== '') {
    flow.down(4);
    flow.centred(subtitle, 9);
    flow.down(9);
  }
  flow.down(8);
  flow.addressee({ company: trimmed(row(req.target).company_name), requester: requesterLines(req) });

  flow.paragraph(`工事名: ${trimmed(row(req.project).name)}`);
  const due = (reminder ? trimmed(given.newDueDate) : '') || trimmed(req.due_date);
  flow.paragraph(`提出期限: ${due || '—'}　提出先: ${submitPlace(req)}`, { size: 9.5, color: DUE_RED });
  flow.paragraph(
    reminder
      ? '先にご提出いただいた書類を確認しました。次のものがまだそろっていません。お手数ですが、提出期限までにご提出ください（そろっているものは、あらためて出していただく必要はありません）。'
      : 'ご提出いただく書類・写しの一覧です。そろえたものの「済」欄の□に印を付け、この用紙を書類・写しと一緒に返送してください。元請も同じ一覧で受け取りを確かめます。',
  );

  let n = 1;
  const issues = rows(given.issues);
  const sheetDocs = (Array.isArray(given.sheetDocs) ? (given.sheetDocs as unknown[]) : []).map(trimmed).filter((t) => t !== '');
  if (reminder && issues.length > 0) {
    flow.section(`1. 入力用シートの記入漏れ（${issues.length}件）`);
    for (const group of groupItemsByDoc(issues.map((i) => ({ docTitle: trimmed(i.docTitle), target: trimmed(i.target), item: trimmed(i.item) })))) {
      flow.paragraph(`［${group.docTitle}］`, { size: 8.5, indent: 4 });
      for (const i of group.items) flow.paragraph(`□ ${i.target}：${i.item}`, { size: 8.5, indent: 12 });
    }
    flow.paragraph('入力用シート（Excel）に追記して、再度返送してください（記入済みの項目はそのままで結構です）。', { size: 8, indent: 4, color: grey(0.4) });
    n = 2;
  } else if (!reminder && sheetDocs.length > 0) {
    flow.section('1. 入力用シート（Excel）に記入して返送するもの');
    flow.paragraph(`□ ${sheetDocs.join('／')}`, { size: 8.5, indent: 4 });
    flow.paragraph(`（${COLLECT_LABELS.sheet}。同封の入力用シートの「＊」の項目は必ず記入してください）`, { size: 8, color: grey(0.4) });
    n = 2;
  }

  const items: (Row & { docTitle: string })[] = rows(given.items).map((i) => ({ ...i, docTitle: trimmed(i.docTitle) }));
  flow.section(`${n}. ${reminder ? 'まだ届いていない書類・写し' : '書類・写しでご提出いただくもの'}（${items.length}件）`);
  if (items.length === 0) {
    flow.paragraph(reminder ? '書類・写しはすべて受け取りました。' : '書類・写しでご提出いただくものはありません。');
  } else {
    const tableRows: string[][] = [];
    for (const group of groupItemsByDoc(items)) {
      group.items.forEach((item, i) => tableRows.push(['□', i === 0 ? group.docTitle : '〃', trimmed(item.target), trimmed(item.title), remarks(item)]));
    }
    flow.table(CHECKLIST_COLUMNS, tableRows, { maxLines: 8, minHeight: 18 });
  }
  flow.down(6);

  flow.section(`${n + 1}. ご注意`);
  const note = { size: 8.5, indent: 4 };
  if (items.some((i) => MASKED_PROOFS.has(text(i.docKey)))) flow.paragraph(`・${HEALTH_INSURANCE_MASK_NOTICE}`, note);
  flow.paragraph('・写しは、文字が読み取れる明るさでご用意ください（スマートフォンで撮影した写真・PDF でも結構です）。', note);
  flow.paragraph('・資格証・保険証券などは、有効期限が工期中に切れる場合、更新後の写しもお送りください。', note);
  if (!reminder) flow.paragraph('・内容に変更があったとき（作業員の追加・再下請先の変更など）は、変更後の書類をあらためてご提出ください。', note);

  flow.ensure(70);
  flow.down(8);
  const boxes: [number, string, string, string][] = [
    [40, '提出者（貴社）', '提出日　　　年　　月　　日', '会社名・担当者'],
    [40 + 252.64 + 10, '元請 受領欄', '受領日　　　年　　月　　日', '確認者'],
  ];
  for (const [x, head, date, who] of boxes) {
    flow.page.drawRectangle({ x, y: flow.y - 52, width: 252.64, height: 52, borderColor: grey(0.4), borderWidth: 0.5 });
    flow.page.drawText(head, { x: x + 8, y: flow.y - 12, size: 8, font: flow.font, color: grey(0.4) });
    flow.page.drawText(date, { x: x + 8, y: flow.y - 28, size: 8.5, font: flow.font });
    flow.page.drawText(who, { x: x + 8, y: flow.y - 44, size: 8.5, font: flow.font });
  }
  flow.down(52);

  flow.finish();
  return await base.doc.save();
}
