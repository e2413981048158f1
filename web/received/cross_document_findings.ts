/**
 * Reconciling the forms of other prime contractors that one company returned:
 * what each sheet leaves empty or unsettled, whether the people they name are
 * on the roster, whether drivers and operators can be told apart, and whether
 * one document says the same as another. Then the checks of the received
 * copies. "Today" is an argument so that the checks are repeatable.
 */
import { normalizeDate, parseLocalDate } from '../data/dates';
import type { AnalysedRecord, AnalysedSheet } from '../exchange/external_types';
import type { AgePolicy, FormField } from '../exchange/form_types';
import { sheetChecks } from '../exchange/sheet_companies';
import type { Finding, FindingKind } from '../rules/findings';
import { findKnownForm } from '../rules/known_forms';
import { companyNameKey, rosterWorkersOfRound, splitList, splitPersonName, splitQualificationCell, type RosterSource } from '../rules/name_keys';
import { ageAt, compactText, personKey, personName } from '../rules/worker_rules';
import { copyFindings, type ReceivedCopy } from './copy_findings';

type Row = Record<string, unknown>;

export interface ReturnedSheet {
  fileId: string | number;
  sheet: AnalysedSheet;
  roundNumber: number;
}

export interface CrossDocumentInput {
  sheets: readonly ReturnedSheet[];
  /** The return's analysed sheets per round, which the copies are checked against. */
  copyReferenceSheets?: readonly { roundNumber: number; sheets: readonly AnalysedSheet[] }[];
  copies?: readonly ReceivedCopy[];
  /** Every returned entry of the request's project that may hold a roster (other companies too). */
  driverRosters?: readonly RosterSource[];
  /** Names of the other companies of the return, by id. */
  companyNames?: Readonly<Record<string, string>>;
  snapshot: { company?: Row | null; workers?: readonly { worker: Row; qualifications?: readonly Row[] }[] | null; assignment?: Row | null };
  companyId: number | string;
  today: string;
  workStart: string;
  workEnd: string;
  agePolicy?: AgePolicy | null;
  ageRequested?: boolean;
}

export interface CrossDocumentResult {
  issues: Finding[];
  notices: string[];
}

function text(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : '';
  if (typeof value === 'string' || typeof value === 'boolean') return String(value);
  return '';
}

const trimmed = (value: unknown) => text(value).trim();

const PERSON_FORMS = new Set(['qualification', 'work_chief', 'age', 'foreign']);
const APPOINTED_FORMS = new Set(['safety_officer', 'employment_manager', 'safety_promoter']);
const COMPANY_KEYS = ['company_name', 'tier', 'parent_company_name', 'chief_engineer', 'safety_officer', 'employment_manager', 'safety_promoter'] as const;
const NOT_ENROLLED_VALUES = new Set(['未加入', '適用除外', 'なし', '0']);
const INSURANCE_COLUMNS: readonly [string, string][] = [
  ['health_insurance_type', 'health_insurance_status'],
  ['pension_type', 'pension_status'],
  ['employment_insurance', 'emp_insurance_status'],
];
const KEY_LABELS: Readonly<Record<string, string>> = {
  company_name: '会社名',
  tier: '次数',
  parent_company_name: '注文者名',
  chief_engineer: '主任技術者',
  safety_officer: '安全衛生責任者',
  employment_manager: '雇用管理責任者',
  safety_promoter: '安全衛生推進者',
};

interface Person {
  name: string;
  compactName: string;
  key: string;
  birthDate: string;
  qualifications: string[];
  birthCell?: FormField;
  ref?: ReturnedSheet;
}

function birthKey(value: unknown): string {
  const raw = trimmed(value);
  return normalizeDate(raw) || compactText(raw);
}

function personOf(name: string, birth: unknown): { key: string; compactName: string } {
  const parts = splitPersonName(name);
  return { key: personKey({ ...parts, birth_date: birthKey(birth) }), compactName: compactText(name) };
}

function cellOf(record: AnalysedRecord, key: string): FormField | undefined {
  return record.cells.find((c) => c.key === key && !c.derived) ?? record.cells.find((c) => c.key === key);
}

/** A finding's cell: what the notice and the sheet marking need of it, with its file and form. */
function sourceOf(cell: FormField, ref: ReturnedSheet): Finding['source'] {
  return {
    address: cell.address,
    value: cell.value,
    label: cell.label,
    key: cell.key,
    section: cell.section,
    basis: cell.basis,
    owner: cell.owner,
    recordIdentity: cell.recordIdentity,
    verified: cell.verified,
    uncertain: cell.uncertain,
    required: cell.required,
    fileId: ref.fileId,
    form: ref.sheet.form,
  };
}

function recordName(record: AnalysedRecord): string {
  for (const key of ['name', 'machine_name', 'vehicle_name', 'substance_name', 'company_name', 'work_content']) {
    const v = trimmed(record.values[key]);
    if (v !== '') return v;
  }
  return '';
}

function isEmpty(cell: FormField): boolean {
  return trimmed(cell.value) === '';
}

function within(qualifications: readonly string[], wanted: string): boolean {
  const w = compactText(wanted);
  return w !== '' && qualifications.some((q) => compactText(q).includes(w));
}

/** A written name of no blank and at most three characters reads as a surname alone. */
function looksLikeSurname(written: string): boolean {
  return !/\s/u.test(written.trim()) && [...compactText(written)].length <= 3;
}

export function crossDocumentFindings(input: CrossDocumentInput): CrossDocumentResult {
  const issues: Finding[] = [];
  const notices: string[] = [];
  const notice = (t: string) => {
    if (!notices.includes(t)) notices.push(t);
  };
  const company = trimmed(input.snapshot?.company?.company_name);
  const companyRow = input.snapshot?.company ?? {};
  const companyId = input.companyId;
  const todayDate = parseLocalDate(input.today) ?? new Date();
  const workStart = normalizeDate(input.workStart) || '';
  const workEnd = normalizeDate(input.workEnd) || '';
  const given: readonly unknown[] = Array.isArray(input.sheets) ? (input.sheets as readonly unknown[]) : [];
  const sheets = given.filter(
    (s): s is ReturnedSheet =>
      typeof s === 'object' &&
      s !== null &&
      typeof (s as ReturnedSheet).sheet === 'object' &&
      (s as ReturnedSheet).sheet !== null &&
      Array.isArray((s as ReturnedSheet).sheet.records),
  );
  const live = sheets.filter((s) => s.sheet.status !== 'blank' && s.sheet.status !== 'reference');

  const push = (ref: ReturnedSheet, target: string, item: string, kind: FindingKind, cell?: FormField) => {
    const form = findKnownForm(ref.sheet.form);
    issues.push({
      doc: form?.docKey ?? 'work_quals',
      docTitle: ref.sheet.title,
      target,
      item,
      kind,
      form: ref.sheet.form,
      sheetRef: { fileId: ref.fileId, sheet: ref.sheet.sheet },
      companyId,
      ...(cell ? { source: sourceOf(cell, ref) } : {}),
    });
  };

  // The people: the returned rosters, else the registered workers.
  const people: Person[] = [];
  for (const ref of live) {
    if (ref.sheet.form !== 'roster') continue;
    for (const r of ref.sheet.records ?? []) {
      const name = trimmed(r.values.name);
      if (name === '') continue;
      people.push({
        name,
        ...personOf(name, r.values.birth_date),
        birthDate: normalizeDate(trimmed(r.values.birth_date)) || '',
        qualifications: splitQualificationCell(text(r.values.qualification_name)).names,
        birthCell: cellOf(r, 'birth_date'),
        ref,
      });
    }
  }
  if (people.length === 0 && !live.some((s) => s.sheet.form === 'roster')) {
    for (const w of input.snapshot?.workers ?? []) {
      const name = personName({ last_name: trimmed(w.worker?.last_name), first_name: trimmed(w.worker?.first_name) });
      const key = personKey({ last_name: trimmed(w.worker?.last_name), first_name: trimmed(w.worker?.first_name), birth_date: birthKey(w.worker?.birth_date) });
      people.push({
        name,
        compactName: compactText(name),
        key,
        birthDate: normalizeDate(trimmed(w.worker?.birth_date)) || '',
        qualifications: (w.qualifications ?? []).map((q) => trimmed(q.qualification_name)).filter((q) => q !== ''),
      });
    }
  }
  const findPeople = (name: string, birth: unknown): Person[] => {
    const me = personOf(name, birth);
    if (birthKey(birth) === '') {
      notice(`${company}：氏名だけで照合しているため同姓同名の恐れがあります`);
      return people.filter((p) => p.compactName === me.compactName);
    }
    return people.filter((p) => p.key === me.key);
  };

  const first = new Map<string, { value: string; ref: ReturnedSheet; cell?: FormField; label: string }>();
  const consistency = (key: string, value: unknown, ref: ReturnedSheet, cell: FormField | undefined, target: string) => {
    const v = trimmed(value);
    if (v === '') return;
    const label = KEY_LABELS[key] ?? (cell?.label || key);
    const seen = first.get(key);
    if (!seen) {
      first.set(key, { value: v, ref, cell, label });
      return;
    }
    if (seen.ref === ref) return;
    const same =
      key === 'company_name' || key === 'parent_company_name' ? companyNameKey(v) === companyNameKey(seen.value) : compactText(v) === compactText(seen.value);
    if (same) return;
    push(ref, target, `${label}が${seen.ref.sheet.title}と一致しません`, 'conflict', cell);
    push(seen.ref, target, `${seen.label}が${ref.sheet.title}と一致しません`, 'conflict', seen.cell);
  };

  let rosterMissingTold = false;
  for (const ref of live) {
    const sheet = ref.sheet;
    // 1. What the reader could not settle.
    for (const w of sheet.warnings ?? []) push(ref, company, w, 'review');
    if (sheet.status === 'unresolved' && (sheet.warnings ?? []).length === 0)
      push(ref, company, '読取位置が未確定です。様式の記入内容を確認してください', 'review');

    // 2. Sheet-level cells.
    for (const c of sheetChecks(sheet)) {
      if (!c.required || !c.verified || c.uncertain || !isEmpty(c)) continue;
      if (c.owner === 'child') push(ref, company, `${c.section ?? ''}／${c.label}：対象の再下請先と記入要否を確認してください`, 'review', c);
      else push(ref, company, `${c.section ?? ''}／${c.label}が未入力です（${c.basis ?? ''}）`, 'missing', c);
    }

    for (const record of sheet.records ?? []) {
      const named = recordName(record);
      const target = named !== '' ? named : company;
      // 3. The record's own cells.
      for (const c of record.cells ?? []) {
        if (c.uncertain) push(ref, target, `${c.label}の選択を確定してください`, 'review', c);
        else if (c.required && isEmpty(c)) {
          if (c.verified) push(ref, target, `${c.section ?? ''}／${c.label}が未入力です（${c.basis ?? ''}）`, 'missing', c);
          else push(ref, target, `${c.label}の必須条件と位置を確認してください`, 'review', c);
        }
      }

      // 4. People appointed or reported must be on the roster.
      const name = trimmed(record.values.name);
      if (PERSON_FORMS.has(sheet.form) && name !== '') {
        const nameCell = cellOf(record, 'name');
        const matches = findPeople(name, record.values.birth_date);
        if (matches.length === 0) push(ref, name, '選任・報告された人が作業員名簿にいません', 'conflict', nameCell);
        else if (matches.length > 1) push(ref, name, '同姓同名のため本人を確定できません', 'conflict', nameCell);
        else {
          const person = matches[0];
          const written = trimmed(record.values.qualification_name);
          if (sheet.form === 'work_chief' && person.qualifications.length === 0 && written === '') {
            push(ref, name, '作業主任者の資格の記載がありません', 'conflict', nameCell);
          }
          if (sheet.form === 'qualification' && written !== '' && !within(person.qualifications, written)) {
            push(ref, name, '資格台帳の資格が作業員名簿の記載と一致しません', 'conflict', cellOf(record, 'qualification_name') ?? nameCell);
          }
          if (sheet.form === 'age') {
            const policy = input.agePolicy;
            if (!policy) push(ref, name, '年齢報告の対象年齢・基準日が未確認です', 'review', nameCell);
            else {
              const birth = normalizeDate(trimmed(record.values.birth_date)) || person.birthDate;
              const age = ageAt(birth, parseLocalDate(policy.on) ?? todayDate);
              if (Number.isFinite(age) && !(age < policy.under) && age < policy.atLeast) {
                push(ref, name, '確認した基準日の年齢では報告対象に該当しません', 'conflict', cellOf(record, 'birth_date') ?? nameCell);
              }
            }
          }
        }
      }

      // 5. Operators and drivers against the roster of the same return round.
      if (sheet.form === 'machine' || sheet.form === 'vehicle') {
        const driverKey = sheet.form === 'machine' ? 'operator' : 'driver_name';
        const written = trimmed(record.values[driverKey]);
        if (written !== '') {
          const driverCell = cellOf(record, driverKey);
          const roster = rosterWorkersOfRound(input.driverRosters ?? [], ref.roundNumber);
          const hasOwn = roster.hasCompany(companyId);
          if (!hasOwn && !rosterMissingTold) {
            rosterMissingTold = true;
            push(ref, company, '作業員名簿が未提出のため運転者を照合できません', 'review');
          }
          for (const each of splitList(written)) {
            const aim = `${company}／${each}`;
            const match = roster.match(each);
            const own = match.people.filter((p) => String(p.companyId) === String(companyId));
            let person = own.length === 1 ? own[0] : null;
            if (person && match.surnameOnly) notice(`${company}：${each}は姓だけの記載です。名簿の${person.name}と一意に照合しました`);
            if (!person && own.length === 0 && match.people.length === 1) {
              person = match.people[0];
              const other = input.companyNames?.[String(person.companyId)] ?? String(person.companyId);
              notice(`${company}：${person.name}（${other}・別会社）の作業員${match.surnameOnly ? '（姓だけの記載から照合）' : ''}`);
            }
            if (person) {
              const needed = trimmed(record.values.qualification_name);
              if (sheet.form === 'machine' && needed !== '' && !within(person.qualifications, needed)) {
                push(ref, aim, '運転に必要と記載された資格が名簿にありません', 'conflict', cellOf(record, 'qualification_name') ?? driverCell);
              } else if (sheet.form === 'vehicle' && trimmed(record.values.license_type) === '') {
                push(ref, aim, '運転免許の種類を確認してください', 'review', driverCell);
              }
              continue;
            }
            if (!hasOwn) continue;
            const candidates = own.length > 0 ? own : match.people;
            if (match.surnameOnly || (candidates.length === 0 && looksLikeSurname(each))) {
              if (candidates.length > 0)
                push(ref, aim, `姓だけのため本人を確定できません（候補：${candidates.map((p) => p.name).join('・')}）`, 'review', driverCell);
              else push(ref, aim, '名簿に無い（姓だけの記載）', 'review', driverCell);
            } else if (candidates.length > 1) push(ref, aim, '運転者が同姓同名のため本人を確定できません', 'review', driverCell);
            else push(ref, aim, '運転者が作業員名簿にいません', 'missing', driverCell);
          }
        }

        // 6. Insurance periods against the work period.
        for (const c of record.cells ?? []) {
          if (!c.key.includes('insurance')) continue;
          const date = normalizeDate(trimmed(c.value));
          if (!date) continue;
          if (c.key.includes('expiry') && workEnd !== '' && date < workEnd) push(ref, target, '保険の有効期限が工期の終了日を覆っていません', 'review', c);
          if (c.key.includes('start') && workStart !== '' && date > workStart) push(ref, target, '保険の開始日が工期の開始日より後です', 'review', c);
        }
      }

      // 7. A worker's insurance against the company's enrolment.
      if (sheet.form === 'roster') {
        for (const [column, status] of INSURANCE_COLUMNS) {
          const value = trimmed(record.values[column]);
          if (value === '' || NOT_ENROLLED_VALUES.has(value) || trimmed(companyRow[status]) !== '未加入') continue;
          push(ref, target, '会社の社会保険加入状況と名簿の保険欄を確認してください', 'conflict', cellOf(record, column));
        }
      }

      // 8. What several documents state about the company.
      if (record.kind === 'company') {
        for (const key of COMPANY_KEYS) consistency(key, record.values[key], ref, cellOf(record, key), company);
      }
      if (APPOINTED_FORMS.has(sheet.form)) consistency(sheet.form, record.values.name, ref, cellOf(record, 'name'), company);
    }
  }

  // People of a reportable age must be on an age report.
  const policy = input.agePolicy;
  if (input.ageRequested && policy) {
    const ageSheets = sheets.filter((s) => s.sheet.form === 'age');
    const reported = new Set(
      ageSheets
        .filter((s) => s.sheet.status !== 'blank' && s.sheet.status !== 'reference')
        .flatMap((s) => s.sheet.records.map((r: AnalysedRecord) => personOf(trimmed(r.values.name), r.values.birth_date).key)),
    );
    const on = parseLocalDate(policy.on) ?? todayDate;
    const blankReturned = ageSheets.some((s) => s.sheet.status === 'blank');
    for (const p of people) {
      const age = ageAt(p.birthDate, on);
      if (!Number.isFinite(age) || !(age < policy.under || age >= policy.atLeast) || reported.has(p.key)) continue;
      if (blankReturned) notice(`${company}：年齢報告が空返送ですが、名簿には報告対象の年齢の人がいます`);
      else if (p.ref) push(p.ref, p.name, '年少者・高年齢者の就労報告がありません', 'conflict', p.birthCell);
      else
        issues.push({ doc: 'age_report', docTitle: '年齢報告', target: p.name, item: '年少者・高年齢者の就労報告がありません', kind: 'conflict', companyId });
    }
  }

  // The received copies.
  const copies = copyFindings({
    companyName: company,
    companyId,
    companyTrades: splitList(text(companyRow.license_trades)),
    assignmentWork: [trimmed(input.snapshot?.assignment?.work_content)].filter((w) => w !== ''),
    workStart,
    workEnd,
    today: input.today,
    copies: input.copies ?? [],
    sheets: input.copyReferenceSheets ?? [],
    companyNames: input.companyNames,
    roster: (round) => rosterWorkersOfRound(input.driverRosters ?? [], round),
  });
  issues.push(...copies.issues);
  for (const n of copies.notices) notice(n);
  return { issues, notices };
}
