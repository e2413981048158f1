/**
 * Titles and legal bases of the monthly inspection checklists, and labels of the fill-in postings.
 * The inspection and posting outputs print them, and the document history
 * recognises a saved file by the title inside its file name.
 */

export const INSPECTION_KINDS = [
  'scaffold_frame',
  'scaffold_tube',
  'scaffold_wedge',
  'scaffold_suspended',
  'scaffold_mobile',
  'ladder',
  'distribution_board',
  'generator',
  'welder',
] as const;

export type InspectionKind = (typeof INSPECTION_KINDS)[number];

export const INSPECTION_CHECKLIST_TITLES: Readonly<Record<InspectionKind, string>> = {
  scaffold_frame: '枠組足場 点検表',
  scaffold_tube: '単管足場 点検表',
  scaffold_wedge: 'くさび緊結式足場 点検表',
  scaffold_suspended: 'つり足場 点検表',
  scaffold_mobile: '移動式足場（ローリングタワー）点検表',
  ladder: '脚立・可搬式作業台 点検表',
  distribution_board: '分電盤 点検表',
  generator: '発電機 点検表',
  welder: '交流アーク溶接機 点検表',
};

const SCAFFOLD_BASIS = '労働安全衛生規則 第567条第1項・第2項・第3項';
const FALL_BASIS = '労働安全衛生規則 第518条以降（墜落等による危険の防止）';

/** The legal basis printed on each inspection sheet and listed beside its title among the forms. */
export const INSPECTION_LEGAL_BASIS: Readonly<Record<InspectionKind, string>> = {
  scaffold_frame: `${SCAFFOLD_BASIS}・第655条`,
  scaffold_tube: `${SCAFFOLD_BASIS}・第655条`,
  scaffold_wedge: `${SCAFFOLD_BASIS}・第655条`,
  scaffold_suspended: `${SCAFFOLD_BASIS}・第568条・第655条`,
  scaffold_mobile: FALL_BASIS,
  ladder: FALL_BASIS,
  distribution_board: '労働安全衛生規則 第352条・第333条・第329条',
  generator: '労働安全衛生規則 第352条・第333条',
  welder: '労働安全衛生規則 第332条・第352条・第333条',
};

export const POSTING_KINDS = ['board_manager', 'fire_manager', 'emergency_contacts'] as const;

export type PostingKind = (typeof POSTING_KINDS)[number];

export const POSTING_KIND_LABELS: Readonly<Record<PostingKind, string>> = {
  board_manager: '分電盤 管理責任者',
  fire_manager: '火元責任者',
  emergency_contacts: '緊急連絡先',
};
