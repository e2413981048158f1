// The catalogues of the signs and inspections tabs: what each card is, its
// paper and its group, and the search over the titles.
import { INSPECTION_CHECKLIST_TITLES, INSPECTION_KINDS, POSTING_KIND_LABELS, POSTING_KINDS, type InspectionKind } from '../rules/checklist_titles';
import { searchKey } from '../rules/search_key';
import type { SignPreset } from './sign_presets';
import { BOARD_TEMPLATES, newSignDraft, SIGN_CATEGORIES, STICKER_PRESETS, type SignCategory, type SignDraft } from './sign_templates';

export type CatalogueSource = 'sign' | 'legal' | 'posting' | 'inspection';

export interface CatalogueItem {
  id: string;
  title: string;
  /** Paper and direction as shown on the card, e.g. "A4 横". */
  paper: string;
  group: string;
  source: CatalogueSource;
  templateId?: string;
  /** The statutory board, posting or inspection kind. */
  kind?: string;
  draft?: SignDraft;
  presetId?: string;
}

export interface CatalogueGroup {
  id: string;
  label: string;
}

export type LegalBoardKind = 'permit_sign' | 'rousai_sign' | 'work_chief_sign';

export const LEGAL_BOARD_ITEMS: readonly { kind: LegalBoardKind; title: string }[] = [
  { kind: 'permit_sign', title: '建設業の許可票' },
  { kind: 'rousai_sign', title: '労災保険関係成立票' },
  { kind: 'work_chief_sign', title: '作業主任者の掲示' },
];

export const SIGN_GROUPS: readonly CatalogueGroup[] = [
  { id: 'boards', label: '工事看板' },
  { id: 'legal', label: '法令の掲示物' },
  ...(Object.keys(SIGN_CATEGORIES) as SignCategory[]).map((id) => ({ id, label: SIGN_CATEGORIES[id].label })),
  { id: 'presets', label: 'マイ表示物' },
];

export const INSPECTION_GROUPS: readonly CatalogueGroup[] = [
  { id: 'scaffold', label: '足場・脚立・作業台' },
  { id: 'electric', label: '電気設備・機器' },
];

const ELECTRIC: readonly InspectionKind[] = ['distribution_board', 'generator', 'welder'];

export function signPaperText(draft: Pick<SignDraft, 'paper' | 'orientation'>): string {
  return `${draft.paper} ${draft.orientation === 'portrait' ? '縦' : '横'}`;
}

/** Boards, statutory boards, postings, the other templates by category, then the user's presets. */
export function signCatalogueItems(presets: readonly SignPreset[]): CatalogueItem[] {
  const sign = (id: string, group: string): CatalogueItem => {
    const draft = newSignDraft(id);
    return { id: `sign:${id}`, title: draft.title, paper: signPaperText(draft), group, source: 'sign', templateId: id };
  };
  return [
    ...BOARD_TEMPLATES.map((id) => sign(id, 'boards')),
    ...LEGAL_BOARD_ITEMS.map((b): CatalogueItem => ({ id: `legal:${b.kind}`, title: b.title, paper: 'A3 横', group: 'legal', source: 'legal', kind: b.kind })),
    ...POSTING_KINDS.map((k): CatalogueItem => ({
      id: `posting:${k}`,
      title: POSTING_KIND_LABELS[k],
      paper: 'A4 縦',
      group: 'legal',
      source: 'posting',
      kind: k,
    })),
    ...STICKER_PRESETS.filter((t) => !BOARD_TEMPLATES.includes(t.id)).map((t) => sign(t.id, t.category)),
    ...presets.map((p): CatalogueItem => ({
      id: `preset:${p.id}`,
      title: p.name,
      paper: signPaperText(p.draft),
      group: 'presets',
      source: 'sign',
      templateId: p.draft.templateId,
      draft: p.draft,
      presetId: p.id,
    })),
  ];
}

export function inspectionCatalogueItems(): CatalogueItem[] {
  return INSPECTION_KINDS.map((k) => ({
    id: `inspection:${k}`,
    title: INSPECTION_CHECKLIST_TITLES[k],
    paper: 'A4 横',
    group: ELECTRIC.includes(k) ? 'electric' : 'scaffold',
    source: 'inspection',
    kind: k,
  }));
}

/** The items of the group (all groups for none) whose title contains the query, compared by search key. */
export function filterCatalogue(items: readonly CatalogueItem[], group: string | null, query: string): CatalogueItem[] {
  const key = searchKey(query);
  return items.filter((item) => (group === null || item.group === group) && (key === '' || searchKey(item.title).includes(key)));
}
