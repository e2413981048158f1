// Construction-career-system (CCUS) ids and skill levels.

export interface CcusLevel {
  value: '1' | '2' | '3' | '4';
  cardColour: string;
  note: string;
}

export const CCUS_LEVELS: readonly CcusLevel[] = [
  { value: '1', cardColour: '白', note: '初級技能者' },
  { value: '2', cardColour: '青', note: '中堅技能者' },
  { value: '3', cardColour: '銀', note: '職長として現場を管理できる技能者' },
  { value: '4', cardColour: '金', note: '高度なマネジメント能力を有する技能者' },
];

/** Digits of every career-system id: site, business and technician. */
export const CCUS_ID_LENGTH = 14;

export const CCUS_LEVEL_LEGEND = `Lv=CCUS能力評価レベル ${CCUS_LEVELS.map((l) => `${l.value}:${l.cardColour}`).join(' ')}`;

type TextInput = string | number | null | undefined;

function text(value: TextInput): string {
  return value === null || value === undefined ? '' : String(value);
}

/** The ASCII digits of the NFKC-normalised text ('' for empty input). */
export function digitsOnly(value: TextInput): string {
  const s = text(value);
  if (s === '') return '';
  return s.normalize('NFKC').replace(/[^0-9]/g, '');
}

/** True when the id is empty or has exactly 14 digits. */
export function isValidCcusId(value: TextInput): boolean {
  const n = digitsOnly(value).length;
  return n === 0 || n === CCUS_ID_LENGTH;
}

/** The digits, written 4-4-4-2 when there are exactly 14. */
export function formatCcusId(value: TextInput): string {
  const d = digitsOnly(value);
  if (d.length !== CCUS_ID_LENGTH) return d;
  return `${d.slice(0, 4)}-${d.slice(4, 8)}-${d.slice(8, 12)}-${d.slice(12)}`;
}

/** The first digit 1 to 4 of the text, or '' when there is none. */
export function normalizeCcusLevel(value: TextInput): string {
  const s = text(value);
  if (s === '') return '';
  return /[1-4]/.exec(s.normalize('NFKC'))?.[0] ?? '';
}

export function ccusLevelText(value: TextInput): string {
  return normalizeCcusLevel(value) || '—';
}

interface CcusIssue {
  kind: 'site' | 'company' | 'worker';
  target: string;
  message: string;
  /** True when the id is missing altogether (rather than of the wrong length). */
  missing: boolean;
}

export interface CcusRegistrationReport {
  ready: boolean;
  issues: CcusIssue[];
  companiesRegistered: number;
  companiesTotal: number;
  workersRegistered: number;
  workersTotal: number;
}

export interface CcusRegistrationInput {
  siteId: TextInput;
  companies: readonly { name: string; ccusJigyoushaId: TextInput }[];
  workers: readonly { name: string; ccusId: TextInput }[];
}

function idIssue(kind: CcusIssue['kind'], target: string, what: string, value: TextInput): CcusIssue | null {
  const digits = digitsOnly(value).length;
  if (digits === 0) return { kind, target, message: `${what}が未登録です`, missing: true };
  if (digits !== CCUS_ID_LENGTH) return { kind, target, message: `${what}が14桁ではありません（${digits}桁）`, missing: false };
  return null;
}

/** What is missing before a site can be registered in the career system. */
export function ccusRegistrationIssues(input: CcusRegistrationInput): CcusRegistrationReport {
  const issues: CcusIssue[] = [];
  const site = idIssue('site', '現場', 'CCUS現場ID', input.siteId);
  if (site) issues.push(site);
  let companiesRegistered = 0;
  for (const c of input.companies) {
    if (digitsOnly(c.ccusJigyoushaId) !== '') companiesRegistered++;
    const issue = idIssue('company', c.name, '事業者ID', c.ccusJigyoushaId);
    if (issue) issues.push(issue);
  }
  let workersRegistered = 0;
  for (const w of input.workers) {
    if (digitsOnly(w.ccusId) !== '') workersRegistered++;
    const issue = idIssue('worker', w.name, '技能者ID', w.ccusId);
    if (issue) issues.push(issue);
  }
  return {
    ready: issues.length === 0,
    issues,
    companiesRegistered,
    companiesTotal: input.companies.length,
    workersRegistered,
    workersTotal: input.workers.length,
  };
}
