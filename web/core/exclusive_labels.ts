// The fixed labels of the exclusive operations; each is shown in the busy
// overlay and in the refusal of any other operation.
export const EXCLUSIVE_LABELS = {
  restore: 'データの復元',
  handoffImport: 'Pellumoからの取り込み',
  receivedImport: '受け取った書類の取込',
  externalFormImport: '外部様式の取込',
  externalClassificationSave: '外部様式の分類を保存',
  submissionListSave: '提出書類一覧の保存',
  fieldBasisCheck: '記入欄の基準確認',
  externalFormCheck: '外部様式の確認',
  primeFormPreparation: '元請様式の準備',
  bundlePdf: '綴り（一式PDF）の作成',
  requestKits: '依頼書一式の作成',
  sitePhotoPdf: '現場写真付きPDFの作成',
  signPdf: 'PDFの保存',
  batchPdf: 'まとめてPDFにする',
  displayPdf: '表示物のPDF保存',
  inspectionPdf: '点検表・掲示物のPDF作成',
  profileExport: '自社情報の書き出し',
  profileImport: '自社情報の取り込み',
  submissionImport: '提出ファイルの取込',
} as const;
