// Labels of the profile's members as reviews and imports show them, the trade
// suggestions of the permit editor and the sections of the editor's checks.
export const PROFILE_FIELD_LABELS: Readonly<Record<string, string>> = {
  profiles: '会社', defaultProfileId: '既定の会社', basic: '基本情報', name: '名称', nameKana: 'フリガナ', nameEn: '英語名',
  corporateNumber: '法人番号', entityType: '法人／個人', representativeTitle: '代表者役職', representativeName: '代表者名',
  postalCode: '郵便番号', address: '住所', phone: '電話', fax: 'FAX', email: 'メール', website: 'ホームページ',
  establishedOn: '設立日', capital: '資本金', fiscalYearEndMonth: '決算月', offices: '営業所', kind: '種類',
  managerName: '営業所長', dedicatedEngineerIds: '営業所技術者', construction: '建設業', permits: '建設業許可',
  authority: '許可行政庁', number: '番号', yearCode: '許可の年', trades: '許可業種', trade: '業種', issuedOn: '許可日',
  expiresOn: '有効期限', ccusBusinessId: 'CCUS事業者ID', keishin: '経営事項審査', baseDate: '審査基準日',
  notifiedOn: '通知日', scores: '評点', p: '総合評定値', otherLicenses: 'その他の許可・登録', invoice: 'インボイス',
  registrationNumber: '登録番号', registeredOn: '登録日', insurance: '労働保険・社会保険',
  laborInsuranceNumber: '労働保険番号', socialInsuranceNumber: '社会保険の番号', officeSymbol: '事業所整理記号',
  retirementFundNumber: '建退共番号', health: '健康保険', pension: '厚生年金', employment: '雇用保険',
  employmentManager: '雇用管理責任者', optional: '任意保険', insurer: '保険会社', policyNumber: '証券番号',
  coverage: '補償内容', bankAccounts: '振込先口座', bankName: '金融機関名', bankCode: '金融機関コード',
  branchName: '支店名', branchCode: '支店コード', accountType: '種目', accountNumber: '口座番号', holderKana: '口座名義',
  isDefault: '既定', staff: '担当者', title: '役職', roles: '役割', qualifications: '資格', acquiredOn: '取得日',
  supervisingEngineerCard: '監理技術者資格者証', supervisingLectureOn: '監理技術者講習修了日',
  ccusTechnicianId: 'CCUS技能者ID', sealImage: '担当者印', documentDefaults: '見積・請求の定型',
  estimateValidDays: '見積有効日数', paymentTerms: '支払条件', transferFeeBorneBy: '振込手数料負担',
  invoiceNumberPrefix: '請求書番号の頭文字', remarks: '備考', assets: '印影・ロゴ', sealRound: '丸印', sealSquare: '角印',
  logo: 'ロゴ', extensions: '製品専用欄', id: '識別番号',
};

export const PERMIT_TRADE_NAMES: readonly string[] = [
  '土木工事業', '建築工事業', '大工工事業', '左官工事業', 'とび・土工工事業', '石工事業', '屋根工事業', '電気工事業', '管工事業',
  'タイル・れんが・ブロック工事業', '鋼構造物工事業', '鉄筋工事業', '舗装工事業', 'しゅんせつ工事業', '板金工事業', 'ガラス工事業',
  '塗装工事業', '防水工事業', '内装仕上工事業', '機械器具設置工事業', '熱絶縁工事業', '電気通信工事業', '造園工事業', 'さく井工事業',
  '建具工事業', '水道施設工事業', '消防施設工事業', '清掃施設工事業', '解体工事業',
];

/** The editor's sections of an issue path, first match wins. */
export const EDITOR_SECTIONS: readonly (readonly [string, string])[] = [
  ['.basic.', '基本情報'],
  ['.offices', '営業所'],
  ['.construction.permits', '建設業許可'],
  ['.construction', 'CCUS・経審'],
  ['.otherLicenses', 'その他の許可・登録'],
  ['.insurance.optional', '任意保険'],
  ['.insurance', '労働保険・社会保険'],
  ['.staff', '担当者と資格'],
  ['.invoice', 'インボイス'],
  ['.bankAccounts', '振込先口座'],
  ['.documentDefaults', '見積・請求の定型'],
  ['.assets', '印影・ロゴ'],
];

