// The three project conditions that drive the requirement determination: how
// the form holds them, the questions that ask them, and how a form save merges
// with an answer given meanwhile on the project's requests tab.
import { BUILDING_ICHISHIKI_QUESTION, IMPORTANT_FACILITY_QUESTION, PUBLIC_WORKS_QUESTION, type DecisionQuestion } from '../help/decision_questions';

export const PROJECT_CONDITION_KEYS = ['public_works', 'building_ichishiki', 'important_facility'] as const;
export type ProjectConditionKey = (typeof PROJECT_CONDITION_KEYS)[number];

/** A condition as the form holds it: "1" yes, "0" no, "" not set. */
export type TriText = '1' | '0' | '';
export type ProjectConditionValues = Record<ProjectConditionKey, TriText>;

export interface ProjectConditionQuestion {
  key: ProjectConditionKey;
  question: DecisionQuestion;
  examplesOpen: boolean;
  unsetNote: string;
}

export const PROJECT_CONDITION_QUESTIONS: readonly ProjectConditionQuestion[] = [
  { key: 'public_works', question: PUBLIC_WORKS_QUESTION, examplesOpen: false, unsetNote: '未設定のあいだは、民間工事として判定します' },
  {
    key: 'building_ichishiki',
    question: BUILDING_ICHISHIKI_QUESTION,
    examplesOpen: false,
    unsetNote: '未設定のあいだは、建築一式工事ではないとして判定します',
  },
  { key: 'important_facility', question: IMPORTANT_FACILITY_QUESTION, examplesOpen: true, unsetNote: '未設定のあいだは、専任が必要かが「未確定」になります' },
];

/** The number or text 1 → "1", the number or text 0 → "0", anything else → "". */
export function triText(value: unknown): TriText {
  if (value === 1 || value === '1') return '1';
  if (value === 0 || value === '0') return '0';
  return '';
}

/** The three conditions of a stored project (or of form values) as the form holds them. */
export function conditionTexts(source: Partial<Record<ProjectConditionKey, unknown>> | null | undefined): ProjectConditionValues {
  return {
    public_works: triText(source?.public_works),
    building_ichishiki: triText(source?.building_ichishiki),
    important_facility: triText(source?.important_facility),
  };
}

/**
 * The values to save from a form that edits a project. A condition the user
 * left as it was when the form opened takes the value stored now, so an answer
 * given meanwhile on the requests tab is not overwritten by the form's older
 * copy; every other key keeps the value being saved. Conditions come back as
 * the form holds them ("1", "0" or "").
 */
export function mergeConditionEdits<T extends Record<string, unknown>>(opened: Record<string, unknown>, saving: T, stored: Record<string, unknown>): T {
  const out: Record<string, unknown> = { ...saving };
  for (const key of PROJECT_CONDITION_KEYS) {
    if (triText(saving[key]) === triText(opened[key])) out[key] = triText(stored[key]);
  }
  return out as T;
}
