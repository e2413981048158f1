/**
 * Matching free-text qualification names against the work catalogue, and the
 * planned-works codes stored with submissions and intake sheets.
 */
import { NO_WORKS, NO_WORKS_LABEL, WORK_LABEL_ALIASES, WORK_QUALIFICATIONS, type Work, type WorkRequirement } from './work_qualifications';

/**
 * Folded form of a qualification name: certificates write the same course
 * with and without brackets, middle dots and spaces.
 */
export function qualificationKey(text: string): string {
  return String(text ?? '')
    .normalize('NFKC')
    .replace(/[\s・･()（）「」『』【】[\]〔〕]/gu, '');
}

/** True when some accept rule of the requirement is met by the qualification name. */
export function requirementAccepts(requirement: WorkRequirement, qualificationName: string): boolean {
  const name = qualificationKey(qualificationName);
  if (name === '') return false;
  return requirement.accepts.some(
    (rule) => rule.all.every((w) => name.includes(qualificationKey(w))) && !(rule.none ?? []).some((w) => name.includes(qualificationKey(w))),
  );
}

function workLabelKey(text: string): string {
  return String(text ?? '')
    .normalize('NFKC')
    .replace(/\s/gu, '');
}

const WORK_BY_CODE: ReadonlyMap<string, Work> = new Map(WORK_QUALIFICATIONS.map((w) => [w.code, w]));

const WORK_BY_LABEL_KEY: ReadonlyMap<string, Work> = (() => {
  const map = new Map<string, Work>();
  for (const w of WORK_QUALIFICATIONS) map.set(workLabelKey(w.label), w);
  for (const [alias, code] of Object.entries(WORK_LABEL_ALIASES)) {
    const w = WORK_BY_CODE.get(code);
    if (w && !map.has(workLabelKey(alias))) map.set(workLabelKey(alias), w);
  }
  return map;
})();

/** The work whose label (or an alias of an earlier edition) reads the same, or null. */
export function findWorkByLabel(label: string): Work | null {
  return WORK_BY_LABEL_KEY.get(workLabelKey(label)) ?? null;
}

/**
 * Work codes from stored or typed text: codes, labels and the "no works"
 * answer are all accepted; unknown parts are dropped, repeats count once, and
 * "no works" disappears as soon as any real work is named.
 */
export function parseWorkCodes(text: string | null | undefined): string[] {
  const codes: string[] = [];
  for (const raw of String(text ?? '').split(/[,，;；\r\n]/u)) {
    const part = raw.trim();
    if (part === '') continue;
    let code: string | null = null;
    if (WORK_BY_CODE.has(part)) code = part;
    else {
      const w = findWorkByLabel(part);
      if (w) code = w.code;
      else if (part === NO_WORKS || workLabelKey(part) === workLabelKey(NO_WORKS_LABEL)) code = NO_WORKS;
    }
    if (code !== null && !codes.includes(code)) codes.push(code);
  }
  return codes.length > 1 ? codes.filter((c) => c !== NO_WORKS) : codes;
}

/** The stored form of planned works: catalogue order, or "none" alone. */
export function joinWorkCodes(codes: readonly string[]): string {
  const set = new Set(codes);
  if (set.size === 1 && set.has(NO_WORKS)) return NO_WORKS;
  return WORK_QUALIFICATIONS.filter((w) => set.has(w.code))
    .map((w) => w.code)
    .join(',');
}

export interface QualifiedPerson {
  name: string;
  qualifications: readonly string[];
}

export interface RequirementHolders {
  work: Work;
  requirement: WorkRequirement;
  holders: string[];
}

/** For each requirement of the given works, who among the people meets it. */
export function workRequirementHolders(codes: readonly string[], people: readonly QualifiedPerson[]): RequirementHolders[] {
  const out: RequirementHolders[] = [];
  for (const code of codes) {
    const work = WORK_BY_CODE.get(code);
    if (!work) continue;
    for (const requirement of work.requirements) {
      const holders = people.filter((p) => p.qualifications.some((q) => requirementAccepts(requirement, q))).map((p) => p.name);
      out.push({ work, requirement, holders });
    }
  }
  return out;
}

/** Labels of the given works that some requirement of theirs accepts the name for. */
export function worksRequiringQualification(codes: readonly string[], qualificationName: string): string[] {
  const out: string[] = [];
  for (const code of codes) {
    const work = WORK_BY_CODE.get(code);
    if (work && work.requirements.some((r) => requirementAccepts(r, qualificationName))) out.push(work.label);
  }
  return out;
}
