/**
 * Checks of the received copies of one company's return: values not reviewed
 * or unreadable, periods that do not cover the work, permit trades against the
 * ledger and notices, and names and qualifications against the roster.
 * "Today" is an argument so that the checks are repeatable.
 */
import type { AnalysedSheet } from '../exchange/external_types';
import type { Finding, FindingKind } from '../rules/findings';
import { qualificationKey } from '../rules/work_matching';
import { compactText } from '../rules/worker_rules';
import { COPY_FIELD_LABELS, NO_EXPIRY, type CopyFieldName } from './copy_field_tables';
import { copyFieldsOf, ocrFixed, type CopyFieldSet } from './copy_fields';
import { copyKindTitle } from './copy_kinds';
import { KNOWN_FORMS } from '../rules/known_forms';
import type { RoundRoster } from '../rules/name_keys';

export interface ReceivedCopy {
  fileId: string | number;
  fileName: string;
  key: string;
  fields: CopyFieldSet | null | undefined;
  roundNumber: number;
}

export interface CopyFindingsInput {
  companyName: string;
  companyId: number | string;
  /** The company's registered licence trades, as written. */
  companyTrades?: readonly string[];
  /** The work contents of the company's assignment. */
  assignmentWork?: readonly string[];
  workStart: string;
  workEnd: string;
  today: string;
  copies: readonly ReceivedCopy[];
  /** The return's analysed sheets per round. */
  sheets?: readonly { roundNumber: number; sheets: readonly AnalysedSheet[] }[];
  /** Names of the other companies of the return, by id, for the roster notice. */
  companyNames?: Readonly<Record<string, string>>;
  /** The roster people of each round. */
  roster?: (roundNumber: number) => RoundRoster | null;
}

export interface CopyFindingsResult {
  issues: Finding[];
  notices: string[];
}

const KEYS_WITHOUT_FIELDS = [
  'license_copy',
  'vehicles',
  'worker_qual_copies',
  'work_quals',
  'chief_engineer_proof',
  'optional_insurance',
  'social_insurance_proof',
];

const LEDGER_FORMS = new Set(
  KNOWN_FORMS.filter((f) => f.id === 'ledger_notice' || f.docKey === 'ledger_company' || f.docKey === 'resub_notice').map((f) => f.id),
);

const ISO = /^\d{4}-\d{2}-\d{2}$/u;
const validDate = (v: string) => ISO.test(v) && !Number.isNaN(Date.parse(v)) && new Date(v).toISOString().slice(0, 10) === v;

/** The trades named in a text: runs ending in 工事 or 工事業, compacted, without the final 業. */
export function tradeSet(text: string): string[] {
  const t = ocrFixed(String(text ?? '').normalize('NFKC'))
    .replace(/\s/gu, '')
    // Texts set in CJK fonts write the middle dot as ‧ or ·: one dot for all, or a trade splits at it.
    .replace(/[\u2027\u00B7\uFF65\u30FB]/gu, '・')
    .replace(/土木一式工事/gu, '土木工事')
    .replace(/建築一式工事/gu, '建築工事');
  const out = new Set<string>();
  for (const m of t.matchAll(/[\p{L}・]+?工事業?/gu)) {
    const trade = m[0].replace(/^・+/u, '').replace(/業$/u, '');
    if (trade !== '工事') out.add(trade);
  }
  return [...out].sort();
}

const QUALIFICATION_TAILS = /(?:修了証明書|修了証|合格証明書|技能講習|特別教育)$/u;

function qualificationCore(text: string): string {
  let t = compactText(ocrFixed(String(text ?? '').normalize('NFKC')));
  for (let i = 0; i < 3; i += 1) t = t.replace(QUALIFICATION_TAILS, '');
  return qualificationKey(t);
}

function sheetValues(sheets: readonly AnalysedSheet[], field: string): string[] {
  const out: string[] = [];
  for (const s of sheets) {
    const c = s.context?.[field];
    if (c !== undefined && String(c).trim() !== '') out.push(String(c));
    for (const r of s.records ?? []) {
      const v = r.values?.[field];
      if (v !== undefined && String(v).trim() !== '') out.push(String(v));
    }
  }
  return out;
}

export function copyFindings(input: CopyFindingsInput): CopyFindingsResult {
  const issues: Finding[] = [];
  const notices: string[] = [];
  const workValid = validDate(input.workStart ?? '') && validDate(input.workEnd ?? '') && input.workStart <= input.workEnd;

  for (const copy of input.copies ?? []) {
    const set = copy.fields ?? null;
    if (!set && !KEYS_WITHOUT_FIELDS.includes(copy.key)) continue;
    const doc = !copy.key || copy.key === 'custom' ? 'work_quals' : copy.key;
    const docTitle = set ? copyKindTitle(set.kind) : '写し';
    const push = (item: string, field: CopyFieldName | '', kind: FindingKind = 'review') => {
      const f = field && set ? set.fields[field] : undefined;
      let evidence = copy.fileName;
      for (const e of f?.evidence ?? []) evidence += ` ／ ${e.page}頁 ${e.line}行「${e.term}」付近`;
      if (f?.corrected) evidence += ' ／ 利用者が修正した値';
      issues.push({
        doc,
        docTitle,
        target: input.companyName,
        item,
        kind,
        companyId: input.companyId,
        copyKey: `${String(copy.fileId)}:${field}`,
        source: { fileId: copy.fileId, key: field || undefined, label: field ? COPY_FIELD_LABELS[field] : undefined },
        evidence,
      });
    };

    if (!set) {
      push('写しの種類と読み取る項目を原本で確認してください', '');
      continue;
    }
    if (!set.reviewed) {
      push('値は未確認です。読み取った値を、書類と見比べて確かめてください', '');
      continue;
    }
    const kind = set.kind;
    const fields = copyFieldsOf(kind);
    const value = (f: CopyFieldName) => (set.fields[f]?.value ?? '').trim();
    for (const f of fields) {
      const slot = set.fields[f];
      if (slot?.ambiguous) push(`${COPY_FIELD_LABELS[f]}に複数の読取候補があります。原本で確認してください`, f);
      else if (value(f) === '') push(`${COPY_FIELD_LABELS[f]}を読み取れません。原本で確認してください`, f);
    }
    const strictEnd = kind === 'construction_license' || kind === 'compulsory_auto_insurance' || kind === 'auto_insurance_policy';
    const dateOk: Partial<Record<CopyFieldName, boolean>> = {};
    for (const f of ['startDate', 'endDate', 'issuedDate'] as const) {
      if (!fields.includes(f) || value(f) === '') continue;
      const ok = validDate(value(f)) || (f === 'endDate' && !strictEnd && value(f) === NO_EXPIRY);
      dateOk[f] = ok;
      if (!ok) push(`${COPY_FIELD_LABELS[f]}の日付形式を確認してください`, f);
    }
    if (fields.includes('endDate')) {
      const start = dateOk.startDate ? value('startDate') : '';
      const end = dateOk.endDate && value('endDate') !== NO_EXPIRY ? value('endDate') : '';
      if (!workValid) push('工期が未入力または不正なため、有効期間を照合できません', 'endDate');
      else if (start && end && start > end) push('始期と満了日の順序を原本で確認してください', 'startDate');
      else if (strictEnd) {
        if (start && start > input.workStart) push('有効期間・保険期間が工期の開始日を覆っていません', 'startDate', 'missing');
        if (end && end < input.workEnd) push('有効期限・保険期間が工期の終了日を覆っていません', 'endDate', 'missing');
      }
      if (end && end < input.today) notices.push(`${input.companyName} ／ ${copy.fileName}：有効期限が切れています。更新後の写しを確認してください`);
    }

    const roundSheets = (input.sheets ?? [])
      .filter((r) => r.roundNumber === copy.roundNumber)
      .flatMap((r) => r.sheets)
      .filter((s) => LEDGER_FORMS.has(s.form) && s.status !== 'reference');

    if (kind === 'construction_license') {
      const trades = tradeSet(value('trades'));
      if (trades.length === 0) push('許可業種の表記を確認してください', 'trades');
      else {
        const listed = [...sheetValues(roundSheets, 'license_trades'), ...(input.companyTrades ?? [])];
        const works = [...sheetValues(roundSheets, 'work_content'), ...(input.assignmentWork ?? [])];
        for (const l of listed) {
          const other = tradeSet(l);
          if (other.length === 0) push('台帳・通知書または会社の許可業種の表記を確認してください', 'trades');
          else if (other.join('|') !== trades.join('|')) push('許可業種が台帳・通知書または会社の記載と一致しません', 'trades', 'conflict');
        }
        for (const w of works) {
          const named = tradeSet(w);
          if (named.length === 0) push('担当工事が自由文のため許可業種との対応を確認してください', 'trades');
          else if (named.some((t) => !trades.includes(t))) push('許可業種がこの会社の担当工事と一致しません', 'trades', 'conflict');
        }
        if (listed.length === 0 && works.length === 0) push('比較する許可業種・担当工事の記載を確認してください', 'trades');
      }
    }

    if (fields.includes('name') && value('name') !== '') {
      const name = value('name');
      if (copy.key === 'chief_engineer_proof') {
        const chiefs = sheetValues(roundSheets, 'chief_engineer');
        if (chiefs.length === 0) push('同じ提出回の台帳・通知書に主任技術者の氏名がなく照合できません', 'name');
        else if (chiefs.some((c) => compactText(c) !== compactText(name))) push('証明書の氏名が台帳・通知書の主任技術者と一致しません', 'name', 'conflict');
      }
      const roster = input.roster?.(copy.roundNumber) ?? null;
      if (!roster || roster.people.length === 0) push('同じ提出回の作業員名簿がなく氏名・資格を照合できません', 'name');
      else {
        const match = roster.match(name);
        if (match.people.length > 1 || match.surnameOnly) push('同姓同名または姓だけの記載のため本人を確定できません', 'name');
        else if (match.people.length === 0) push('資格証の氏名が同じ提出回の全社の作業員名簿と一致しません', 'name', 'conflict');
        else {
          const person = match.people[0];
          if (String(person.companyId) !== String(input.companyId)) {
            const other = roundCompanyName(input, person.companyId);
            notices.push(`${input.companyName}：資格証の氏名は${other}の作業員名簿と一致しました`);
          }
          if (fields.includes('qualification') && value('qualification') !== '') {
            const wanted = qualificationCore(value('qualification'));
            if (person.qualifications.length === 0) push('名簿に資格の記載がなく照合できません', 'qualification');
            else if (wanted === '') push('資格の具体的な種類を確認してください', 'qualification');
            else if (!person.qualifications.some((q) => qualificationCore(q).includes(wanted)))
              push('資格証の資格名が作業員名簿の記載と一致しません', 'qualification', 'conflict');
          }
        }
      }
    }
  }
  return { issues, notices };
}

function roundCompanyName(input: CopyFindingsInput, companyId: number | string): string {
  return input.companyNames?.[String(companyId)] ?? String(companyId);
}
