import { ui, type UiText } from '../core/terminology';
// Vocabularies and fixed texts of the hand-offs from Pellumo.

export const HANDOFF_FORMATS = { safety: 'pellumo-safety-bundle-1', copy: 'pellumo-document-copy-1' } as const;
export type HandoffFormat = (typeof HANDOFF_FORMATS)[keyof typeof HANDOFF_FORMATS];

export const HANDOFF_DOC_TYPES = [
  '資格証・免許証',
  '技能講習修了証',
  '特別教育修了証',
  '健康診断の結果',
  '保険証券',
  '在留カード',
  '車検証・保険',
  'その他',
] as const;

export const HANDOFF_SCENES = ['新規入場者教育', 'KY活動', '朝礼', '安全設備', '安全パトロール', 'その他'] as const;

export const PHOTO_ATTACH_TARGETS = ['新規入場者教育記録', '安全衛生計画書', '施工体制台帳一式'] as const;
export type PhotoAttachTarget = (typeof PHOTO_ATTACH_TARGETS)[number];

/** Validation messages, one per rule, in the order they are checked. */
export const MANIFEST_MESSAGES = {
  notObject: '受け渡しの項目が読めません',
  format: '対応していない形式',
  handoffId: '受け渡し番号が不正です',
  projectId: '工事番号が不正です',
  safetyProject: '安全写真の工事がありません',
  itemCount: '受け渡しの件数が不正です',
  itemId: '写真・書類の番号が不正か重複しています',
  fileCount: '写真の枚数が不正です',
  tooManyFiles: '写真が多すぎます',
  fileName: '写真の相対ファイル名が不正か重複しています',
  sha256: 'SHA-256 が不正です',
  size: '写真の寸法が不正です',
  expiry: '有効期限が不正です',
  docType: '書類の種類が不正です',
  scene: '安全写真の場面が不正です',
  dateTime: '撮影日・作成日時が不正です',
  text: '受け渡しの文字が不正です',
} as const;

export const VERIFY_MESSAGES = {
  sha256: '壊れている（SHA-256 が一致しません）',
  signature: '壊れている（JPEG／PNG として読めません）',
} as const;

export const IMPORT_MESSAGES = {
  notImportable: 'この受け渡しは取り込めません',
  reread: '受け渡しを読み直してください',
  changed: '受け渡しの内容が変わりました。読み直して確認してください',
  alreadyImported: 'この受け渡しは取り込み済みです',
  pathTooLong: '保存先のパスが長すぎます',
  chooseProject: '取り込む工事を選んでください',
  fileCountMismatch: '複製した写真の枚数が一致しません',
  chooseCopyTarget: '写しを付ける作業員か会社を選んでください',
  workerChanged: '作業員の所属・在籍が変わりました。読み直してください',
  chooseAttachTarget: '写真の付け先を選んでください',
  badAttachTarget: '写真の付け先が不正です',
  projectGone: '取り込む工事が見つかりません（削除された可能性があります）。工事を選び直してください',
  companyGone: '取り込む先の会社が見つかりません（削除された可能性があります）。読み直してください',
} as const;

/** The card's text for a manifest that is not JSON; the parser's own (English) words go to the console only. */
export function manifestJsonMessage(): string {
  return 'manifest.json を JSON として読めません（ファイルが壊れているか、途中までしか書かれていません）';
}

/** Texts of the receiving screens. */
export const RECEIVE_TEXTS = {
  heading: 'Pellumoから受け取る',
  sectionBody: '届いた書類の写しや安全写真を確認して、作業員・会社・工事に取り込みます。',
  openButton: '届いたものを確認',
  close: '閉じる',
  listHint: '書類の写しは資格の登録内容を変えません。候補が1人なら選択済みです。内容を確かめて［まとめて取り込む］を押してください。',
  reload: '読み直す',
  loading: '届いたものを確認しています…',
  empty: 'まだ取り込んでいないものはありません。',
  verifying: '写真の内容とSHA-256を確認しています…',
  copiesHeading: '書類の写し',
  safetyHeading: '安全写真',
  unreadableHeading: '受け渡しを確認できません',
  unreadableBody:
    'この受け渡しは中身を読めないため取り込めません。Pellumo で同じものをもう一度送ってください（送り直したものは別の受け渡しとして届きます）。このフォルダは、ホームの「届いたもの」の件数には数えません。',
  noProject: '工事の指定なし',
  projectSelector: '取り込む工事',
  chooseProject: '工事を選んでください',
  noPerson: '氏名の指定なし',
  noTitle: '題なし',
  copyTarget: '取り込む先',
  chooseCopyTarget: '作業員か会社を選んでください',
  workersGroup: '在籍している作業員',
  candidateMark: '候補：',
  companiesGroup: '会社だけに付ける',
  oneCandidate: '一致する候補を選んでいます。取り込むまでは確定しません。',
  noCandidate: '一致する候補がありません。取り込む先を選んでください。',
  severalCandidates: '一致する候補が複数います。取り込む先を選んでください。',
  attachTarget: '写真の付け先',
  importButton: 'まとめて取り込む',
  importing: '取り込んでいます…',
} as const;

export function arrivalNoticeText(n: number): string {
  return `Pellumoから届いたもの（${n}件）を「書類のやりとり」で確認`;
}
export function arrivalListFailed(error: string): UiText {
  return ui`Pellumoから届いたものを確認できません: ${error}`;
}
export function listFailedText(error: string): string {
  return `受け渡しを読めません: ${error}`;
}
export function brokenHandoffText(error: string): string {
  return `壊れている・読み取れない受け渡しです: ${error}`;
}
export function importedText(n: number): UiText {
  return ui`${n}件を取り込みました`;
}
export function importFailedCardText(error: string): string {
  return `取り込みを中止しました（取り込みの前に控えを取っています）: ${error}。上の「読み直す」を押してから、もう一度取り込んでください。`;
}
export function importFailedToast(error: string): UiText {
  return ui`取り込みを中止しました: ${error}`;
}
